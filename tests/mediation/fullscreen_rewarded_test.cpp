// Rewarded videos: the reward paid exactly once whatever the order of reward and close, on both networks and from
// either thread; unearned shows pay nothing; failures, toasts and loads.
#include <gtest/gtest.h>

#include "fullscreen_fixture.h"

namespace packagetest {
namespace {

using quantora::Placeholders;

// The ad units the simulated networks report. Comparing UnitOnScreen with them proves which
// network served a placement.
constexpr const char* kUnitA = "test-a-rewarded";
constexpr const char* kUnitB = "test-b-rewarded";

class RewardedVideos : public FullScreenTest {
 protected:
  // One call starts the loads of both networks. Three frames are enough with the default setup;
  // tests that change the timing or need a second video wait for availability as well.
  void LoadAll() {
    RV().loadRewardedVideoAds();
    Frames(3);
  }
  // "Reward" is served by network A, "Revive" by network B in the built-in document.
  static Placeholders On(bool networkA) { return networkA ? Placeholders::Reward : Placeholders::Revive; }
  // Leaving out the failure callback passes an empty function, so the tests that do so also cover
  // a show whose caller does not ask about failure.
  void Request(bool networkA, std::function<void()> completed, std::function<void()> failed = {}) {
    Controller().showRewardedVideoAds(On(networkA), std::move(completed), std::move(failed));
  }
  // Waits for the paid callback to settle: a few frames after the ad left the screen.
  void Settle() {
    ASSERT_TRUE(UntilOnScreen(false));
    // Payment may come some frames after the close, so checking as soon as the screen is free
    // could miss it.
    Frames(4);
  }
  std::optional<std::string> Toast() { return Sim().ToastOnScreen(); }
};

// One combination of the serving network, whether the reward is reported before the close, and
// whether the events arrive on another thread.
struct Order {
  bool networkA;
  bool rewardFirst;
  bool otherThread;
};

class RewardOrders : public RewardedVideos, public ::testing::WithParamInterface<Order> {};

// Runs an earned show and then an unearned one in the same session, so that anything left over
// from the first, such as a reward flag or an old callback, would show up in the second.
TEST_P(RewardOrders, AWatchedVideoPaysOnceAndAClosedOneNothing) {
  const Order o = GetParam();
  nlohmann::json format = {{"rewardOrder", o.rewardFirst ? "rewardFirst" : "closeFirst"},
                           {"thread", o.otherThread ? "other" : "main"}};
  Start({{o.networkA ? "adNetworkA" : "adNetworkB", {{"rewarded", format}}}}, {}, /*networkAEventsOnMain=*/false);
  LoadAll();
  // The events may come from another thread, so the video's availability is awaited rather than
  // assumed after LoadAll's three frames.
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(On(o.networkA)); }, 5));
  int paid = 0, failedEarned = 0;
  Request(
      o.networkA, [&] { ++paid; }, [&] { ++failedEarned; });
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), o.networkA ? kUnitA : kUnitB);
  Sim().WatchAdToEnd();
  Settle();
  EXPECT_EQ(paid, 1);
  // A second payment could come late, for instance one for the reward and one for the close. Two
  // more seconds would bring it to light.
  RunSeconds(2);
  EXPECT_EQ(paid, 1) << "paid once only";
  EXPECT_EQ(failedEarned, 0) << "an earned show never also fails";

  // A video closed before its end pays nothing, neither now nor at a later show, and fails once.
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(On(o.networkA)); }, 5));
  // The second show has counters of its own, so a payment to the wrong callback can be told apart:
  // paid must stay at 1 while unearned stays at 0.
  int unearned = 0, failedUnearned = 0;
  Request(
      o.networkA, [&] { ++unearned; }, [&] { ++failedUnearned; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  Settle();
  EXPECT_EQ(unearned, 0);
  EXPECT_EQ(paid, 1);
  // The failure is checked only after a further two seconds, so it need not arrive within Settle's
  // four frames; the test fixes how often it comes, not when.
  RunSeconds(2);
  EXPECT_EQ(failedUnearned, 1);
  // A show that has ended must leave the pending count, whether it was paid or not.
  EXPECT_EQ(RV().PendingShows(), 0u);
}

// Two networks, two orders and two threads give the eight rows. Order{true, false, true} is named
// NetworkACloseFirstOtherThread.
INSTANTIATE_TEST_SUITE_P(BothNetworksBothOrdersBothThreads, RewardOrders,
                         ::testing::Values(Order{true, true, false}, Order{true, false, false}, Order{true, true, true},
                                           Order{true, false, true}, Order{false, true, false},
                                           Order{false, false, false}, Order{false, true, true},
                                           Order{false, false, true}),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           return std::string(info.param.networkA ? "NetworkA" : "NetworkB") +
                                  (info.param.rewardFirst ? "RewardFirst" : "CloseFirst") +
                                  (info.param.otherThread ? "OtherThread" : "MainThread");
                         });

class FailedOnScreen : public RewardedVideos, public ::testing::WithParamInterface<bool> {};

// The ad does reach the screen and fails there, unlike a show that is refused or never starts. The
// show must end in one failure and no payment, with nothing left pending.
TEST_P(FailedOnScreen, EndsInItsFailureCallbackOnce) {
  const bool networkA = GetParam();
  Start();
  LoadAll();
  int paid = 0, failed = 0;
  Request(
      networkA, [&] { ++paid; }, [&] { ++failed; });
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), networkA ? kUnitA : kUnitB);
  Sim().FailAd();
  Settle();
  RunSeconds(2);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(RV().PendingShows(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothNetworks, FailedOnScreen, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "NetworkA" : "NetworkB"); });

TEST_F(RewardedVideos, NetworkAPaysOnTheFrameAfterItsClose) {
  Start();
  LoadAll();
  int paid = 0;
  Request(true, [&] { ++paid; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  // The wait also ends on a payment. If the reward were paid together with the close, paid would
  // already be 1 here and the next check would fail, instead of the early payment going unnoticed.
  ASSERT_TRUE(RunUntil([&] { return RV().rewardedVideoAdClosed || paid > 0; }, 2));
  EXPECT_EQ(paid, 0);
  Frames(1);
  EXPECT_EQ(paid, 1);
}

TEST_F(RewardedVideos, NetworkBReportingTheRewardAfterTheClosePaysOnce) {
  Start({{"adNetworkB", {{"rewarded", {{"rewardOrder", "closeFirst"}}}}}});
  LoadAll();
  int paid = 0;
  Request(false, [&] { ++paid; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  Settle();
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(RV().PendingShows(), 0u);
  // The flag must be down again after a reward that came late, or the next show could start as
  // already earned.
  EXPECT_FALSE(RV().rewardedVideoAdisCompleted);
}

// The first show is earned but has no callback to pay. If its completed flag survived, closing the
// second video early would pay that show's callback. Each network gets a fresh Start.
TEST_F(RewardedVideos, AnEarnedVideoWithoutACallbackDoesNotPayALaterUnearnedOne) {
  for (bool networkA : {true, false}) {
    SCOPED_TRACE(networkA ? "network A" : "network B");
    Start();
    LoadAll();
    Request(networkA, nullptr);
    ASSERT_TRUE(UntilOnScreen());
    Sim().WatchAdToEnd();
    Settle();
    ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(On(networkA)); }, 5));
    int paid = 0;
    Request(networkA, [&] { ++paid; });
    EXPECT_FALSE(RV().rewardedVideoAdisCompleted) << "a show starts unearned";
    ASSERT_TRUE(UntilOnScreen());
    Sim().CloseAd();
    Settle();
    EXPECT_EQ(paid, 0);
  }
}

// The first show's callback is never used up, because its video was closed early. The second show
// must put its own in that place: first stays 0 and second becomes 1.
TEST_F(RewardedVideos, AnUnrewardedCloseLogsAndTheNextShowReplacesTheCallback) {
  Start();
  LoadAll();
  int first = 0, second = 0;
  Request(true, [&] { ++first; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  Settle();
  EXPECT_EQ(LogLinesContaining("Quantora: Rewarded Video Ad is not completed or callback is Null."), 1);
  ASSERT_TRUE(RunUntil([&] { return Controller().isRewardedVideoAvailable(Placeholders::Reward); }, 5));
  Request(true, [&] { ++second; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  Settle();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(RewardedVideos, NothingLoadedCallsTheFailureCallbackBeforeTheToastAndLoads) {
  Start({{"adNetworkB", {{"rewarded", {{"fill", "never"}}}}}});
  LoadAll();
  ClearRecords();
  bool failed = false, toastBefore = false;
  // No frame runs between this call and the checks, so the failure callback has to run inside the
  // request. It samples the toast at that moment, which is how the order of the two is proved.
  Request(
      false, [] {},
      [&] {
        failed = true;
        toastBefore = Toast().has_value();
      });
  EXPECT_TRUE(failed);
  EXPECT_FALSE(toastBefore);
  EXPECT_EQ(Toast(), std::optional<std::string>("Rewarded Videos are Not Available. Check your internet connection."));
  // LoadAll's own attempts were cleared from the records, so this one load was started by the
  // failed request itself.
  EXPECT_EQ(NetworkActions("load", kUnitB), 1);
  auto d = Decisions();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["reason"], "not loaded");
}

// A disabled placement differs from an unloaded video: the toast is the same, but the failure
// callback stays silent and the recorded reason is "disabled".
TEST_F(RewardedVideos, ADisabledPlacementShowsTheToastWithoutTheFailureCallback) {
  Start();
  LoadAll();
  bool failed = false;
  Controller().showRewardedVideoAds(
      Placeholders::Menu, [] {}, [&] { failed = true; });
  EXPECT_FALSE(failed);
  EXPECT_EQ(Toast(), std::optional<std::string>("Rewarded Videos are Not Available. Check your internet connection."));
  EXPECT_EQ(Decisions().back()["reason"], "disabled");
}

TEST_F(RewardedVideos, LoadsForEitherNetworkKeepALoadedNetworkAVideo) {
  Start({{"adNetworkB", {{"rewarded", {{"fill", "never"}}}}}});
  LoadAll();
  ASSERT_TRUE(Controller().isRewardedVideoAvailable(Placeholders::Reward));
  ClearRecords();
  // A failed network B show, network B's retries and availability queries all load again.
  Request(false, [] {});
  // The answer is ignored; the query is made for the load it sets off.
  Controller().isRewardedVideoAvailable(Placeholders::Revive);
  RunSeconds(10);
  EXPECT_EQ(NetworkActions("destroy", kUnitA), 0);
  EXPECT_EQ(NetworkActions("load", kUnitA), 0);
  EXPECT_TRUE(Controller().isRewardedVideoAvailable(Placeholders::Reward));
}

TEST_F(RewardedVideos, ANetworkAVideoThatFailsToShowEndsTheAppOpenPauseAndLoadsAnother) {
  // The list is used up show by show: the first show fails to start and the second succeeds, which
  // lets the same test see the recovery.
  Start({{"adNetworkA", {{"rewarded", {{"showFailure", {true, false}}}}}}});
  LoadAll();
  int paid = 0;
  Request(true, [&] { ++paid; });
  EXPECT_TRUE(Controller().isOpenAdsPaused());
  ASSERT_TRUE(RunUntil([&] { return NetworkActions("failedToShow", kUnitA) == 1; }, 2));
  RunSeconds(16);  // the end of the app-open pause may be a timed one
  EXPECT_FALSE(Controller().isOpenAdsPaused());
  // Records are not cleared in this test, so the two loads are LoadAll's and the one that follows
  // the failed show.
  EXPECT_EQ(NetworkActions("load", kUnitA), 2);
  EXPECT_EQ(RV().PendingShows(), 0u) << "the failed show can earn nothing";
  Request(true, [&] { ++paid; });
  ASSERT_TRUE(UntilOnScreen());
  Sim().WatchAdToEnd();
  Settle();
  EXPECT_EQ(paid, 1);
}

TEST_F(RewardedVideos, OfflineWithTheCheckOffProceedsAndFailsAsNotAvailable) {
  Start({{"adNetworkA", {{"rewarded", {{"fill", "never"}}}}}});
  LoadAll();
  // The network is cut only after LoadAll. With no video filled either, the request must still go
  // through to the usual "not available" ending, callback and toast included.
  RT().Device().networkReachable = false;
  bool failed = false;
  Request(
      true, [] {}, [&] { failed = true; });
  EXPECT_TRUE(failed);
  EXPECT_EQ(Toast(), std::optional<std::string>("Rewarded Videos are Not Available. Check your internet connection."));
}

}  // namespace
}  // namespace packagetest
