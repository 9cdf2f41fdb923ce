/*
 * Plays the opening call in simulated frames and checks its timing, its skip button and its
 * hand-over to the driving controls. Build lays the scene at an anchor, and Begin starts the
 * runtime, finds the scene component and shows its parent, so a test calls Begin before it touches
 * scene_. From there the driver walks, the phone rings, the answer starts two spoken and typed
 * lines, and the driver gets into the taxi; RunUntil and Run step through this while the trace
 * records audio and music. Further tests cover turned anchors, the minimap camera of each mode and
 * documents that cannot be used.
 */
#include "cutscenes/starting_cut_scene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cutscenes/cutscene_builder.h"
#include "platform/graphics/camera.h"
#include "platform/media/audio_clip.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/tweens.h"
#include "platform/ui/button.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::StartingCutScene;

// The gameplay scene with the opening call laid around a spawn point, shown as the bootstrap shows it.
class OpeningCall : public HudScene {
 protected:
  void Build(engine::Runtime& rt) override {
    HudScene::Build(rt);
    // The anchor is read here, when the runtime is built, so a derived fixture can still change it
    // in its constructor.
    taxi::BuildOpeningCallScene(rt, parts_, anchor_);
  }
  void Begin() {
    Start();
    scene_ = rt_.FindFirstActive<StartingCutScene>();
    // The scene may lie under a parent that is still switched off, where a search for active
    // objects does not find it; the second search goes through the cutscene parent itself.
    if (!scene_) scene_ = Hud()->CutsceneParent->GetComponentInChildren<StartingCutScene>(true);
    ASSERT_NE(scene_, nullptr);
    Hud()->CutsceneParent->SetActive(true);
    rt_.Frame(kFrame);  // its first frame
  }
  // Goes through the button lookup instead of calling the scene, so it also covers that the
  // operation is bound to a button. The result is false when no button is found or the click
  // returns false.
  bool Press(const std::string& operation) {
    engine::ui::Button* b = engine::ui::FindPressable(rt_, operation, std::nullopt);
    return b && b->Click();
  }
  // Runs frames until `done` holds or `limit` seconds pass; the seconds it took.
  double RunUntil(const std::function<bool()>& done, double limit) {
    double t = 0;
    // The condition is asked before each frame, so 0 comes back when it already holds. On a
    // timeout the result is at least `limit`, far enough from the expected times to fail the near
    // checks.
    while (!done() && t < limit) {
      rt_.Frame(kFrame);
      t += kFrame;
    }
    return t;
  }
  engine::media::WaypointPathMover& Mover() {
    return *scene_->Driver->GetComponent<engine::media::WaypointPathMover>();
  }
  bool Ended() { return !scene_->Object().ActiveSelf(); }
  // Counts only the hub events that switch the music on, those whose first argument is true. The
  // event name is tested first, so the arguments of other records are not looked at.
  int MusicStarts() {
    int n = 0;
    for (const auto& r : trace_.records)
      if (r["kind"] == "hub" && r.value("event", "") == "GamePlayNormalSound" && r["args"][0] == true) ++n;
    return n;
  }
  // Makes a silent clip of a chosen length with 100 samples a second: 2.4 s gives 240 zero
  // samples. The dialogue's pauses follow clip lengths, so this sets them without an audio file.
  static std::shared_ptr<const engine::media::AudioClip> Clip(const char* name, double seconds) {
    return std::make_shared<engine::media::AudioClip>(name, 1, 100,
                                                      std::vector<float>(static_cast<std::size_t>(seconds * 100)));
  }

  taxi::CutsceneAnchor anchor_{{100, 0, 50}, 0};
  StartingCutScene* scene_ = nullptr;
};

TEST_F(OpeningCall, TheDriverWalksAfterSixSecondsAndHisPhoneRingsOnThePath) {
  Begin();
  EXPECT_FALSE(parts_.mapCamera->ActiveSelf()) << "the map camera of the mode is hidden while the scene plays";
  EXPECT_FALSE(parts_.driveCamera->GetComponentInChildren<engine::graphics::Camera>(true)->Enabled());
  Run(5.9);
  EXPECT_EQ(Mover().State(), engine::media::WaypointPathMover::Status::Idle);
  Run(0.2);
  EXPECT_TRUE(Mover().IsMoving());
  EXPECT_TRUE(scene_->DriverAnimator->IsPlaying("Walk"));
  // At 1.4 m/s ten metres take about 7.14 s. The walk began at 6 s and about 0.1 s of it has
  // already passed when the counting starts, which the tolerance of 0.2 s allows for.
  const double toCall = RunUntil([&] { return scene_->CellPhoneUI->ActiveSelf(); }, 20);
  EXPECT_NEAR(toCall, 10.0 / 1.4, 0.2) << "the call point is ten metres on";
  EXPECT_TRUE(Mover().IsPaused());
  EXPECT_TRUE(scene_->CellPhoneModel->ActiveSelf());
  EXPECT_TRUE(scene_->DriverAnimator->IsPlaying("Idle"));
}

// Counted from the answer, the passenger speaks at 2.5 s, the driver at 5.9 s (a 2.4 s clip and 1
// s more), the walk resumes at 7.9 s (a 1 s clip and 1 s more) and the music starts at 10.9 s.
TEST_F(OpeningCall, AnsweredCallRunsTheDialogueOnItsVoicesLengthsThenTheDriverGetsIn) {
  Begin();
  scene_->FemaleVoice = engine::media::LoadAudioClip(rt_, "media/audio/voice_2_4s");
  ASSERT_NE(scene_->FemaleVoice, nullptr);
  ASSERT_NEAR(scene_->FemaleVoice->Length(), 2.4, 1e-3);
  // Both voices are set before the phone is answered, since the pauses of the dialogue are taken
  // from their lengths.
  scene_->DriverVoice = Clip("driver_line", 1.0);
  RunUntil([&] { return scene_->CellPhoneUI->ActiveSelf(); }, 30);
  ASSERT_TRUE(Press("StartingCutScene.OnCallPicked"));
  EXPECT_FALSE(scene_->CellPhoneUI->ActiveSelf());
  EXPECT_DOUBLE_EQ(scene_->DriverAnimator->Speed("CellPhone"), 1.4);
  EXPECT_TRUE(scene_->DriverAnimator->IsPlaying("CellPhone"));

  const double toFemale = RunUntil([&] { return trace_.Count("audio", "clip", "media/audio/voice_2_4s") > 0; }, 10);
  EXPECT_NEAR(toFemale, 2.5, 0.03);
  // The passenger's typing ends about 3.3 s after her voice starts and the next line comes at 3.4
  // s, so 3.15 s lands in the typing with little room on either side.
  Run(3.15);
  EXPECT_NE(scene_->FemaleText->Text(), StartingCutScene::kFemaleLine) << "typing takes about 3.3 s";
  EXPECT_FALSE(scene_->FemaleText->Text().empty());
  const double toDriver = RunUntil([&] { return trace_.Count("audio", "clip", "driver_line") > 0; }, 10);
  EXPECT_NEAR(3.15 + toDriver, 3.4, 0.03) << "a 2.4 s clip gives a 3.4 s pause";
  EXPECT_EQ(scene_->FemaleText->Text(), StartingCutScene::kFemaleLine);
  // The driver's turn lasts 2 s, so the mover is checked at 1.95 s and again at 2.05 s.
  Run(1.95);
  EXPECT_TRUE(Mover().IsPaused());
  Run(0.1);
  EXPECT_TRUE(Mover().IsMoving()) << "the driver's 1 s line and its second are over";
  EXPECT_FALSE(scene_->DriverText->Text().empty()) << "the walk does not wait for the typing";
  EXPECT_FALSE(scene_->CellPhoneModel->ActiveSelf());
  EXPECT_EQ(MusicStarts(), 0);
  // The walk resumed up to 0.1 s ago, so these 3 s carry the clock just past the start of the
  // music; by then the driver's typing, begun about 5 s ago, is complete too.
  Run(3.0);
  EXPECT_EQ(MusicStarts(), 1) << "the music starts three seconds after the driver walks on";
  EXPECT_EQ(scene_->DriverText->Text(), StartingCutScene::kDriverLine);

  // The blur screen comes on as the driver gets into the car, so the position read next is the end
  // of his path. With the anchor at (100, 50) and no turn, the door lies at x 98.6 and z 49.6.
  RunUntil([&] { return scene_->BlurScreen->ActiveSelf(); }, 30);
  EXPECT_TRUE(scene_->DriverAnimator->IsPlaying("EnteringCar"));
  const engine::Vec3 at = scene_->Driver->WorldPosition();
  EXPECT_NEAR(at.x, 100 - 1.4f, 0.05);
  EXPECT_NEAR(at.z, 50 - 0.4f, 0.05) << "the driver ends at the taxi's door";
  const double toEnd = RunUntil([&] { return Ended(); }, 5);
  EXPECT_NEAR(toEnd, 2.0, 0.03);
  EXPECT_TRUE(Hud()->DriveCanvas->ActiveSelf());
  EXPECT_TRUE(parts_.mapCamera->ActiveSelf());
  EXPECT_FALSE(scene_->CutsceneCanvas->ActiveSelf());
  EXPECT_TRUE(parts_.driveCamera->GetComponentInChildren<engine::graphics::Camera>(true)->Enabled())
      << "the controls' layer switches the driving camera back on";
  // The hand-over must not start the music a second time.
  EXPECT_EQ(MusicStarts(), 1);
}

TEST_F(OpeningCall, SkipBeforeTheAnswerHandsOverAfterOneSecondWithoutMusic) {
  Begin();
  Run(0.5);
  ASSERT_TRUE(Press("StartingCutScene.SkipCutScene")) << "skippable from the start";
  // The hand-over comes 1 s after the press, so the scene still stands at 0.95 s and has ended at
  // 1.05 s.
  Run(0.95);
  EXPECT_FALSE(Ended());
  Run(0.1);
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(scene_->BlurScreen->ActiveSelf());
  EXPECT_TRUE(Hud()->DriveCanvas->ActiveSelf());
  EXPECT_TRUE(parts_.mapCamera->ActiveSelf());
  EXPECT_FALSE(scene_->CutsceneCanvas->ActiveSelf());
  EXPECT_GT(rt_.TweenSystem().ActiveCount(scene_->CameraCutScene), 0u) << "the camera move under way goes on";
  // Ten seconds more give any leftover step of the cancelled sequence time to show itself through
  // the music.
  Run(10);
  EXPECT_EQ(MusicStarts(), 0);
}

TEST_F(OpeningCall, SkipDuringTheDialogueEndsItWhereItStandsButTheTypingRunsOut) {
  Begin();
  scene_->FemaleVoice = Clip("passenger_line", 2.4);  // the driver's line would come 5.9 s after the answer
  RunUntil([&] { return scene_->CellPhoneUI->ActiveSelf(); }, 30);
  scene_->OnCallPicked();
  // Typing runs from about 2.5 to 5.8 s after the answer. The skip at 3 s ends the scene near 4 s
  // with the line unfinished, and the check near 7.1 s finds it complete.
  Run(3.0);  // the passenger's line is being typed
  ASSERT_FALSE(scene_->FemaleText->Text().empty());
  scene_->SkipCutScene();
  Run(1.1);
  ASSERT_TRUE(Ended());
  EXPECT_NE(scene_->FemaleText->Text(), StartingCutScene::kFemaleLine);
  Run(3);
  EXPECT_EQ(scene_->FemaleText->Text(), StartingCutScene::kFemaleLine);
  // The driver's line was due at 5.9 s and over 7 s have passed, so an empty label means it was
  // cancelled, not merely late.
  EXPECT_TRUE(scene_->DriverText->Text().empty()) << "the driver's line never comes";
  Run(10);
  EXPECT_EQ(MusicStarts(), 0);
}

// The two lines share one window, unfinished at 3.2 s and complete at 3.4 s, whatever their
// length. On the second pass the label still holds the first line, so the check for empty text
// shows that TypeText clears it at once.
TEST_F(OpeningCall, TypingTakesTheSameTimeForBothLines) {
  Begin();
  for (const char* line : {StartingCutScene::kFemaleLine, StartingCutScene::kDriverLine}) {
    scene_->TypeText(scene_->FemaleText.Get(), line);
    EXPECT_TRUE(scene_->FemaleText->Text().empty());
    Run(3.2);
    EXPECT_NE(scene_->FemaleText->Text(), line);
    Run(0.2);
    EXPECT_EQ(scene_->FemaleText->Text(), line);
  }
  scene_->TypeText(nullptr, "x");  // no label: only logged
  EXPECT_TRUE(trace_.Logged("no label"));
}

// An empty mode leaves the setting unwritten, which is a case of its own beside a stored 0.
struct ModeCase {
  std::optional<int> mode;
  bool offroad;
};

class OpeningCallMaps : public OpeningCall, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OpeningCallMaps, TheMinimapCameraOfTheModeIsOffroadsOnlyInModeThree) {
  // The mode is stored before Begin, because the scene is built and shown in there.
  if (GetParam().mode) rt_.Settings().SetInt("CurrentMode", *GetParam().mode);
  Begin();
  engine::SceneObject* mine = GetParam().offroad ? parts_.offroadMapCamera : parts_.mapCamera;
  engine::SceneObject* other = GetParam().offroad ? parts_.mapCamera : parts_.offroadMapCamera;
  // The other mode's camera is compared with its own earlier state, not with a fixed value: ending
  // the scene must leave it alone.
  const bool otherBefore = other->ActiveSelf();
  EXPECT_FALSE(mine->ActiveSelf());
  scene_->SkipCutScene();
  Run(1.1);
  EXPECT_TRUE(mine->ActiveSelf());
  EXPECT_EQ(other->ActiveSelf(), otherBefore);
}

INSTANTIATE_TEST_SUITE_P(Modes, OpeningCallMaps,
                         ::testing::Values(ModeCase{std::nullopt, false}, ModeCase{0, false}, ModeCase{1, false},
                                           ModeCase{3, true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite, which \"Mode3\" and \"NoMode\" do.
                           return info.param.mode ? "Mode" + std::to_string(*info.param.mode) : std::string("NoMode");
                         });

class OpeningCallTurned : public OpeningCall {
 protected:
  OpeningCallTurned() { anchor_ = {{10, 2, -5}, 90}; }
};

TEST_F(OpeningCallTurned, TheSceneIsLaidOutInTheAnchorsFrame) {
  Begin();
  // A heading of 90 takes a local (x, z) to (z, -x), so (-4.5, -22) becomes (-22, 4.5). Adding the
  // anchor (10, 2, -5) puts the driver at (-12, 2, -0.5).
  const engine::Vec3 start = scene_->Driver->WorldPosition();
  // (-4.5, 0, -22) ahead-and-left of a spawn facing +x.
  EXPECT_NEAR(start.x, 10 - 22, 1e-3);
  EXPECT_NEAR(start.y, 2, 1e-3);
  EXPECT_NEAR(start.z, -5 + 4.5, 1e-3);
  ASSERT_EQ(scene_->CameraPositions.size(), 4u);
}

// Documents that cannot be used build no scene and leave the level playable.
class BrokenDocument : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  BrokenDocument() : dir_(std::filesystem::temp_directory_path() / ("opening_call_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "cutscenes");
  }
  ~BrokenDocument() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_P(BrokenDocument, IsLoggedAndTheControlsAreShownAtOnce) {
  // The directory exists even when no file is written, so the null row tests a missing document,
  // not a missing directory. The stream closes with this statement, ahead of the runtime that
  // reads the file.
  if (GetParam().second) std::ofstream(dir_ / "cutscenes" / "opening_call.json") << GetParam().second;
  Recorder trace;
  engine::Runtime::Options options;
  options.contentDir = dir_;
  options.trace = &trace;
  engine::Runtime rt(std::move(options));
  rt.Settings().SetInt("Reload", 1);
  taxi::HudParts hud = taxi::BuildHud(rt, nullptr, {});
  EXPECT_EQ(taxi::BuildOpeningCallScene(rt, hud, {}), nullptr);
  EXPECT_TRUE(trace.Logged("cutscenes/opening_call")) << GetParam().first;
  EXPECT_EQ(hud.cutsceneParent->ChildCount(), 0u);
  EXPECT_TRUE(hud.driveCanvas->ActiveSelf());
}

// Each row fails for a reason of its own. In CallAtTheEnd the index 1 is the last of two points,
// which leaves no path to walk after the call; ThreeStations has a usable driver and camera, so
// only the number of stations is wrong.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenDocument,
    ::testing::Values(std::pair{"Missing", nullptr}, std::pair{"NotJson", "{\"driver\": "},
                      std::pair{"NoDriver", R"({"camera": {"position": [0,0,0], "lookAt": [0,0,1]}, "stations": []})"},
                      std::pair{"ShortPath", R"({"driver": {"path": [[0,0,0]], "callAt": 0}})"},
                      std::pair{"CallAtTheEnd", R"({"driver": {"path": [[0,0,0],[0,0,5]], "callAt": 1}})"},
                      std::pair{"BadPoint", R"({"driver": {"path": [[0,0,0],[0,"x",5]], "callAt": 0}})"},
                      std::pair{"ThreeStations",
                                R"({"driver": {"path": [[0,0,0],[0,0,5]], "callAt": 0},
                      "camera": {"position": [0,5,0], "lookAt": [0,0,5]},
                      "stations": [{"position": [0,1,0], "rotation": [0,0,0]}, {"position": [0,1,0], "rotation": [0,0,0]},
                                   {"position": [0,1,0], "rotation": [0,0,0]}]})"},
                      std::pair{"TooDeep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"}),
    [](const ::testing::TestParamInfo<std::pair<const char*, const char*>>& info) {
      return std::string(info.param.first);
    });

}  // namespace
}  // namespace taxitest
