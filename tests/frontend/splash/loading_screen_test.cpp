/*
 * Tests the loading overlay: its percent text, the bar that fills over three seconds, the ad calls
 * timed alongside it and the single shared instance. A test loads a small menu scene that builds
 * the overlay, starts a step, and advances the runtime in fixed steps of 1/64 s so that events can
 * be pinned to an exact frame. The recording controller keeps the ad calls in order. A normal step
 * asks for the rectangle at once, closes the panel and asks for the interstitial at 3 s, and hides
 * the rectangle at 4 s.
 */
#include "frontend/splash/loading_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/orbisk_remote_config.h"
#include "platform/runtime.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

constexpr double kStep = 1.0 / 64;  // exact in binary: 3 s is 192 frames

struct PercentCase {
  float value;
  const char* text;
};

TEST(LoadingPercentText, RoundsToWholePercentHalvesAwayFromZero) {
  // 0.125 is exact in binary and gives 12.5, which must become 13, where rounding halves to even
  // would give 12. 0.57f lies slightly below 0.57, so cutting off the fraction instead of rounding
  // could show 56.
  const std::vector<PercentCase> cases{{0.0f, "0 %"},   {0.57f, "57 %"}, {0.996f, "100 %"},
                                       {1.0f, "100 %"}, {0.004f, "0 %"}, {0.125f, "13 %"}};
  for (const PercentCase& c : cases) EXPECT_EQ(taxi::LoadingPercentText(c.value), c.text) << c.value;
}

class LoadingOverlay : public ::testing::Test {
 protected:
  LoadingOverlay() : rt_(Options()) {
    rt_.Scenes().Register("MainMenu", [this](engine::Runtime& rt) {
      // The overlay is built inside the scene's builder, as part of a load. On a reload
      // BuildLoadingOverlay hands back the existing overlay, so built_ keeps pointing at the same
      // one.
      rt.CreateObject("MenuThing");
      built_ = &taxi::BuildLoadingOverlay(rt);
    });
    rt_.Scenes().Register("GamePlay", [](engine::Runtime& rt) { rt.CreateObject("Level"); });
  }
  engine::Runtime::Options Options() {
    engine::Runtime::Options o;
    o.trace = &trace_;
    return o;
  }
  RecordingGate& Controller(bool enableAds = true) {
    engine::SceneObject& package = rt_.CreateObject("Quantora");
    rt_.MarkPersistent(package);
    package.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = enableAds;
    return package.AddComponent<RecordingGate>();
  }
  // The single frame carries out the load and sets built_, which is null until then.
  taxi::Loading_Screen& Menu() {
    rt_.Scenes().Load("MainMenu");
    rt_.Frame(kStep);
    return *built_;
  }
  void Run(double seconds) {
    // Rounds to the nearest frame: 1.5 s is 96 frames, and 0.6 s is 38.4 and runs as 38.
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) rt_.Frame(kStep);
  }
  bool PanelShown(taxi::Loading_Screen& s) { return s.LoadingPanel && s.LoadingPanel->ActiveSelf(); }

  // Declared before the runtime, which holds a pointer to it, so the trace is constructed first
  // and destroyed last.
  Recorder trace_;
  engine::Runtime rt_;
  taxi::Loading_Screen* built_ = nullptr;
};

TEST_F(LoadingOverlay, ThePlayButtonsStepFillsTheBarThenAsksForTheMenuInterstitialAndHidesTheRectangle) {
  RecordingGate& gate = Controller();
  taxi::Loading_Screen& screen = Menu();
  // A value left over from an earlier step, to show that starting a step sets the bar back to
  // zero.
  screen.LaodingFiller->SetValue(0.7f);
  screen.StartLoading2("Playbtn");
  EXPECT_EQ(screen.m_InterPlaceHolder, "Playbtn");
  EXPECT_TRUE(PanelShown(screen));
  EXPECT_EQ(screen.LaodingFiller->Value(), 0.0f);
  EXPECT_EQ(gate.calls, std::vector<std::string>{"big banner Menu bottomLeft bottomLeft"});

  Run(1.5);
  // The wide bounds ask only that the bar is partly filled at half time, without fixing the shape
  // of its curve.
  EXPECT_GT(screen.LaodingFiller->Value(), 0.2f);
  EXPECT_LT(screen.LaodingFiller->Value(), 0.8f);
  EXPECT_EQ(screen.ProgressText->Text(), taxi::LoadingPercentText(screen.LaodingFiller->Value()));
  // 96 frames have run and 95 more make 191, one short of the 192 that are 3 s. The next single
  // step must close the panel and ask for the interstitial.
  Run(1.5 - kStep);
  EXPECT_TRUE(PanelShown(screen));
  EXPECT_EQ(gate.calls.size(), 1u) << "nothing before 3 s";
  Run(kStep);
  EXPECT_FALSE(PanelShown(screen));
  EXPECT_EQ(screen.ProgressText->Text(), "100 %");
  EXPECT_EQ(gate.calls.back(), "interstitial Menu") << "no completion callback";
  // 63 frames after the interstitial the rectangle must still be there, and the 64th, a full
  // second, hides it.
  Run(1 - kStep);
  EXPECT_EQ(gate.Count("hide big banner"), 0);
  Run(kStep);
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"big banner Menu bottomLeft bottomLeft", "interstitial Menu",
                                                  "hide big banner"}));
}

TEST_F(LoadingOverlay, TheModeSelectionsStepAsksForSelection1) {
  RecordingGate& gate = Controller();
  taxi::Loading_Screen& screen = Menu();
  screen.StartLoading("Mode selection");
  // 256 frames: 192 up to the interstitial and 64 more up to the hiding, which falls in the last
  // one.
  Run(4);
  EXPECT_EQ(screen.m_InterPlaceHolder, "Mode selection");
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"big banner Menu bottomLeft bottomLeft", "interstitial Selection1",
                                                  "hide big banner"}));
}

TEST_F(LoadingOverlay, AtTimeScaleZeroTheBarStillClosesWhileTheAdsWaitForGameTime) {
  RecordingGate& gate = Controller();
  taxi::Loading_Screen& screen = Menu();
  // The bar runs on unscaled time and the ad waits on game time, so a scale of zero separates
  // them: the panel closes while both ad calls stay pending.
  rt_.SetTimeScale(0);
  screen.StartLoading2("Playbtn");
  Run(screen.LoadingDuration);
  EXPECT_FALSE(PanelShown(screen));
  EXPECT_EQ(screen.ProgressText->Text(), "100 %");
  Run(10);
  EXPECT_EQ(gate.calls.size(), 1u) << "no interstitial, no hiding while the game stands still";
  rt_.SetTimeScale(1);
  // None of the wait had passed while the scale was zero, so the full AdLoadTime is still needed
  // from here.
  Run(screen.AdLoadTime);
  EXPECT_EQ(gate.calls.back(), "interstitial Menu");
  Run(1);
  EXPECT_EQ(gate.calls.back(), "hide big banner");
}

TEST_F(LoadingOverlay, WithAdsOffOrNoControllerTheBarRunsAndNothingIsAsked) {
  for (bool controller : {true, false}) {
    RecordingGate* gate = controller ? &Controller(false) : nullptr;
    taxi::Loading_Screen& screen = Menu();
    screen.StartLoading2("Playbtn");
    screen.StartLoading("Mode selection");
    EXPECT_TRUE(PanelShown(screen));
    Run(5);
    EXPECT_FALSE(PanelShown(screen));
    // Not even the hiding of the medium rectangle reaches the controller while ads are off.
    if (gate) {
      EXPECT_EQ(gate->calls, std::vector<std::string>{});
      // Both passes share one runtime. The persistent controller would survive the next load, so
      // it is destroyed here, and the frame below lets that take effect before the pass without a
      // controller.
      rt_.Destroy(gate->Object());
    }
    rt_.Frame(kStep);
  }
}

TEST_F(LoadingOverlay, TwoStepsLessThanThreeSecondsApartShareTheBarAndTheFirstClosesThePanel) {
  RecordingGate& gate = Controller();
  taxi::Loading_Screen& screen = Menu();
  screen.StartLoading2("Playbtn");
  // The first step starts at 0 s and the second at 1 s, so their bars end at 3 s and 4 s. The
  // panel closes at 3 s, and at 3.5 s the second bar is still filling.
  Run(1);
  screen.StartLoading("Mode selection");
  Run(2);
  EXPECT_FALSE(PanelShown(screen)) << "the first tween's end hides it";
  Run(0.5);
  EXPECT_LT(screen.LaodingFiller->Value(), 1.0f) << "the second tween still drives the bar";
  // Brings the clock just past 4 s, where the first step's hiding and the second step's
  // interstitial fall due together. The list below expects the hiding first.
  Run(0.6);
  EXPECT_EQ(screen.LaodingFiller->Value(), 1.0f);
  EXPECT_FALSE(PanelShown(screen));
  Run(1);
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"big banner Menu bottomLeft bottomLeft",
                                                  "big banner Menu bottomLeft bottomLeft", "interstitial Menu",
                                                  "hide big banner", "interstitial Selection1", "hide big banner"}));
}

TEST_F(LoadingOverlay, OneInstancePersistsAcrossSceneLoadsAndItsStepGoesOnThroughThem) {
  EXPECT_EQ(taxi::Loading_Screen::Instance(), nullptr);
  RecordingGate& gate = Controller();
  taxi::Loading_Screen& screen = Menu();
  EXPECT_EQ(taxi::Loading_Screen::Instance(), &screen);
  screen.StartLoading2("Playbtn");
  // Requested straight after the step starts, so nearly all of the step runs in the other scene.
  // An overlay that went away with the menu would lose its ad calls.
  rt_.Scenes().Load("GamePlay");
  Run(4);
  EXPECT_EQ(taxi::Loading_Screen::Instance(), &screen);
  EXPECT_EQ(gate.Count("interstitial Menu"), 1);
  EXPECT_EQ(gate.Count("hide big banner"), 1);
  EXPECT_FALSE(PanelShown(screen));

  EXPECT_EQ(&Menu(), &screen) << "a reloaded menu reuses the overlay";
  int overlays = 0;
  for (engine::SceneObject* o : rt_.LiveObjects()) overlays += o->GetComponent<taxi::Loading_Screen>() != nullptr;
  EXPECT_EQ(overlays, 1);

  // A Loading_Screen that a scene brings along does not replace the shared one, nor outlive its scene.
  auto& extra = rt_.CreateObject("ExtraOverlay").AddComponent<taxi::Loading_Screen>();
  EXPECT_EQ(taxi::Loading_Screen::Instance(), &screen);
  EXPECT_FALSE(extra.Object().IsPersistent());
}

TEST_F(LoadingOverlay, WithNoInstanceRecordedTheFirstOneInTheScenesIsFound) {
  rt_.Scenes().Load("GamePlay");
  rt_.Frame(kStep);
  EXPECT_EQ(taxi::Loading_Screen::Instance(), nullptr);
  taxi::Loading_Screen& screen = Menu();
  rt_.Destroy(screen.Object());
  // Destruction takes effect by the end of this frame, after which the screen reference is
  // dangling and must not be used.
  rt_.Frame(kStep);
  EXPECT_EQ(taxi::Loading_Screen::Instance(), nullptr) << "a destroyed instance is not handed out";
  // Added by hand, without BuildLoadingOverlay, and still returned by Instance because no other
  // one is alive.
  auto& next = rt_.CreateObject("Overlay").AddComponent<taxi::Loading_Screen>();
  EXPECT_EQ(taxi::Loading_Screen::Instance(), &next);
}

}  // namespace
}  // namespace taxitest
