// Rewarded interstitials: the offer panel's countdown and decline, the ad's results handed over a frame later,
// rewards paid once in either order, reload delays, and the fall-back to rewarded videos.
#include <gtest/gtest.h>

#include "analytics/orbisk_remote_config.h"
#include "fullscreen_fixture.h"
#include "platform/scene_object.h"

namespace packagetest {
namespace {

using quantora::NetworkARVInter;
using quantora::Placeholders;
using quantora::RewardedInterPanel;

constexpr const char* kUnit = "test-a-rewarded-interstitial";

class RewardedInterstitials : public FullScreenTest {
 protected:
  // Waits for the splash to end (offers are made on the screens after it, and end with theirs), turns the format on
  // and waits for its first ad.
  void Enable() {
    // An offer ends when its scene goes, so one made during the splash would be lost at the change
    // to MainMenu.
    ASSERT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 10));
    Controller().enabelRVInterAds();
    ASSERT_NE(NetworkARVInter::Instance(), nullptr);
    NetworkARVInter::Instance()->loadNetworkARVInter();
    ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedInterestitialAvailble(); }, 5));
  }
  // Dereferences without a check, so the format must have been turned on first; Enable asserts
  // that the instance exists.
  NetworkARVInter& Manager() { return *NetworkARVInter::Instance(); }
  RewardedInterPanel& Panel() { return *Controller().RewardPanel.Get(); }
  bool PanelShown() { return Panel().Object().ActiveInHierarchy(); }
  std::string Countdown() { return Panel().msg.Get()->Text(); }
};

TEST_F(RewardedInterstitials, ThePanelCountsDownFiveRealSecondsThenShowsTheAdWhoseRewardIsPaidOnce) {
  Start();
  Enable();
  int paid = 0;
  // The third argument says what a decline does: true shows an interstitial, false shows nothing,
  // and a function can be given in its place.
  Controller().ShowRewardedInterStitialHandler([&] { ++paid; }, "Get Double Reward", true, false);
  ASSERT_TRUE(PanelShown());
  EXPECT_EQ(Panel().RewardMsg.Get()->Text(), "Get Double Reward");
  std::vector<std::string> seen;
  // One frame plus 1 - 1/64 seconds makes a whole second when a frame lasts 1/64, so each sample
  // falls just after a change of number: "5" in the first second, "1" in the fifth.
  for (int s = 0; s < 5; ++s) {
    Frames(1);
    seen.push_back(Countdown());
    RunSeconds(1 - 1.0 / 64);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  ASSERT_TRUE(UntilOnScreen(true, 1));
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(UnitOnScreen(), kUnit);
  EXPECT_EQ(Controller().Placeholder_RVInter, Placeholders::Revive);
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  Frames(3);
  EXPECT_EQ(paid, 1);
  RunSeconds(3);
  EXPECT_EQ(paid, 1);
  // The counter must be back at its start value, or the next offer would begin its countdown part
  // of the way through.
  EXPECT_EQ(Panel().i, 5);
}

TEST_F(RewardedInterstitials, DecliningAtThreeShowsAnInterstitialAndGrantsNothing) {
  Start();
  Enable();
  // Enable loads only the rewarded interstitial, so the interstitial shown on a decline has to be
  // loaded separately.
  Inter().loadNetworkBAd();  // "Revive" interstitials are network B's
  Frames(3);
  int paid = 0;
  Controller().ShowRewardedInterStitialHandler([&] { ++paid; }, "Get Double Reward", true, true);
  // The panel reads 5 during the first second, 4 during the second and 3 during the third, so 2.5
  // seconds lands in the middle of "3".
  RunSeconds(2.5);
  EXPECT_EQ(Countdown(), "3");
  Panel().Nothanks();
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Panel().i, 5);
  EXPECT_EQ(Controller().Placeholder_Inter, Placeholders::Revive);
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), "test-b-interstitial");
  Sim().CloseAd();
  // Longer than the whole countdown. Had the decline left it running, the rewarded ad would have
  // been shown by now.
  RunSeconds(6);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(NetworkActions("show", kUnit), 0);
}

// Loading a scene must cancel the offer outright: neither the reward nor the decline function
// runs, and the counter is reset for the next offer.
TEST_F(RewardedInterstitials, AnOfferEndsWithTheScreenThatMadeIt) {
  Start();
  Enable();
  int paid = 0, declined = 0;
  Controller().ShowRewardedInterStitialHandler([&] { ++paid; }, "Get Double Reward", [&] { ++declined; }, false);
  RunSeconds(2.5);
  ASSERT_TRUE(PanelShown());
  RT().Scenes().Load("MainMenu");  // the next level's load, as "Next level" does
  // With the 2.5 seconds already run this makes 8.5, well past the five at which the ad would have
  // appeared.
  RunSeconds(6);
  EXPECT_FALSE(PanelShown());
  EXPECT_FALSE(AdOnScreen()) << "no ad over the next screen";
  EXPECT_EQ(NetworkActions("show"), 0);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(declined, 0);
  EXPECT_EQ(Panel().i, 5);
  // A later offer counts down afresh and shows its ad.
  Controller().ShowRewardedInterStitialHandler([&] { ++paid; }, "Get Double Reward", true, false);
  Frames(1);
  EXPECT_EQ(Countdown(), "5");
  ASSERT_TRUE(UntilOnScreen(true, 7));
  EXPECT_EQ(UnitOnScreen(), kUnit);
}

TEST_F(RewardedInterstitials, DecliningWithoutTheInterstitialShowsNothing) {
  Start();
  Enable();
  Controller().ShowRewardedInterStitialHandler([] {}, "Get Free Texi", false, false);
  RunSeconds(1);
  Panel().Nothanks();
  RunSeconds(6);
  EXPECT_FALSE(AdOnScreen());
  EXPECT_EQ(NetworkActions("show"), 0);
}

// Ads are switched off only after Enable, since Enable waits for a loaded ad. The countdown then
// ends in the reward itself, paid by 5.2 seconds with nothing shown.
TEST_F(RewardedInterstitials, WithAdsSwitchedOffTheCountdownGrantsTheRewardWithoutAnAd) {
  Start();
  Enable();
  quantora::OrbiskRemoteConfig::instance()->Default_Values.EnableAds = false;
  int paid = 0;
  Controller().ShowRewardedInterStitialHandler([&] { ++paid; }, "Get Double Reward", true, true);
  RunSeconds(5.2);
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(PanelShown());
  EXPECT_FALSE(AdOnScreen());
}

TEST_F(RewardedInterstitials, AnAdClosedBeforeItsEndCallsTheFailureCallbackOnTheNextFrame) {
  Start();
  Enable();
  int paid = 0, failed = 0;
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++paid; }, [&] { ++failed; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  // Stops at the manager's flag or at the callback, whichever comes first. A callback made
  // directly from the close would leave failed at 1 and be caught by the next check.
  ASSERT_TRUE(RunUntil([&] { return Manager().adFailed || failed > 0; }, 2));
  EXPECT_EQ(failed, 0) << "handed to the next frame";
  Frames(1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(paid, 0);
}

TEST_F(RewardedInterstitials, ARewardReportedAfterTheClosePaysOnce) {
  Start({{"adNetworkA", {{"rewardedInterstitial", {{"rewardOrder", "closeFirst"}, {"thread", "other"}}}}}}, {},
        /*networkAEventsOnMain=*/false);
  Enable();
  int paid = 0, failed = 0;
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++paid; }, [&] { ++failed; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  // The close arrives before the reward, so an unearned result must not be settled at once. A
  // second is enough for the late reward to be paid and for a wrong failure to appear.
  RunSeconds(1);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(failed, 0) << "paid instead of failed, never both";
  EXPECT_FALSE(Manager().adRewarded);
}

// The first show is earned with no callbacks to take the result. Its reward must not be kept for
// the second show, which is closed early and has to fail.
TEST_F(RewardedInterstitials, AnEarnedShowDoesNotPayTheNextUnearnedOne) {
  Start();
  Enable();
  Controller().showRVInter(Placeholders::Revive, nullptr, nullptr);
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedInterestitialAvailble(); }, 5));
  int paid = 0, failed = 0;
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++paid; }, [&] { ++failed; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  ASSERT_TRUE(UntilOnScreen(false));
  RunSeconds(1);  // past the wait for a late reward
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(failed, 1);
}

// end is a plain function pointer, so only lambdas without captures fit. paid and failed are the
// final counts, and exactly one of them is 1 in each case.
struct ReloadCase {
  const char* name;
  void (*end)(engine::services::Simulation&);  // what the person does with the ad on screen
  int paid, failed;
};

class ReloadDuringAShow : public RewardedInterstitials, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadDuringAShow, LeavesTheAdOnScreenAndTheShowEndsInOneResult) {
  const ReloadCase& c = GetParam();
  // The ad has to outlast both reloads below. With a retry delay of 2 seconds they take 2 + 0.5 +
  // 1 = 3.5 seconds, far inside the 30.
  Start({{"adNetworkA", {{"rewardedInterstitial", {{"onScreenSeconds", 30}}}}}});
  Enable();
  // A failed show earlier left a reload pending, due while the next ad is on screen.
  Manager().invokeLoadAd();
  int paid = 0, failed = 0;
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++paid; }, [&] { ++failed; });
  ASSERT_TRUE(UntilOnScreen());
  RunSeconds(Manager().retryDelay + 0.5);
  Manager().loadNetworkARVInter();  // and one more, asked directly
  RunSeconds(1);
  ASSERT_TRUE(AdOnScreen()) << "a reload destroyed the ad on screen";
  EXPECT_EQ(UnitOnScreen(), kUnit);
  EXPECT_EQ(paid + failed, 0) << "nothing is settled while the ad is up";
  c.end(Sim());
  ASSERT_TRUE(UntilOnScreen(false));
  RunSeconds(2);
  EXPECT_EQ(paid, c.paid);
  EXPECT_EQ(failed, c.failed);
  EXPECT_TRUE(Controller().isRewardedInterestitialAvailble()) << "the reload's ad is ready for the next show";
}

INSTANTIATE_TEST_SUITE_P(
    EachEnd, ReloadDuringAShow,
    ::testing::Values(ReloadCase{"Watched", [](engine::services::Simulation& s) { s.WatchAdToEnd(); }, 1, 0},
                      ReloadCase{"ClosedEarly", [](engine::services::Simulation& s) { s.CloseAd(); }, 0, 1},
                      ReloadCase{"FailedOnScreen", [](engine::services::Simulation& s) { s.FailAd(); }, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedInterstitials, FailedShowsReloadAfterTwoFourAndEightSeconds) {
  Start({{"adNetworkA", {{"rewardedInterstitial", {{"fill", "never"}}}}}});
  // Enable is not used here: it waits for an available ad, and with this fill none ever comes.
  Controller().enabelRVInterAds();
  Manager().loadNetworkARVInter();
  Frames(3);
  int failed = 0;
  for (double delay : {2.0, 4.0, 8.0}) {
    Controller().showRVInter(
        Placeholders::Revive, [] {}, [&] { ++failed; });
    EXPECT_EQ(Sim().ToastOnScreen(),
              std::optional<std::string>("Rewarded Videos are Not Available. Check your Internet Connection."));
    Frames(2);
    EXPECT_EQ(Manager().retryDelay, delay);
    // Cleared before the delay runs out, so the two checks bracket the reload: no load up to 0.1
    // seconds before the delay, exactly one by 0.1 seconds after it.
    ClearRecords();
    RunSeconds(delay - 0.1);
    EXPECT_EQ(NetworkActions("load", kUnit), 0);
    RunSeconds(0.2);
    EXPECT_EQ(NetworkActions("load", kUnit), 1);
  }
  EXPECT_EQ(failed, 3);
  // Three failed shows and four direct calls make seven attempts. The delay doubles from 2, 4 and
  // 8, and a seventh doubling would give 128, so the expected 64 shows that it is capped.
  for (int i = 0; i < 4; ++i) Manager().invokeLoadAd();
  EXPECT_EQ(Manager().retryAttempt, 7);
  EXPECT_EQ(Manager().retryDelay, 64);
}

TEST_F(RewardedInterstitials, OnNetworkBTheyAreServedAsRewardedVideosWithTheSameCallbacks) {
  // Moves the rewarded interstitial record to network B, where the request is passed on to the
  // rewarded video path. That is why Placeholder_RV, not Placeholder_RVInter, is checked, and why
  // only rewarded videos are loaded.
  Start({}, [](nlohmann::json& d) { d["RVInters"]["RVInter"]["Network"] = 1; });
  RV().loadRewardedVideoAds();
  Frames(3);
  int paid = 0;
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++paid; }, nullptr);
  EXPECT_EQ(Controller().Placeholder_RV, Placeholders::Revive);
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), "test-b-rewarded");
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  Frames(3);
  EXPECT_EQ(paid, 1);
}

TEST_F(RewardedInterstitials, ADisabledRecordShowsNothingAndCallsNoCallback) {
  Start({}, [](nlohmann::json& d) { d["RVInters"]["RVInter"]["Enabled"] = false; });
  // Both callbacks add to one counter, so zero proves that neither the reward nor the failure was
  // reported.
  int calls = 0;
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++calls; }, [&] { ++calls; });
  RunSeconds(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(LogLinesContaining("Quantora: Rewarded Inters are Nor NetworkA or They are Not Enabled."), 1);
  EXPECT_EQ(Decisions().back()["reason"], "disabled");
}

}  // namespace
}  // namespace packagetest
