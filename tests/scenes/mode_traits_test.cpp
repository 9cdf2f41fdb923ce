#include "state/mode_traits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/physics/physics_body.h"
#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "presentation/day_night_manager.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_fixture.h"
#include "presentation/player_vehicle_source.h"
#include "scenes/game_scenes.h"

namespace taxi {
namespace {

constexpr double kFrame = 1.0 / 60;

using taxitest::Recorder;

// Raises of the game hub's "LogTheEvent" with `name`.
int LoggedEvents(const Recorder& trace, const std::string& name) {
  int n = 0;
  for (const auto& r : trace.records)
    if (r["kind"] == "hub" && r.value("event", "") == "LogTheEvent" && r.contains("args") &&
        r["args"].dump().find(name) != std::string::npos)
      ++n;
  return n;
}

// What each mode does, written down from the game's rules and not from the table under test: a trait that is wrong
// shows either as a row that differs from the table or as a scene that does not do what the row says.
struct ModeRow {
  int mode;
  const char* chapter;        // the world the gameplay scene builds
  const char* levels;         // the level documents it plays
  bool callScene;             // a call scene under the HUD's cut-scene parent
  bool freePanel;             // the free-mode panel comes up
  bool miniMapAtStart;        // the minimap stays up as the level starts
  const char* miniMapCamera;  // the map camera the minimap shows
  ModeSun sun;                // the light the day-night cycle moves
  bool freezeOnPause;         // the pause also holds the taxi still
  bool logsSuccess, logsFail;
};

const ModeRow kRows[] = {
    {0, "city", "levels/ride", true, false, true, "MapCamera", ModeSun::City, true, true, true},
    {1, "parking", "levels/parking", false, false, false, "MapCamera", ModeSun::None, false, false, false},
    {2, "city", "", false, true, true, "MapCamera", ModeSun::None, false, false, false},
    {3, "offroad", "levels/offroad", true, false, true, "OffroadMapCamera", ModeSun::Offroad, false, true, false},
};

TEST(ModeTraits, EveryModeHasItsRowInCurrentModeOrder) {
  ASSERT_EQ(AllModeTraits().size(), std::size(kRows));
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const ModeRow& row = kRows[i];
    const ModeTraits& t = AllModeTraits()[i];
    SCOPED_TRACE(std::string(t.name));
    EXPECT_EQ(t.mode, row.mode);
    EXPECT_EQ(t.chapter, row.chapter);
    EXPECT_EQ(t.levelsDocument, row.levels);
    EXPECT_EQ(t.callScene, row.callScene);
    EXPECT_EQ(t.freeModePanel, row.freePanel);
    EXPECT_EQ(t.miniMapAtStart, row.miniMapAtStart);
    EXPECT_EQ(t.miniMapCamera == MiniMapCamera::Offroad, std::string(row.miniMapCamera) == "OffroadMapCamera");
    EXPECT_EQ(t.sun, row.sun);
    EXPECT_EQ(t.freezeTaxiOnPause, row.freezeOnPause);
    EXPECT_EQ(t.logsLevelSuccess, row.logsSuccess);
    EXPECT_EQ(t.logsLevelFail, row.logsFail);
    EXPECT_EQ(t.LevelUnlockedKey(4), "LevelUnlocked" + std::to_string(row.mode) + "4");
  }
}

TEST(ModeTraits, ANumberThatNamesNoModeGetsTheNeutralRowAndKeepsItsNumberForItsKeys) {
  for (int mode : {-1, 4, 9}) {
    const ModeTraits t = ModeTraitsOf(mode);
    EXPECT_EQ(t.play, ModePlay::None) << mode;
    EXPECT_EQ(t.chapter, "city") << mode;
    EXPECT_FALSE(t.callScene || t.freeModePanel || t.freezeTaxiOnPause || t.logsLevelSuccess || t.logsLevelFail);
    EXPECT_EQ(t.sun, ModeSun::None);
    EXPECT_EQ(t.miniMapCamera, MiniMapCamera::City);
    EXPECT_TRUE(t.levelsDocument.empty());
    EXPECT_EQ(t.LevelUnlockedKey(), "LevelUnlocked" + std::to_string(mode));
  }
}

class ModeInTheGamePlayScene : public ::testing::TestWithParam<ModeRow> {
 protected:
  ModeInTheGamePlayScene() : rt_(Options(trace_)) {
    RegisterGameScenes(rt_.Scenes());
    rt_.Settings().SetInt("Reload", 1);  // as after the HUD's one-time reload
  }
  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt_.Frame(kFrame);
  }
  static bool Shown(const engine::ObjectRef& o) { return o && o->ActiveSelf(); }

  Recorder trace_;
  engine::Runtime rt_;
};

TEST_P(ModeInTheGamePlayScene, BuildsShowsAndPausesAsItsRowSays) {
  const ModeRow& row = GetParam();
  rt_.Settings().SetInt("CurrentMode", row.mode);
  rt_.Scenes().Load("GamePlay");
  Frames(2);
  GPUIController* hud = GPUIController::instance();
  ASSERT_NE(hud, nullptr);

  EXPECT_NE(rt_.FindByPath(std::string("Chapters/World_") + row.chapter), nullptr) << "the chapter built";
  const engine::SceneObject* cutscenes = hud->CutsceneParent.Get();
  ASSERT_NE(cutscenes, nullptr);
  EXPECT_EQ(cutscenes->ChildCount() > 0, row.callScene) << "a call scene built";
  EXPECT_EQ(Shown(hud->FreeMode), row.freePanel);
  EXPECT_EQ(Shown(hud->MiniMap), row.miniMapAtStart);

  engine::graphics::MiniMap* map = nullptr;
  if (engine::SceneObject* holder = hud->MiniMap.Get(); holder && holder->Child(0))
    map = holder->Child(0)->GetComponent<engine::graphics::MiniMap>();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->MapCamera(), nullptr);
  EXPECT_EQ(map->MapCamera()->Object().Name(), row.miniMapCamera);

  const auto* days = rt_.FindFirstActive<DayNightManager>();
  ASSERT_NE(days, nullptr);
  const engine::SceneObject* sunWorld = nullptr;
  if (const auto* sun = days->Sun.Get())
    for (const engine::SceneObject* o = &sun->Object(); o; o = o->Parent())
      if (o->Name().starts_with("World_")) sunWorld = o;
  const char* expectedWorld = row.sun == ModeSun::City      ? "World_city"
                              : row.sun == ModeSun::Offroad ? "World_offroad"
                                                            : nullptr;
  if (expectedWorld) {
    ASSERT_NE(sunWorld, nullptr) << "no sun moves";
    EXPECT_EQ(sunWorld->Name(), expectedWorld);
  } else {
    EXPECT_EQ(days->Sun.Get(), nullptr);
  }

  // A level's taxi is there once the level has started, a second in; a call scene holds it still on its own, so it
  // is let go first.
  Frames(90);
  engine::SceneObject* taxi = hud->vmc() ? hud->vmc()->CurrentTaxi() : nullptr;
  engine::PhysicsBody* body = taxi ? taxi->GetComponent<engine::PhysicsBody>() : nullptr;
  if (row.freezeOnPause) {
    ASSERT_NE(body, nullptr) << "no taxi to hold";
  }
  if (body) body->SetKinematic(false);
  hud->ShowPauseDialog();
  EXPECT_TRUE(rt_.Paused());
  EXPECT_EQ(body && body->IsKinematic(), row.freezeOnPause);
  hud->ResumeGame();

  const int level = rt_.Settings().GetInt("CurrentLevel", 1);
  const int successes = LoggedEvents(trace_, "Level Success");
  hud->ShowCompleteDialog();
  EXPECT_EQ(LoggedEvents(trace_, "Level Success") - successes, row.logsSuccess ? 1 : 0);
  EXPECT_EQ(rt_.Settings().GetInt("LevelUnlocked" + std::to_string(row.mode) + std::to_string(level), 0), 1);
  const int fails = LoggedEvents(trace_, "Level Fail");
  hud->ShowLevelFailDialog();
  EXPECT_EQ(LoggedEvents(trace_, "Level Fail") - fails, row.logsFail ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeInTheGamePlayScene, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ModeRow>& info) {
                           return std::string(ModeTraitsOf(info.param.mode).name);
                         });

}  // namespace
}  // namespace taxi
