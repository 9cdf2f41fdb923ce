// The game-side helpers: the package's start from the scene that carries it, and free mode's recurring pause.
#include <gtest/gtest.h>

#include "analytics/orbisk_remote_config.h"
#include "mediation/adloader.h"
#include "package_fixture.h"
#include "platform/scene_object.h"

namespace packagetest {
namespace {

using quantora::Adloader;
using quantora::inilizationads;

class GameSideHelpers : public PackageTest {
 protected:
  // Launches and waits for the main menu, where the start-up component lives.
  void LaunchWith(bool enableAds) {
    // Start-up never initialises the ads by itself here, which leaves that step to the component
    // added by each test.
    PackageOptions o;
    o.scene.EnableAds = enableAds;
    o.scene.configure = [](quantora::Quantora& q) { q.EnableForceUpdate = false; };
    Launch(o);
    ASSERT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 10));
  }
};

TEST_F(GameSideHelpers, TheStartUpComponentInitialisesThePackageEvenWithAdsSwitchedOff) {
  // Every round launches afresh, so the flags set by the first round do not reach the second.
  for (bool enableAds : {true, false}) {
    SCOPED_TRACE(enableAds ? "ads on" : "ads off");
    LaunchWith(enableAds);
    // If the launch had already initialised the package, the check after the component's start
    // would prove nothing.
    ASSERT_FALSE(Controller().AdsSDKInitialized);
    RT().CreateObject("Starter").AddComponent<inilizationads>();
    Frames(2);
    EXPECT_TRUE(Controller().AdsSDKInitialized);
    EXPECT_EQ(LogLinesContaining("SDK VERSION: Quantorix_4.3"), 1);
  }
}

TEST_F(GameSideHelpers, OnceInitialisedTheStartUpComponentAsksForTheShopBannerOnlyWithAdsOn) {
  for (bool enableAds : {true, false}) {
    SCOPED_TRACE(enableAds ? "ads on" : "ads off");
    LaunchWith(enableAds);
    // Set by hand, so that the component finds the package ready and goes on to its banner
    // request.
    Controller().AdsSDKInitialized = true;
    Controller().Placeholder_Banner = quantora::Placeholders::Default;
    ClearRecords();
    RT().CreateObject("Starter").AddComponent<inilizationads>();
    Frames(2);
    EXPECT_EQ(LogLinesContaining("SDK VERSION"), 0) << "not initialised again";
    // The sum is compared with zero first and the result with `enableAds`, so with ads on at least
    // one banner line is needed and with ads off there may be none.
    EXPECT_EQ(LogLinesContaining("ShowBanner") + LogLinesContaining("Banner") > 0, enableAds);
  }
}

class FreeModePause : public PackageTest {
 protected:
  // `start` is the first countdown in seconds; the returned component is already running.
  Adloader& Make(float start, bool stop = false) {
    Launch();
    // In the main menu, which start-up leads to and which stays.
    EXPECT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 10));
    // Created inactive, so that the component does not start before its timer, dialog and text are
    // in place; SetActive comes last for that reason.
    engine::SceneObject& o = RT().CreateObject("AdLoader", nullptr, false);
    auto& a = o.AddComponent<Adloader>();
    a.TimerVal = start;
    a.Stop = stop;
    a.mm_ss = true;
    engine::SceneObject& dialog = RT().CreateObject("AdLoader_Dialogue", &o, false);
    a.AdLoader_Dialogue = &dialog;
    a.Text = &RT().CreateObject("Text", &dialog).AddComponent<engine::ui::Label>();
    o.SetActive(true);
    return a;
  }
  // Looks at the whole chain of parents, since a dialog below an inactive object is not visible.
  bool DialogShown(Adloader& a) { return a.AdLoader_Dialogue.Get()->ActiveInHierarchy(); }
};

// A count of 5 shows the dialog after 4 s, so the test looks at 3.9 s and again at 4.1 s.
TEST_F(FreeModePause, AStartOfFiveShowsTheDialogFourGameSecondsLaterAndEverySixtyAfter) {
  Adloader& a = Make(5);
  RunSeconds(3.9);
  EXPECT_FALSE(DialogShown(a));
  RunSeconds(0.2);
  ASSERT_TRUE(DialogShown(a));
  EXPECT_EQ(a.Text.Get()->Text(), "3");
  EXPECT_LT(RT().Time().timeScale, 0.001) << "the game all but stops";
  // Game time is nearly stopped by now, so the dialog's own countdown must run on unscaled time to
  // get from 3 to 2.
  RunSeconds(1);
  EXPECT_EQ(a.Text.Get()->Text(), "2");
  RunSeconds(2);
  EXPECT_FALSE(DialogShown(a));
  EXPECT_EQ(RT().Time().timeScale, 1);
  // Three seconds after it appeared the dialog is gone, and the count starts again from 60.
  EXPECT_EQ(a.TimerVal, 60);
  RunSeconds(1);
  EXPECT_EQ(a.minutes, 0);
  EXPECT_EQ(a.seconds, 59);
  // This makes 58.5 s since the restart. One second more gives 59.5 s and passes the 59 s at which
  // a count of 60 shows the dialog.
  RunSeconds(57.5);
  EXPECT_FALSE(DialogShown(a));
  RunSeconds(1);
  EXPECT_TRUE(DialogShown(a));
}

TEST_F(FreeModePause, AStoppedOrFractionalCountNeverShowsTheDialog) {
  // The first pair is stopped from the outset. The second has a half second in it, so whole-second
  // steps go from 1.5 to 0.5 without touching 1. Fifteen seconds is longer than either count.
  for (auto [start, stop] : {std::pair{5.0f, true}, std::pair{10.5f, false}}) {
    Adloader& a = Make(start, stop);
    RunSeconds(15);
    EXPECT_FALSE(DialogShown(a)) << start;
    EXPECT_EQ(RT().Time().timeScale, 1);
  }
}

}  // namespace
}  // namespace packagetest
