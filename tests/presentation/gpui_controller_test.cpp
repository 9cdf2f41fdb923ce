/*
 * Drives the HUD controller inside a loaded gameplay scene and checks entry, pause, resume, coins,
 * rating, suns and scene changes. A test stores its settings, calls Start to load the scene and
 * run two frames, then presses buttons by operation name or calls the controller directly. Results
 * come from object visibility, stored settings and the ordered call list of the recording gate.
 * Settings must be stored before Start, because the scene reads the mode while it is built, and
 * the gate must exist before Start for the entry calls to be recorded.
 */
#include "presentation/gpui_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/driving/chase_camera.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/directional_light.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "presentation/day_night_manager.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::GPUIController;

class HudControl : public HudScene {
 protected:
  // Needs a living taxi with a physics body, so it cannot be used once a test has destroyed the
  // taxi.
  bool Kinematic() { return Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic(); }
  std::string CoinLabel() { return Hud()->coinBar->Child(0)->GetComponent<engine::ui::Label>()->Text(); }
  // Looks the button up by its operation and clicks it. With no pressable button the result is
  // false, so a button in a hidden dialog fails the test instead of being clicked behind the
  // player's back.
  bool Press(const std::string& operation) {
    engine::ui::Button* b = engine::ui::FindPressable(rt_, operation, std::nullopt);
    return b && b->Click();
  }
};

// The parameter tells whether a zero is stored under "Reload" or the key is left absent; both must
// lead to the same reload.
class HudReload : public HudControl, public ::testing::WithParamInterface<bool> {};

TEST_P(HudReload, EntryWithTheFlagClearReloadsOnceThenRunsNormally) {
  if (GetParam()) rt_.Settings().SetInt("Reload", 0);  // else absent: read as 0
  // Loads the scene directly, because Start would store 1 for an absent key and so skip the reload
  // under test.
  rt_.Scenes().Load("GamePlay");
  rt_.Frame(kFrame);
  EXPECT_EQ(builds_, 1);
  EXPECT_TRUE(Shown(Hud()->MapLoading)) << "the overlay covers the reload";
  EXPECT_EQ(rt_.Settings().GetInt("Reload", 0), 1);
  // Half a second is 30 frames, enough for the reload to finish; a second reload in that time
  // would raise the count to 3.
  Run(0.5);
  EXPECT_EQ(builds_, 2) << "reloaded exactly once";
  EXPECT_FALSE(Shown(Hud()->MapLoading));
  rt_.Quit();
  // The default of -1 tells a stored 0 apart from a key that was removed.
  EXPECT_EQ(rt_.Settings().GetInt("Reload", -1), 0) << "quitting clears the flag for the next start";
}

INSTANTIATE_TEST_SUITE_P(Flag, HudReload, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "StoredZero" : "Absent");
});

// An empty mode means that "CurrentMode" is not stored at all, which must give the same sun as
// mode 0.
struct SunCase {
  std::optional<int> mode;
  const char* sun;  // nullptr: left as it was
};

class HudSun : public HudControl, public ::testing::WithParamInterface<SunCase> {};

TEST_P(HudSun, ModeChoosesTheSunOfTheDayNightCycle) {
  if (GetParam().mode) rt_.Settings().SetInt("CurrentMode", *GetParam().mode);
  Start();
  // The reference holds a general component, so the cast yields null when it is empty or of
  // another type, and the assertion stops the test before the sun is read.
  auto* days = dynamic_cast<taxi::DayNightManager*>(Hud()->dnmanager.GetComponent());
  ASSERT_NE(days, nullptr);
  engine::graphics::DirectionalLight* sun = days->Sun.Get();
  if (!GetParam().sun) {
    EXPECT_EQ(sun, nullptr);
  } else {
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->Object().Name(), GetParam().sun);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HudSun,
                         ::testing::Values(SunCase{std::nullopt, "CitySun"}, SunCase{0, "CitySun"},
                                           SunCase{3, "OffroadSun"}, SunCase{1, nullptr}, SunCase{2, nullptr}),
                         [](const ::testing::TestParamInfo<SunCase>& info) {
                           return info.param.mode ? "Mode" + std::to_string(*info.param.mode) : std::string("NoMode");
                         });

// A game mode and whether pausing in it should make the taxi's body kinematic.
struct PauseCase {
  int mode;
  bool freezes;
};

class HudPause : public HudControl, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(HudPause, PauseHoldsOnlyARideTaxiStillAndResumeReleasesItInEveryMode) {
  rt_.Settings().SetInt("CurrentMode", GetParam().mode);
  Start();
  // The pause button lies under the drive canvas, so the canvas has to be active before the button
  // can be pressed.
  Hud()->DriveCanvas->SetActive(true);
  ASSERT_TRUE(Press("GPUIController.ShowPauseDialog"));
  EXPECT_EQ(Kinematic(), GetParam().freezes);
  EXPECT_TRUE(Shown(Hud()->pauseDialog));
  EXPECT_FALSE(Shown(Hud()->DriveCanvas));
  EXPECT_FALSE(Shown(Hud()->MiniMap));
  EXPECT_EQ(rt_.Time().timeScale, 1.0) << "the world keeps running behind the dialog";

  // Mode 3 leaves the body free on pause, so it is made kinematic by hand; otherwise the release
  // on resume would prove nothing there.
  Taxi()->GetComponent<engine::PhysicsBody>()->SetKinematic(true);
  ASSERT_TRUE(Press("GPUIController.ResumeGame"));
  EXPECT_FALSE(Kinematic());
  EXPECT_FALSE(Shown(Hud()->pauseDialog));
  EXPECT_TRUE(Shown(Hud()->DriveCanvas));
  EXPECT_TRUE(Shown(Hud()->MiniMap));
}

INSTANTIATE_TEST_SUITE_P(Modes, HudPause, ::testing::Values(PauseCase{0, true}, PauseCase{3, false}),
                         [](const ::testing::TestParamInfo<PauseCase>& info) {
                           return "Mode" + std::to_string(info.param.mode);
                         });

TEST_F(HudControl, PauseAndResumeCallTheControllerInOrder) {
  // Made before Start, since the banner calls of the activation are part of what is checked.
  RecordingGate& gate = Controller();
  Start();
  ASSERT_EQ(gate.calls, (std::vector<std::string>{"hide big banner", "banner GamePlay top topCenter"}))
      << "activation hides the large banner and shows the small one";
  // Cleared so that the next comparison holds the calls of the pause alone. Comparing whole lists
  // checks the order as well as the absence of further calls.
  gate.calls.clear();
  Hud()->ShowPauseDialog();
  // The interstitial entry has no "+closed" suffix, so the pause hands over no callback for its
  // closing.
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"event Pause_Screen", "big banner GamePlay bottomLeft bottomLeft",
                                                  "interstitial GamePlay"}));
  gate.calls.clear();
  Hud()->ResumeGame();
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"hide big banner", "banner GamePlay top topCenter"}));
}

TEST_F(HudControl, WithAdsOffPauseAndResumeChangeNoBannerAndShowNoInterstitial) {
  RecordingGate& gate = Controller(false);
  Start();
  Hud()->ShowPauseDialog();
  Hud()->ResumeGame();
  // The analytics event is still sent with ads off; only the ad calls disappear.
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"event Pause_Screen"}));
}

TEST_F(HudControl, WithoutATaxiPauseAndResumeStillRunTheDialog) {
  Start();
  // The taxi goes before the pause, so both calls must cope with a vehicle source that has no taxi
  // to hold or release.
  rt_.Destroy(*Taxi());
  rt_.Frame(kFrame);
  Hud()->ShowPauseDialog();
  EXPECT_TRUE(Shown(Hud()->pauseDialog));
  Hud()->ResumeGame();
  EXPECT_FALSE(Shown(Hud()->pauseDialog));
}

TEST_F(HudControl, CoinBarShowsOneWhenNoBalanceWasEverStoredAndAddsThroughItsEvent) {
  Start();
  EXPECT_TRUE(Shown(Hud()->coinBar));
  EXPECT_EQ(CoinLabel(), "1");
  // Showing the default balance must not store it; the key appears only when coins are added, and
  // 1 + 20 gives the 21 below.
  EXPECT_FALSE(rt_.Settings().HasKey("MyCoins"));
  taxi::GameDelegates::Instance()->ManageCoinBar(20);
  EXPECT_EQ(rt_.Settings().GetInt("MyCoins", 0), 21) << "added to the default balance of 1";
  EXPECT_EQ(CoinLabel(), "21");
  // Written past the controller, so the 500 on the label shows that ShowCoinBar reads the stored
  // balance again.
  rt_.Settings().SetInt("MyCoins", 500);
  taxi::GameDelegates::Instance()->ShowCoinBar();
  EXPECT_EQ(CoinLabel(), "500");
}

TEST_F(HudControl, RateCountGrowsEachEntryUntilTheRateDialogIsRefused) {
  Start();
  EXPECT_EQ(rt_.Settings().GetInt("RateCount", 0), 1);
  rt_.Scenes().Load("GamePlay");
  Run(0.1);
  EXPECT_EQ(rt_.Settings().GetInt("RateCount", 0), 2);
  ASSERT_TRUE(rt_.Scenes().Has("GamePlay"));
  // After the refusal a third entry leaves the count at 2, where it would otherwise become 3.
  Hud()->RateNeverClicked();
  rt_.Scenes().Load("GamePlay");
  Run(0.1);
  EXPECT_EQ(rt_.Settings().GetInt("RateCount", 0), 2);
}

TEST_F(HudControl, CameraButtonSwitchesTheChaseCameraToItsNextView) {
  Start();
  Hud()->DriveCanvas->SetActive(true);
  auto* chase = Hud()->DriveCamera->GetComponent<engine::ChaseCamera>();
  ASSERT_NE(chase, nullptr);
  ASSERT_TRUE(Press("GPUIController.ChangeCamera"));
  EXPECT_EQ(chase->CurrentView(), engine::ChaseCamera::View::FarBehind);
}

// The operation of a button and the scene that should be active after it is pressed.
struct LoadCase {
  const char* operation;
  const char* scene;
};

class HudLeaves : public HudControl, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(HudLeaves, LevelButtonsHideTheLargeBannerAndLoadTheirScene) {
  RecordingGate& gate = Controller();
  Start();
  // The restart and menu buttons sit in dialogs, so one dialog must be open for the press to find
  // them.
  Hud()->pauseDialog->SetActive(true);
  gate.calls.clear();
  ASSERT_TRUE(Press(GetParam().operation));
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"hide big banner"}));
  // The banner call is checked straight after the press, but the new scene only after a frame has
  // run.
  rt_.Frame(kFrame);
  EXPECT_EQ(rt_.Scenes().ActiveSceneName(), GetParam().scene);
}

INSTANTIATE_TEST_SUITE_P(Buttons, HudLeaves,
                         ::testing::Values(LoadCase{"GPUIController.RestartLevel", "GamePlay"},
                                           LoadCase{"GPUIController.GotoMainMenu", "MainMenu"}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.scene); });

TEST_F(HudControl, FreeModeSpawnsItsVehicleAndSwitchesTheDrivingCameraOn) {
  rt_.Settings().SetInt("CurrentMode", 2);
  // Has to be set before Start, because the scene builder reads it to disable the camera that free
  // mode must enable again.
  driveCameraOff_ = true;
  Start();
  EXPECT_TRUE(Hud()->DriveCamera->GetComponentInChildren<engine::graphics::Camera>(true)->Enabled());
  EXPECT_EQ(rt_.FindFirstActive<TestVehicleSource>()->freeModeSpawns, 1);
  rt_.Frame(kFrame);
  EXPECT_TRUE(Shown(Hud()->AdLoading));
}

TEST_F(HudControl, ARegisteredHudIsReplacedByTheReloadedOneAndItsOldHandleReadsEmpty) {
  Start();
  // A reference instead of a plain pointer, as it can still be tested after the reload has
  // destroyed the first controller.
  engine::Ref<GPUIController> first(Hud());
  rt_.Scenes().Load("GamePlay");
  rt_.Frame(kFrame);
  EXPECT_FALSE(first);
  ASSERT_NE(Hud(), nullptr);
  EXPECT_NE(Hud(), nullptr);
}

}  // namespace
}  // namespace taxitest
