/*
 * Plays the second call scene frame by frame and checks its timing, the ways it can end and the
 * document that describes it. CallSceneTwo builds the scene onto the HUD, and Begin() starts it
 * with the taxi held kinematic; the tests then step frames until the recorded trace or the
 * objects' state shows the next step. A skip either releases the taxi shortly after the press or
 * goes to RVInterGate, which keeps the callbacks so that a test chooses when the reward arrives.
 * CallSceneChoice instead makes separate runtimes, mostly over a temporary content folder.
 */
#include "cutscenes/cut_scene_handler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cutscenes/cutscene_builder.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/physics_body.h"
#include "platform/ui/button.h"
#include "presentation/hud_fixture.h"
#include "state/vehicle_delegates.h"

namespace taxitest {
namespace {

using taxi::CutSceneHandler;

// Stands in for the mediation controller's rewarded interstitial: notes the request and keeps its callbacks.
class RVInterGate : public engine::ComponentOf<RVInterGate>, public quantora::Gate {
 public:
  static constexpr const char* kTypeName = "Quantora";

  std::vector<std::string> calls;
  Callback completed, failed;

  void logEvent(const std::string& name) override { calls.push_back("event " + name); }
  // The suffix is added when a failure callback comes along, so an expected entry without it also
  // checks that the scene passes none. Nothing is shown; the call returns true at once.
  bool GateShowRVInter(quantora::Placeholders p, Callback done, Callback notDone) override {
    calls.push_back(std::string("rv inter ") + quantora::PlaceholderName(p) + (notDone ? " +failed" : ""));
    completed = std::move(done);
    failed = std::move(notDone);
    return true;
  }

 protected:
  void OnCreated() override { quantora::Gate::Open(*this, *this); }
  void OnDestroyed() override { quantora::Gate::Close(RT(), *this); }
};

// The gameplay scene with the second call scene laid round a spawn, its taxi held there as the level spawns it.
class CallSceneTwo : public HudScene {
 protected:
  void Build(engine::Runtime& rt) override {
    HudScene::Build(rt);
    taxi::BuildCallSceneTwo(rt, parts_, {{100, 0, 50}, 0});
  }
  void Begin() {
    Start();
    scene_ = Hud()->CutsceneParent->GetComponentInChildren<CutSceneHandler>(true);
    ASSERT_NE(scene_, nullptr);
    // The vehicle event comes before the parent is switched on, because the scene must already
    // hold the taxi kinematic when its first frame runs.
    if (taxi::VehicleDelegates* vehicles = taxi::VehicleDelegates::Instance())
      vehicles->VehicleHasSet.Raise(engine::ObjectRef(Taxi()));
    ASSERT_TRUE(Body().IsKinematic()) << "the scene holds the spawned taxi";
    Hud()->CutsceneParent->SetActive(true);
    rt_.Frame(kFrame);  // its first frame
  }
  // Ads switched on or off by the remote values, with or without the controller.
  RVInterGate* Package(bool adsOn, bool controller) {
    // The remote values are added in both cases, so that ads can be on while the controller is
    // missing. The result is then null.
    engine::SceneObject& package = rt_.CreateObject("Quantora");
    rt_.MarkPersistent(package);
    package.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = adsOn;
    return controller ? &package.AddComponent<RVInterGate>() : nullptr;
  }
  // Gives the simulated seconds that passed, in whole frames. The condition is checked before the
  // first frame, so one already met gives 0; one that is not met gives about the limit, which the
  // callers' time checks reject.
  double RunUntil(const std::function<bool()>& done, double limit) {
    double t = 0;
    while (!done() && t < limit) {
      rt_.Frame(kFrame);
      t += kFrame;
    }
    return t;
  }
  engine::PhysicsBody& Body() { return *Taxi()->GetComponent<engine::PhysicsBody>(); }
  engine::media::WaypointPathMover& Mover() {
    return *scene_->Driver->GetComponent<engine::media::WaypointPathMover>();
  }
  bool DriveCameraOn() { return parts_.driveCamera->GetComponentInChildren<engine::graphics::Camera>(true)->Enabled(); }
  bool Ended() { return !scene_->Object().ActiveSelf(); }
  int Count(const std::string& kind, const std::string& key, const std::string& value) {
    return trace_.Count(kind, key, value);
  }
  int MusicStarts() {
    int n = 0;
    for (const auto& r : trace_.records)
      if (r["kind"] == "hub" && r.value("event", "") == "GamePlayNormalSound" && r["args"][0] == true) ++n;
    return n;
  }
  int Clicks() { return trace_.Count("audio", "clip", "audio/button_click"); }
  // Makes a silent clip of a chosen length: 2.0 s gives 200 zero samples at 100 a second.
  static std::shared_ptr<const engine::media::AudioClip> Clip(const char* name, double seconds) {
    return std::make_shared<engine::media::AudioClip>(name, 1, 100,
                                                      std::vector<float>(static_cast<std::size_t>(seconds * 100)));
  }

  CutSceneHandler* scene_ = nullptr;
};

TEST_F(CallSceneTwo, TheDriverAnswersAtOnceSpeaksThenWalksAndStartGameHandsOverTheTaxi) {
  Begin();
  scene_->FemaleVoice = Clip("passenger_line", 2.0);
  scene_->DriverVoice = Clip("driver_line", 1.0);
  EXPECT_FALSE(DriveCameraOn());
  EXPECT_FALSE(scene_->CellPhoneUI->ActiveSelf()) << "no answer button in this scene";
  EXPECT_TRUE(scene_->DriverAnimator->IsPlaying("CellPhone"));
  EXPECT_FALSE(Hud()->DriveCanvas->ActiveSelf());
  // Each wait is measured from the end of the one before. Counted from the first frame, the canvas
  // comes at about 1.0 s, the passenger's line at 3.5, the driver's at 6.5, the music at 11.5 and
  // the walk at 13.5. The last three shift with the lengths of the clips set above.
  const double toCanvas = RunUntil([&] { return scene_->CutsceneCanvas->ActiveSelf(); }, 5);
  EXPECT_NEAR(toCanvas, 1.0, 0.03);
  EXPECT_DOUBLE_EQ(scene_->DriverAnimator->Speed("CellPhone"), 1.4);
  const double toFemale = RunUntil([&] { return Count("audio", "clip", "passenger_line") > 0; }, 5);
  EXPECT_NEAR(toFemale, 2.5, 0.03);
  const double toDriver = RunUntil([&] { return Count("audio", "clip", "driver_line") > 0; }, 10);
  EXPECT_NEAR(toDriver, 3.0, 0.03) << "the 2 s line and its second";
  const double toMusic = RunUntil([&] { return MusicStarts() > 0; }, 10);
  EXPECT_NEAR(toMusic, 2.0 + 3.0, 0.03) << "the 1 s line, its second and three more";
  EXPECT_EQ(Mover().State(), engine::media::WaypointPathMover::Status::Idle);
  const double toWalk = RunUntil([&] { return Mover().IsMoving(); }, 5);
  EXPECT_NEAR(toWalk, 2.0, 0.03);
  EXPECT_TRUE(scene_->Driver->GetComponent<engine::media::Animation>()->IsPlaying("Walk"));
  EXPECT_EQ(scene_->FemaleText->Text(), CutSceneHandler::kFemaleLine);
  EXPECT_EQ(scene_->DriverText->Text(), CutSceneHandler::kDriverLine);
  EXPECT_TRUE(Body().IsKinematic());

  RunUntil([&] { return Ended(); }, 30);  // the path's end calls StartGame
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(Body().IsKinematic());
  EXPECT_TRUE(Taxi()->ActiveSelf());
  EXPECT_TRUE(DriveCameraOn());
  EXPECT_FALSE(scene_->StartCAm1->ActiveSelf());
  EXPECT_TRUE(scene_->CarCAm4->ActiveSelf());
  EXPECT_FALSE(scene_->CutsceneCanvas->ActiveSelf());
  EXPECT_TRUE(Hud()->DriveCanvas->ActiveSelf());
  EXPECT_TRUE(parts_.mapCamera->ActiveSelf());
  EXPECT_EQ(parts_.miniMapView->Target(), Taxi());
  EXPECT_EQ(MusicStarts(), 1);
}

struct SkipCase {
  const char* name;
  bool adsOn;
  bool controller;
  bool released;      // the level starts 0.1 s after the press
  const char* asked;  // what reaches the controller, empty for nothing
};

class CallSceneTwoSkip : public CallSceneTwo, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(CallSceneTwoSkip, ClicksAndThenReleasesAtOnceOrAsksForTheAdvertisement) {
  const SkipCase& c = GetParam();
  RVInterGate* gate = Package(c.adsOn, c.controller);
  Begin();
  Run(1.1);  // the skip button's layer is up after a second
  const int clicksBefore = Clicks();
  ASSERT_TRUE(engine::ui::FindPressable(rt_, "CutSceneHandler.SkipCutScene", std::nullopt)) << "the skip button";
  scene_->SkipCutScene();
  EXPECT_EQ(Clicks(), clicksBefore + 1);
  // The checks sit on both sides of the 0.1 s delay: at 0.05 s nothing has ended, at 0.15 s a
  // released case has.
  Run(0.05);
  EXPECT_FALSE(Ended());
  Run(0.1);
  EXPECT_EQ(Ended(), c.released);
  EXPECT_EQ(!Body().IsKinematic(), c.released);
  EXPECT_EQ(DriveCameraOn(), c.released);
  EXPECT_EQ(trace_.Count("analytics"), 0);
  if (gate) {
    std::vector<std::string> expected;
    // An empty string stands for no request, hence the test of its first character. The request
    // must be noted before the event.
    if (*c.asked) expected = {c.asked, "event Skip_Cutscene_btn_pressed"};
    EXPECT_EQ(gate->calls, expected);
  }
  if (!c.released) {
    RunUntil([&] { return MusicStarts() > 0; }, 30);
    EXPECT_EQ(MusicStarts(), 1) << "the dialogue runs to its end";
    EXPECT_FALSE(Ended()) << "the scene goes on unchanged";
    EXPECT_TRUE(Body().IsKinematic());
  }
}

// With ads off the skip goes through whether or not a controller exists. With ads on and no
// controller there is nothing to ask, so the press clicks and the scene goes on.
INSTANTIATE_TEST_SUITE_P(Cases, CallSceneTwoSkip,
                         ::testing::Values(SkipCase{"AdsOff", false, true, true, ""},
                                           SkipCase{"AdsOffNoController", false, false, true, ""},
                                           SkipCase{"AdsOnNoController", true, false, false, ""},
                                           SkipCase{"AdsOn", true, true, false, "rv inter Revive"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallSceneTwo, TheEarnedSkipReleasesTheTaxiButLeavesTheStartingCamera) {
  RVInterGate* gate = Package(true, true);
  Begin();
  Run(0.5);
  scene_->SkipCutScene();
  ASSERT_TRUE(gate->completed);
  Run(1);
  EXPECT_FALSE(Ended());
  gate->completed();
  Run(0.05);
  EXPECT_FALSE(Ended()) << "0.1 s after the reward";
  Run(0.1);
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(Body().IsKinematic());
  EXPECT_TRUE(DriveCameraOn());
  EXPECT_TRUE(scene_->BlurScreen->ActiveSelf());
  EXPECT_TRUE(Hud()->DriveCanvas->ActiveSelf());
  EXPECT_TRUE(parts_.mapCamera->ActiveSelf());
  EXPECT_EQ(parts_.miniMapView->Target(), Taxi());
  EXPECT_TRUE(scene_->StartCAm1->ActiveSelf()) << "only StartGame hides the starting camera";
}

TEST_F(CallSceneTwo, ARewardArrivingAfterTheSceneIsGoneDoesNothing) {
  RVInterGate* gate = Package(true, true);
  Begin();
  scene_->SkipCutScene();
  rt_.Destroy(scene_->Object());
  // The callback outlives the scene it was made for, while the gate lives on in its own persistent
  // object. A taxi that stays kinematic shows that the late call released nothing.
  Run(0.1);
  gate->completed();
  Run(0.2);
  EXPECT_TRUE(Body().IsKinematic());
}

TEST_F(CallSceneTwo, ASkipDuringTheDialogueStopsTheRemainingSteps) {
  Package(false, false);
  Begin();
  scene_->FemaleVoice = Clip("passenger_line", 2.0);
  RunUntil([&] { return Count("audio", "clip", "passenger_line") > 0; }, 10);
  scene_->SkipCutScene();
  Run(0.2);
  ASSERT_TRUE(Ended());
  // From the passenger's line to the walk takes 10 s with a one second driver line, so 15 s would
  // reach the steps that must not come.
  Run(15);
  EXPECT_EQ(MusicStarts(), 0);
  EXPECT_EQ(Mover().State(), engine::media::WaypointPathMover::Status::Idle) << "the driver does not walk";
  EXPECT_TRUE(scene_->DriverText->Text().empty());
}

// Which levels play the second call scene, and what a broken document does.
class CallSceneChoice : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's folder. The
  // subfolder is made here because an ofstream does not create directories.
  CallSceneChoice() : dir_(std::filesystem::temp_directory_path() / ("call_two_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "cutscenes");
  }
  ~CallSceneChoice() override { std::filesystem::remove_all(dir_); }
  std::unique_ptr<engine::Runtime> Make(const char* document) {
    // The temporary stream closes at the end of the statement, so the document is complete on disk
    // before the runtime is made.
    if (document) std::ofstream(dir_ / "cutscenes" / "call_scene_two.json") << document;
    engine::Runtime::Options options;
    options.contentDir = dir_;
    options.trace = &trace_;
    return std::make_unique<engine::Runtime>(std::move(options));
  }
  std::filesystem::path dir_;
  Recorder trace_;
};

TEST_F(CallSceneChoice, TheShippedDocumentPlaysTheEvenOffroadLevelsOnly) {
  engine::Runtime rt;
  for (int level = 1; level <= 10; ++level) {
    EXPECT_EQ(taxi::PlaysCallSceneTwo(rt, 3, level), level % 2 == 0) << "offroad level " << level;
    EXPECT_FALSE(taxi::PlaysCallSceneTwo(rt, 0, level)) << "ride level " << level;
  }
}

TEST_F(CallSceneChoice, BrokenDocumentsAreLoggedAndLeaveTheLevelPlayable) {
  // The first two are no file and cut-off JSON. The other four parse, and each spoils one thing:
  // no playedBy, mode 2, level 11 and a path with a single point. The last one does name the level
  // asked for below, mode 3 level 2, and must still be refused.
  const char* const kBroken[] = {
      nullptr,
      "{\"playedBy\": ",
      R"({"driver": {"path": [[0,0,0],[0,0,5]]}, "camera": {"position": [0,5,0], "lookAt": [0,0,5]}})",
      R"({"playedBy": {"mode": 2, "levels": [1]}, "driver": {"path": [[0,0,0],[0,0,5]]},
          "camera": {"position": [0,5,0], "lookAt": [0,0,5]}})",
      R"({"playedBy": {"mode": 3, "levels": [11]}, "driver": {"path": [[0,0,0],[0,0,5]]},
          "camera": {"position": [0,5,0], "lookAt": [0,0,5]}})",
      R"({"playedBy": {"mode": 3, "levels": [2]}, "driver": {"path": [[0,0,0]]},
          "camera": {"position": [0,5,0], "lookAt": [0,0,5]}})",
  };
  for (const char* document : kBroken) {
    // Make() writes nothing for a null document, so an older file must not be left behind.
    // Removing a file that is not there is no error.
    std::filesystem::remove(dir_ / "cutscenes" / "call_scene_two.json");
    trace_.records.clear();
    std::unique_ptr<engine::Runtime> rt = Make(document);
    EXPECT_FALSE(taxi::PlaysCallSceneTwo(*rt, 3, 2)) << (document ? document : "missing");
    taxi::HudParts hud = taxi::BuildHud(*rt, nullptr, {});
    // Switched off by hand so that the last check can show the failed build turning it on again.
    hud.driveCanvas->SetActive(false);
    EXPECT_EQ(taxi::BuildCallSceneTwo(*rt, hud, {}), nullptr);
    EXPECT_TRUE(trace_.Logged("cutscenes/call_scene_two"));
    EXPECT_EQ(hud.cutsceneParent->ChildCount(), 0u);
    EXPECT_TRUE(hud.driveCanvas->ActiveSelf());
  }
}

}  // namespace
}  // namespace taxitest
