// Game-side ad calls through the gate against the real controller and the simulated networks: what each call
// reports, that the callbacks it hands over run once, through the dispatcher, and not at all when nothing was asked.
#include <gtest/gtest.h>

#include "analytics/orbisk_remote_config.h"
#include "fullscreen_fixture.h"
#include "mediation/review.h"
#include "platform/scene_object.h"
#include "state/quantora_calls.h"

namespace packagetest {
namespace {

using quantora::Placeholders;
using taxi::quantora_calls::Reach;
namespace calls = taxi::quantora_calls;

constexpr const char* kRewardedUnitA = "test-a-rewarded";

// The tests call the functions of taxi::quantora_calls as the game does, then look behind them
// through the controller, the network simulation and the trace records.
class GateCalls : public FullScreenTest {
 protected:
  // Asks both interstitial networks and the rewarded manager for ads. Three frames need not be
  // enough for a rewarded video to arrive, so tests that depend on one wait for
  // isRewardedVideoAvailable afterwards.
  void LoadAll() {
    Inter().loadNetworkAInterAd();
    Inter().loadNetworkBAd();
    RV().loadRewardedVideoAds();
    Frames(3);
  }
  // The frames after the ad has gone give its close callback time to come through the dispatcher,
  // so a caller can check its counter right away. A failed ASSERT here leaves this helper, not the
  // test that called it.
  void CloseOnScreenAd() {
    ASSERT_TRUE(UntilOnScreen());
    Sim().CloseAd();
    ASSERT_TRUE(UntilOnScreen(false));
    Frames(4);
  }
  // The remote switch, as the second service's document would set it.
  void SetAdsOn(bool on) {
    quantora::OrbiskRemoteConfig* config = quantora::OrbiskRemoteConfig::instance();
    // Created on the first use and found again on the next, so switching off and on within one
    // test changes the same object.
    if (!config) config = &RT().CreateObject("GeneralValues").AddComponent<quantora::OrbiskRemoteConfig>();
    config->Default_Values.EnableAds = on;
    ASSERT_EQ(calls::AdsOn(), on);
  }
};

TEST_F(GateCalls, ARewardedVideoWatchedToTheEndPaysOnceThroughTheCallback) {
  Start();
  LoadAll();
  // "Reward" is served by network A in the built-in document.
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(Placeholders::Reward); }, 5));
  int paid = 0;
  int failed = 0;
  EXPECT_EQ(calls::showRewardedVideoAds(
                Placeholders::Reward, [&] { ++paid; }, [&] { ++failed; }),
            Reach::Taken);
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), kRewardedUnitA);
  // Checked before WatchAdToEnd, so a payment made when the video opens would be caught.
  EXPECT_EQ(paid, 0) << "nothing is paid while the video plays";
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  // Long enough for a second, unwanted payment to arrive as well: the count of 1 below means paid
  // and not paid twice.
  RunSeconds(2);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(failed, 0);
}

TEST_F(GateCalls, ARewardedVideoThatCannotBeShownCallsOnlyTheFailureCallback) {
  // Network A, which serves "Reward", never has a rewarded video in this run.
  Start({{"adNetworkA", {{"rewarded", {{"fill", "never"}}}}}});
  LoadAll();
  int paid = 0;
  int failed = 0;
  // Taken means that the controller accepted the question, not that an ad came up. The outcome
  // arrives later, here through the second callback.
  EXPECT_EQ(calls::showRewardedVideoAds(
                Placeholders::Reward, [&] { ++paid; }, [&] { ++failed; }),
            Reach::Taken);
  RunSeconds(1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(AdOnScreen());
  ASSERT_FALSE(Decisions().empty());
  EXPECT_EQ(Decisions().back().value("reason", ""), "not loaded");
}

TEST_F(GateCalls, AThrowingRewardIsLoggedUnderTheControllerAndTheNextAdStillPays) {
  Start();
  LoadAll();
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(Placeholders::Reward); }, 5));
  // The failure callback may be left out. The exception is thrown while the dispatcher runs the
  // reward, and must not escape into the frame loop and end the test.
  EXPECT_EQ(calls::showRewardedVideoAds(Placeholders::Reward, [] { throw std::runtime_error("reward broke"); }),
            Reach::Taken);
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  RunSeconds(1);
  // One line must name the controller's callback and one must carry the exception's own text, so
  // that a broken reward can be traced from the log.
  EXPECT_EQ(LogLinesContaining("Quantora.rewardedAdCompleted"), 1);
  EXPECT_EQ(LogLinesContaining("reward broke"), 1);

  // LoadAll is not called again: the video just watched has to be replaced without the test asking
  // for it.
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(Placeholders::Reward); }, 5));
  int paid = 0;
  EXPECT_EQ(calls::showRewardedVideoAds(Placeholders::Reward, [&] { ++paid; }), Reach::Taken);
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  RunSeconds(1);
  EXPECT_EQ(paid, 1);
}

TEST_F(GateCalls, AnInterstitialInsideTheIntervalIsNotOfferedAndKeepsItsCallback) {
  Start();
  LoadAll();
  int closed = 0;
  EXPECT_EQ(calls::ShowInterestitial(Placeholders::GamePlay, [&] { ++closed; }), Reach::Taken);
  CloseOnScreenAd();
  EXPECT_EQ(closed, 1);

  // Drops the first ad's records, so that the one decision and the zero shows counted below belong
  // to the second request.
  ClearRecords();
  int tooSoon = 0;
  // Asked straight after the first ad closed. NotOffered tells the caller at once that its
  // callback will not run, so the caller has to carry on by itself.
  EXPECT_EQ(calls::ShowInterestitial(Placeholders::GamePlay, [&] { ++tooSoon; }), Reach::NotOffered);
  ASSERT_EQ(Decisions().size(), 1u);
  EXPECT_EQ(Decisions()[0].value("reason", ""), "interval");
  EXPECT_EQ(NetworkActions("show"), 0);
  // Waits for a late callback. Neither the refused request's callback nor a repeat of the first
  // one may turn up.
  RunSeconds(2);
  EXPECT_EQ(tooSoon, 0);
  EXPECT_EQ(closed, 1);
}

TEST_F(GateCalls, AdsSwitchedOffAskNothingAndLeaveThePayingToTheCaller) {
  Start();
  LoadAll();
  // Switched off after the ads were loaded, so a refusal cannot be put down to a missing ad.
  SetAdsOn(false);
  ClearRecords();
  int called = 0;
  // One counter serves as reward, failure and close callback alike, so a call to whichever of them
  // shows up as a count above 0.
  const auto count = [&] { ++called; };
  EXPECT_EQ(calls::showRewardedVideoAds(Placeholders::Reward, count, count), Reach::AdsOff);
  EXPECT_EQ(calls::showRVInter(Placeholders::Revive, count, count), Reach::AdsOff);
  EXPECT_EQ(calls::ShowInterestitial(Placeholders::GamePlay, count), Reach::AdsOff);
  EXPECT_EQ(calls::ShowRewardedInterStitialHandler(count, "Get Double Reward", true, true), Reach::AdsOff);
  EXPECT_EQ(calls::ShowBanner(Placeholders::GamePlay), Reach::AdsOff);
  EXPECT_EQ(calls::showBigBanner(Placeholders::GamePlay), Reach::AdsOff);
  EXPECT_EQ(calls::hideBigBanner(), Reach::AdsOff);
  RunSeconds(2);
  EXPECT_EQ(called, 0);
  // The text after << is evaluated only when the check fails, which is when there is a first
  // record to print.
  EXPECT_TRUE(Records("ad").empty()) << Records("ad").front().dump();
  EXPECT_FALSE(AdOnScreen());
  // Analytics are no advertisement.
  EXPECT_TRUE(calls::logEvent("Pause_Screen"));
  RunSeconds(0.5);
  EXPECT_EQ(Event("primary", "Pause_Screen").size(), 1u);

  // Switched on again, the same call reaches the controller.
  SetAdsOn(true);
  EXPECT_EQ(calls::ShowInterestitial(Placeholders::GamePlay, count), Reach::Taken);
}

TEST_F(GateCalls, ADisabledControllerIsNoControllerAndIsAskedNothing) {
  Start();
  LoadAll();
  // The object stays in the scene with its ads loaded, yet the gate must treat it as absent.
  Controller().SetEnabled(false);
  ClearRecords();
  int called = 0;
  const auto count = [&] { ++called; };
  EXPECT_FALSE(calls::ControllerExists());
  EXPECT_EQ(calls::showRewardedVideoAds(Placeholders::Reward, count, count), Reach::NoController);
  EXPECT_EQ(calls::ShowInterestitial(Placeholders::GamePlay, count), Reach::NoController);
  EXPECT_EQ(calls::ShowBanner(Placeholders::GamePlay), Reach::NoController);
  EXPECT_EQ(calls::ShowRateUsDialog(3), Reach::NoController);
  // Unlike the remote ad switch, a missing controller stops analytics too, so the event is
  // reported as not sent.
  EXPECT_FALSE(calls::logEvent("Pause_Screen"));
  RunSeconds(1);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(Records("ad").empty());
  EXPECT_TRUE(Events("primary").empty());
}

TEST(GateCallsWithoutPackage, EveryCallReportsNoControllerAndCallsNothing) {
  // A bare runtime without the package's objects, so there is neither a controller nor a remote
  // configuration to find.
  engine::Runtime rt;
  int called = 0;
  const auto count = [&] { ++called; };
  // The switch has to read as on here, otherwise the calls below could answer AdsOff and
  // NoController would go untested.
  EXPECT_TRUE(calls::AdsOn()) << "no remote configuration: the switch's default";
  EXPECT_FALSE(calls::ControllerExists());
  EXPECT_EQ(calls::showRewardedVideoAds(Placeholders::Reward, count, count), Reach::NoController);
  EXPECT_EQ(calls::showRVInter(Placeholders::Revive, count, count), Reach::NoController);
  EXPECT_EQ(calls::ShowInterestitial(Placeholders::GamePlay, count), Reach::NoController);
  EXPECT_EQ(calls::ShowRewardedInterStitialHandler(count, "msg", false, false), Reach::NoController);
  EXPECT_EQ(calls::hideBigBanner(), Reach::NoController);
  EXPECT_EQ(calls::ShowRateUsDialog(3), Reach::NoController);
  EXPECT_FALSE(calls::logEvent("x"));
  // Gives a callback that was queued by mistake a frame in which to run.
  rt.Frame(0.1);
  EXPECT_EQ(called, 0);
}

TEST_F(GateCalls, TheRateUsPromptOpensAtTheConfiguredLevelOnly) {
  Start();
  quantora::StorefrontReviewManager* review = quantora::StorefrontReviewManager::Instance();
  ASSERT_NE(review, nullptr);
  review->EnableInAppReview = true;
  Controller().byPassCutomRateUsDialog = false;
  Controller().UserReviewLevelNo = 4;
  engine::SceneObject* dialog = Controller().RateUsDialog.Get();
  ASSERT_NE(dialog, nullptr);
  // Hidden first, so that an active dialog later on can only have been opened by the call under
  // test.
  dialog->SetActive(false);
  struct Case {
    int level;
    Reach reach;
  };
  // Level 4 comes last because an accepted call leaves the dialog open, which would spoil the
  // check of a refused level after it. Level 5 shows that the level must be equal to the
  // configured one, not merely reach it.
  for (const Case c : {Case{3, Reach::NotOffered}, Case{5, Reach::NotOffered}, Case{4, Reach::Taken}}) {
    EXPECT_EQ(calls::ShowRateUsDialog(c.level), c.reach) << "level " << c.level;
    EXPECT_EQ(dialog->ActiveSelf(), c.reach == Reach::Taken) << "level " << c.level;
  }
  // Once the user has reviewed, the configured level opens nothing either.
  dialog->SetActive(false);
  // The same level was accepted a moment ago, so the refusal comes from this stored value.
  RT().Settings().SetInt("userhasreviewed", 1);
  EXPECT_EQ(calls::ShowRateUsDialog(4), Reach::NotOffered);
  EXPECT_FALSE(dialog->ActiveSelf());
  // A review prompt is no advertisement: the remote switch does not stop it.
  RT().Settings().SetInt("userhasreviewed", 0);
  // The stored value is back at 0 before the ads go off, which leaves the switch as the one thing
  // that could still refuse.
  SetAdsOn(false);
  EXPECT_EQ(calls::ShowRateUsDialog(4), Reach::Taken);
}

}  // namespace
}  // namespace packagetest
