/*
 * Loads the GamePlay scene in a real runtime and checks what its start makes of the stored
 * settings: the HUD parts shown for a mode, the level and taxi, the hour of the day and the moment
 * the level start is raised. Settings are written before StartScene, because the scene reads them
 * as it starts. Results come from live components, from trace records gathered by Recorder, and
 * from handlers on the shared delegate hubs. FakeQuantora takes the mediation side and doubles as
 * an owner for handlers.
 */
#include "ride/game_manager_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "mediation/quantora_gate.h"
#include "platform/stored_settings.h"
#include "presentation/day_night_manager.h"
#include "presentation/gpui_controller.h"
#include "presentation/map_camera_controller.h"
#include "ride/level_model.h"
#include "scenes/game_scenes.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/quantora_calls.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

constexpr double kFrame = 1.0 / 60;

// Keeps the runtime's trace in memory, with the kind stored as one more field so that a record can
// be matched on its own.
struct Recorder : engine::TraceSink {
  std::vector<nlohmann::ordered_json> records;
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    fields["kind"] = std::string(kind);
    records.push_back(std::move(fields));
  }
  // An empty event counts all records of the kind. Reading "kind" from a const record needs the
  // key to exist, which Record ensures; "event" may be missing, so value() supplies an empty
  // string for it.
  int Count(const std::string& kind, const std::string& event = "") const {
    int n = 0;
    for (const auto& r : records)
      if (r["kind"] == kind && (event.empty() || r.value("event", "") == event)) ++n;
    return n;
  }
};

// Stands in for the mediation controller: the bootstrap reaches it only through the package's gate.
class FakeQuantora : public engine::ComponentOf<FakeQuantora>, public quantora::Gate {
 public:
  static constexpr const char* kTypeName = "Quantora";
  void logEvent(const std::string& name) override { events.push_back(name); }
  std::vector<std::string> events;

 protected:
  // The gate opens on creation and closes on destruction, so the fake can be reached straight
  // after AddComponent, before a frame has run.
  void OnCreated() override { quantora::Gate::Open(*this, *this); }
  void OnDestroyed() override { quantora::Gate::Close(RT(), *this); }
};

class GamePlayStart : public ::testing::Test {
 protected:
  // As after the HUD's one-time reload of the scene, which the presentation tests cover.
  GamePlayStart() : rt_(MakeOptions(trace_)) {
    RegisterGameScenes(rt_.Scenes());
    rt_.Settings().SetInt("Reload", 1);
  }

  static engine::Runtime::Options MakeOptions(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }

  void StartScene() {
    rt_.Scenes().Load("GamePlay");
    rt_.Frame(kFrame);
  }
  void RunSeconds(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  GameManagerController* Manager() { return rt_.FindFirstActive<GameManagerController>(); }
  // A null or destroyed reference counts as not shown. ActiveSelf reads the object's own flag, so
  // an inactive parent does not change the answer.
  bool Shown(engine::ObjectRef o) { return o && o->ActiveSelf(); }

  // Must stay declared before rt_: the runtime holds a pointer to it, and members are destroyed in
  // reverse order, so the recorder outlives the runtime.
  Recorder trace_;
  engine::Runtime rt_;
};

// One stored mode and what it should bring up; an empty mode means the key is never written, which
// tests the default.
struct ModeCase {
  std::optional<int> mode;
  bool cutscene, freeMode, miniMap, levelStarts;
};

class GamePlayStartByMode : public GamePlayStart, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(GamePlayStartByMode, StoredModeDecidesWhatComesAlive) {
  const ModeCase& c = GetParam();
  if (c.mode) rt_.Settings().SetInt("CurrentMode", *c.mode);
  StartScene();
  GPUIController* hud = GPUIController::instance();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(Shown(hud->CutsceneParent), c.cutscene);
  EXPECT_EQ(Shown(hud->FreeMode), c.freeMode);
  EXPECT_EQ(Shown(hud->MiniMap), c.miniMap);
  // Longer than the one-second wait before the level start, so a count of zero means that the mode
  // raises none, not that it is still to come.
  RunSeconds(1.5);
  EXPECT_EQ(trace_.Count("hub", "SetTheLevel"), c.levelStarts ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, GamePlayStartByMode,
                         ::testing::Values(ModeCase{std::nullopt, true, false, true, true},
                                           ModeCase{0, true, false, true, true}, ModeCase{3, true, false, true, true},
                                           ModeCase{1, false, false, false, false},
                                           ModeCase{2, false, true, true, false},
                                           // Out of range: the scene plays the nearest mode there is, offroad.
                                           ModeCase{5, true, false, true, true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           // GoogleTest needs a unique name for each case, made of letters, digits
                           // and underscores, so the empty mode gets a word of its own.
                           return info.param.mode ? "Mode" + std::to_string(*info.param.mode) : std::string("NoMode");
                         });

// Each ride level is played at its own hour: the day starts there, the sun stands where that hour puts it.
TEST_F(GamePlayStart, TheLevelStartsTheDayAtItsOwnHour) {
  std::optional<std::string> text = rt_.Content().LoadText("levels/ride");
  ASSERT_TRUE(text);
  const auto levels = nlohmann::json::parse(*text)["levels"];
  // The scene is loaded anew for each level in the same runtime, so a later pass also shows that
  // the hour does not stick from the level before.
  for (int level : {1, 5, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    rt_.Settings().SetInt("CurrentLevel", level);
    StartScene();
    auto* days = rt_.FindFirstActive<DayNightManager>();
    ASSERT_NE(days, nullptr);
    // Levels count from 1 and the array from 0, so level 5 is entry 4.
    const float hour = levels[level - 1]["timeOfDay"].get<float>();
    EXPECT_NEAR(days->TimeOfDay, hour, 0.01f);
    auto* sun = days->Sun.Get();
    ASSERT_NE(sun, nullptr);
    // A day is one full turn, shifted so that 6 o'clock gives a pitch of 0 and noon gives 90
    // degrees.
    const engine::Quat expected = engine::Quat::FromEuler({hour / 24 * 360 - 90, 170, 0});
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // of 0.999 allows about 5 degrees between the two.
    EXPECT_GT(std::abs(engine::Quat::Dot(sun->Object().WorldRotation(), expected)), 0.999f);
  }
}

// The city's map camera takes its area from the city's world document, the one place it is given.
TEST_F(GamePlayStart, TheCityMapCameraKeepsToTheCitysMapArea) {
  StartScene();
  std::optional<std::string> text = rt_.Content().LoadText("world/city");
  ASSERT_TRUE(text);
  const auto map = nlohmann::json::parse(*text)["map"];
  auto* camera = rt_.FindFirstActive<MapCameraController>();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->minX, map["min"][0].get<float>());
  // The pairs in the document are x and z on the ground plane, so index 1 is z, not y.
  EXPECT_FLOAT_EQ(camera->minZ, map["min"][1].get<float>());
  EXPECT_FLOAT_EQ(camera->maxX, map["max"][0].get<float>());
  EXPECT_FLOAT_EQ(camera->maxZ, map["max"][1].get<float>());
}

TEST_F(GamePlayStart, LevelStartWaitsOneSecondOfRealTimeWhateverTheTimeScale) {
  StartScene();  // frame 1: the scene starts and the wait begins
  // Set after the scene has started, because its start puts the time scale back to 1 and would
  // undo an earlier zero.
  rt_.SetTimeScale(0);
  // Frames 2 to 60 are 59 steps after the wait began, one step short of a second.
  for (int frame = 2; frame <= 60; ++frame) rt_.Frame(kFrame);
  EXPECT_EQ(trace_.Count("hub", "SetTheLevel"), 0) << "raised before one second had passed";
  rt_.Frame(kFrame);  // frame 61 = one second after frame 1
  EXPECT_EQ(trace_.Count("hub", "SetTheLevel"), 1);
  RunSeconds(3);
  EXPECT_EQ(trace_.Count("hub", "SetTheLevel"), 1) << "the routine runs once";
}

TEST_F(GamePlayStart, ActivationRestoresTheTimeScale) {
  rt_.SetTimeScale(0.1);
  StartScene();
  EXPECT_EQ(rt_.Time().timeScale, 1.0);
}

TEST_F(GamePlayStart, ReadsLevelAndTaxiWithTheirOwnDefaults) {
  StartScene();
  ASSERT_NE(Manager(), nullptr);
  EXPECT_EQ(Manager()->currentLevel, 1);
  EXPECT_EQ(Manager()->currentVehicle, 0);
  // The defaults must not be written back, or a first run would look like one with a stored level.
  EXPECT_FALSE(rt_.Settings().HasKey("CurrentLevel")) << "reads create no key";
}

TEST_F(GamePlayStart, ReadsStoredLevelAndTaxi) {
  rt_.Settings().SetInt("CurrentLevel", 7);
  rt_.Settings().SetInt("CurrentTaxi", 4);
  StartScene();
  EXPECT_EQ(Manager()->currentLevel, 7);
  EXPECT_EQ(Manager()->currentVehicle, 4);
}

TEST_F(GamePlayStart, RemembersTheAnnouncedLevelAndTaxi) {
  StartScene();
  rt_.Frame(kFrame);
  engine::SceneObject& level = rt_.CreateObject("Level_3");
  engine::SceneObject& taxi = rt_.CreateObject("Taxi_2");
  // The hubs are called directly, so this checks the manager's subscriptions. It should keep the
  // very objects passed in, whatever level and taxi numbers it read from the settings.
  LevelDelegates::Instance()->LevelHasSet(&level);
  VehicleDelegates::Instance()->VehicleHasSet(&taxi);
  EXPECT_EQ(Manager()->currentLevelGO.Get(), &level);
  EXPECT_EQ(Manager()->currentVehicleGO.Get(), &taxi);
}

TEST_F(GamePlayStart, LoadingCompleteHidesTheLoadingScreenThenShowsTheObjective) {
  StartScene();
  rt_.Frame(kFrame);
  std::vector<std::string> calls;
  engine::SceneObject& listener = rt_.CreateObject("Listener");
  auto& probe = listener.AddComponent<FakeQuantora>();  // any live component can own handlers
  GameDelegates* game = GameDelegates::Instance();
  // Both handlers write to one list, so the comparison also checks the order of the two calls, not
  // just that they came.
  game->ShowLoadingScreen.Add(probe, [&](bool flag) { calls.push_back(std::string("loading:") + (flag ? "1" : "0")); });
  game->ShowObjectiveDialog.Add(probe, [&](std::string text) { calls.push_back("objective:" + text); });

  engine::SceneObject& level = rt_.CreateObject("Level_1");
  level.AddComponent<LevelModel>().levelText = "Pick up the passenger";
  LevelDelegates::Instance()->LevelHasSet(&level);
  game->LoadingComplete();
  EXPECT_EQ(calls, (std::vector<std::string>{"loading:0", "objective:Pick up the passenger"}));

  // Without a level model the objective is still shown, with no text, and the gap is logged.
  calls.clear();
  // An empty reference replaces the level remembered above, leaving no level model to take the
  // text from.
  LevelDelegates::Instance()->LevelHasSet(engine::ObjectRef());
  game->LoadingComplete();
  EXPECT_EQ(calls, (std::vector<std::string>{"loading:0", "objective:"}));
  // A lower bound, since the count covers log records from the whole test and not just this call.
  EXPECT_GE(trace_.Count("log"), 1);
}

TEST_F(GamePlayStart, FreeModeLogsItsStartThroughTheMediationControllerWhenPresent) {
  rt_.Settings().SetInt("CurrentMode", 2);
  engine::SceneObject& package = rt_.CreateObject("Quantora");
  auto& quantora = package.AddComponent<FakeQuantora>();
  // Has to come before the scene load, so that the object outlives it and the reference can still
  // be read afterwards.
  rt_.MarkPersistent(package);
  StartScene();
  EXPECT_EQ(quantora.events, (std::vector<std::string>{"Free_Mode: Started"}));
}

TEST_F(GamePlayStart, GameCallsReachTheControllerOnlyWhileItIsActiveAndAlive) {
  EXPECT_FALSE(quantora_calls::logEvent("before")) << "no controller: the call is skipped";
  engine::SceneObject& package = rt_.CreateObject("Quantora");
  auto& quantora = package.AddComponent<FakeQuantora>();
  EXPECT_TRUE(quantora_calls::logEvent("while alive"));
  quantora.SetEnabled(false);
  EXPECT_FALSE(quantora_calls::logEvent("while disabled"));
  quantora.SetEnabled(true);
  // Just the one event: the call made while the component was disabled was dropped, not held back
  // until it was enabled again.
  EXPECT_EQ(quantora.events, (std::vector<std::string>{"while alive"}));
  rt_.Destroy(package);
  // Destruction completes at the frame's end, but calls must be refused from the moment it is
  // asked for; the second check, after the frame, covers the object once it is gone.
  EXPECT_FALSE(quantora_calls::logEvent("being destroyed"));
  rt_.Frame(kFrame);
  EXPECT_FALSE(quantora_calls::logEvent("after"));
}

TEST_F(GamePlayStart, FreeModeWithoutMediationControllerStillShowsFreeMode) {
  rt_.Settings().SetInt("CurrentMode", 2);
  StartScene();
  EXPECT_TRUE(Shown(GPUIController::instance()->FreeMode));
}

TEST_F(GamePlayStart, ReloadRegistersTheNewHudAndStartsTheLevelAgain) {
  StartScene();
  // A tracking reference turns false when its object is destroyed; a raw pointer could not show
  // that.
  engine::Ref<GPUIController> first(GPUIController::instance());
  ASSERT_TRUE(first);
  RunSeconds(0.5);
  rt_.Scenes().Load("GamePlay");
  rt_.Frame(kFrame);
  EXPECT_FALSE(first) << "the old HUD went with its scene";
  ASSERT_NE(GPUIController::instance(), nullptr);
  // By now 30 + 1 + 42 = 73 frames have passed since the first scene started, so its 60-frame wait
  // would have ended had it survived. The new scene is 42 frames in; the 24 that follow bring it
  // to 66, past its own wait.
  RunSeconds(0.7);
  EXPECT_EQ(trace_.Count("hub", "SetTheLevel"), 0) << "the old scene's wait ended with it";
  RunSeconds(0.4);
  EXPECT_EQ(trace_.Count("hub", "SetTheLevel"), 1);
}

}  // namespace
}  // namespace taxi
