// Interstitials: pacing by session and by time, the double-ad path, network B's retries, refusals in the trace, and
// a network A ad that fails to show.
#include <gtest/gtest.h>

#include "fullscreen_fixture.h"

namespace packagetest {
namespace {

using quantora::Placeholders;

constexpr const char* kUnitA = "test-a-interstitial";
constexpr const char* kUnitB = "test-b-interstitial";
constexpr const char* kUnitB2 = "test-b-interstitial-double";

class Interstitials : public FullScreenTest {
 protected:
  // Loads every unit the document uses and waits for the results.
  void LoadAll() {
    // Network B's call covers its second unit too when the document uses it, so this one helper
    // also serves the double-ad tests.
    Inter().loadNetworkAInterAd();
    Inter().loadNetworkBAd();
    Frames(3);
  }
  // Asks the controller and not the manager, so the consent, session and time rules all apply.
  bool Show(Placeholders p, std::function<void()> closed = {}) {
    return Controller().ShowInterestitial(p, std::move(closed));
  }
  // Shows at `p`, waits for it on screen and closes it.
  void ShowAndClose(Placeholders p) {
    // A failed assertion ends only this helper and not the calling test, which then goes on with
    // the ad in an unknown state.
    ASSERT_TRUE(Show(p));
    ASSERT_TRUE(UntilOnScreen());
    Sim().CloseAd();
    ASSERT_TRUE(UntilOnScreen(false));
    Frames(2);
  }
  // Gives an empty text when nothing was refused, so a comparison with a reason fails cleanly
  // instead of reading an empty list.
  std::string LastReason() {
    auto d = Decisions();
    return d.empty() ? std::string() : d.back().value("reason", "");
  }
};

TEST_F(Interstitials, ASessionBelowTheRecordsFirstSessionIsRefusedAndKeepsNoCallback) {
  Start();
  LoadAll();
  bool called = false;
  EXPECT_FALSE(Show(Placeholders::Menu, [&] { called = true; }));  // "Menu" starts from session 2
  EXPECT_EQ(LogLinesContaining("Quantora: Inters Cannot be Shown Due to Session Number. 2/1"), 1);
  EXPECT_EQ(LastReason(), "session");
  // Unlike a refusal for time, a refusal for the session must not leave the callback stored.
  EXPECT_FALSE(static_cast<bool>(Inter().InterAdClosedCallBack));
  // This ad closes without a callback of its own, so it would run the refused one if that had been
  // kept.
  ShowAndClose(Placeholders::Selection);
  EXPECT_FALSE(called);
}

TEST_F(Interstitials, TwoRequestsTenSecondsApartShowOnlyTheFirst) {
  Start();
  LoadAll();
  ShowAndClose(Placeholders::Selection);
  ClearRecords();
  // The close set the last-ad time: 10 s later is too soon, 31 s later is not.
  RunSeconds(10);
  EXPECT_FALSE(Show(Placeholders::Selection));
  EXPECT_EQ(LastReason(), "interval");
  EXPECT_EQ(LogLinesContaining("Quantora: Cannot Show Ads because of time."), 1);
  RunSeconds(21);
  EXPECT_TRUE(Show(Placeholders::Selection));
}

TEST_F(Interstitials, ExactlyTheIntervalAfterTheLastAdIsStillTooSoon) {
  Start();
  LoadAll();
  // Sets the last-ad time by hand to fix the start of the interval to the exact frame.
  Controller().lastAdShownTime = Services().UtcClock().UtcNow();
  // A frame lasts 1/64 s, which adds up without rounding, so 1920 frames land on exactly 30 s. The
  // ad must be more than 30 s old, so the request passes only one frame later.
  RunSeconds(30);
  EXPECT_FALSE(Show(Placeholders::Selection));
  EXPECT_EQ(LastReason(), "interval");
  Frames(1);
  EXPECT_TRUE(Show(Placeholders::Selection));
}

// The last-ad time is shared by the formats: closing the video starts the interval that the
// interstitial is then measured against.
TEST_F(Interstitials, ARewardedVideoClosedFiveSecondsAgoBlocksAnInterstitial) {
  Start();
  LoadAll();
  RV().loadRewardedVideoAds();
  Frames(3);
  Controller().showRewardedVideoAds(Placeholders::Reward, [] {});
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  ASSERT_TRUE(UntilOnScreen(false));
  RunSeconds(5);
  EXPECT_FALSE(Show(Placeholders::Selection));
  EXPECT_EQ(LastReason(), "interval");
}

TEST_F(Interstitials, RefusalsNameTheirRuleAndShownRequestsNone) {
  // Network B never fills while network A does, so the LevelFailed request passes its other checks
  // and fails only for want of an ad.
  Start({{"adNetworkB", {{"interstitial", {{"fill", "never"}}}}}});
  LoadAll();
  struct Case {
    Placeholders placement;
    const char* reason;
    const char* network;
    const char* unit;
  };
  const Case cases[] = {
      {Placeholders::LevelComplete, "disabled", "A", kUnitA},
      {Placeholders::Menu, "session", "A", kUnitA},
      {Placeholders::LevelFailed, "not loaded", "B", kUnitB},
  };
  // The three refusals follow each other directly and none starts the interval, otherwise the show
  // after the loop would be refused for time.
  for (const Case& c : cases) {
    ClearRecords();
    EXPECT_FALSE(Show(c.placement)) << quantora::PlaceholderName(c.placement);
    auto d = Decisions();
    ASSERT_EQ(d.size(), 1u) << quantora::PlaceholderName(c.placement);
    EXPECT_EQ(d[0]["format"], "interstitial");
    EXPECT_EQ(d[0]["action"], "refused");
    EXPECT_EQ(d[0]["reason"], c.reason);
    EXPECT_EQ(d[0]["network"], c.network);
    EXPECT_EQ(d[0]["unit"], c.unit);
  }
  // A network A placement with its ad loaded is shown: no refusal, one show call.
  ClearRecords();
  EXPECT_TRUE(Show(Placeholders::GamePlay));
  EXPECT_TRUE(Decisions().empty());
  EXPECT_EQ(NetworkActions("show", kUnitA), 1);
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  ASSERT_TRUE(UntilOnScreen(false));
  Frames(2);
  ClearRecords();
  // The ad closed a few frames ago, so the same request now falls inside the interval although its
  // session and its placement are fine.
  EXPECT_FALSE(Show(Placeholders::GamePlay));
  EXPECT_EQ(LastReason(), "interval");
}

// Only the interstitials are loaded, yet the two rewarded requests are refused for consent as
// well, so that rule comes before any look at whether an ad is loaded.
TEST_F(Interstitials, AUserWhoDeclinedConsentGetsNoFullScreenRequestThrough) {
  Start();
  LoadAll();
  Controller().consentDeclined = true;
  ClearRecords();
  EXPECT_FALSE(Show(Placeholders::Selection));
  // Counts both callbacks of both rewarded requests; a refusal for consent may run neither the
  // reward nor the other one.
  int calls = 0;
  Controller().showRewardedVideoAds(
      Placeholders::Reward, [&] { ++calls; }, [&] { ++calls; });
  Controller().showRVInter(
      Placeholders::Revive, [&] { ++calls; }, [&] { ++calls; });
  RunSeconds(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(NetworkActions("show"), 0);
  auto d = Decisions();
  ASSERT_EQ(d.size(), 3u);
  for (const auto& r : d) EXPECT_EQ(r["reason"], "consent");
}

TEST_F(Interstitials, AnUnreadyUnitIsReportedAsAFailedShowAndReloaded) {
  // The first load finds no ad and the second one does.
  Start({{"adNetworkB", {{"interstitial", {{"fill", {false, true}}}}}}});
  Inter().loadNetworkBAd();
  Frames(3);
  // Drops the record of that first load, so the single load counted below is the one that the
  // failed show asked for.
  ClearRecords();
  EXPECT_FALSE(Show(Placeholders::Selection));
  EXPECT_EQ(LogLinesContaining("Quantora: NetworkB Inter Ad Failed to Show."), 1);
  EXPECT_EQ(NetworkActions("load", kUnitB), 1);
  Frames(3);
  EXPECT_TRUE(Show(Placeholders::Selection));
}

TEST_F(Interstitials, DoubleAdsShowTheSecondUnitAtTheFirstOnesCloseWithoutTheTimeCheck) {
  // Double ads are set for one placement in the document, and the reader's overall flag must
  // follow when the document is read.
  Start({}, [](nlohmann::json& d) { d["Selection"]["Inter"]["DoubleAds"] = true; });
  ASSERT_TRUE(quantora::PlaceholderReader::Instance().DoubleAdsEnabled);
  LoadAll();
  // The second unit has to be ready before the first one closes, because the close shows it
  // directly and does not wait for a load.
  ASSERT_TRUE(Services().NetworkB().IsReady(engine::services::AdFormatB::Interstitial, kUnitB2));
  ASSERT_TRUE(Show(Placeholders::Selection));
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), kUnitB);
  Sim().CloseAd();
  // The close shows the second unit at once, well inside the interval.
  ASSERT_TRUE(RunUntil([&] { return UnitOnScreen() == kUnitB2; }, 2));
  EXPECT_EQ(LogLinesContaining("Quantora: Showing Double Ads. For Selection"), 1);
  EXPECT_EQ(LogLinesContaining("Quantora: Showing D Ad or Showing MID 3"), 1);
  ClearRecords();
  Sim().CloseAd();
  ASSERT_TRUE(UntilOnScreen(false));
  Frames(2);
  // The second unit's close reloads whatever is missing: both network B units.
  EXPECT_EQ(NetworkActions("load", kUnitB), 1);
  EXPECT_EQ(NetworkActions("load", kUnitB2), 1);
  // A flag left up would make the next close look for yet another ad.
  EXPECT_FALSE(Inter().showDoubleAd);
}

TEST_F(Interstitials, NetworkCodeThreeShowsTheSecondUnitWithoutTheTimeCheckAndRefusesWhenItIsNotLoaded) {
  // The results are used in order: the first two fill one load of each unit, and the third leaves
  // the reload after the close without an ad.
  Start({{"adNetworkB", {{"interstitial", {{"fill", {true, true, false}}}}}}},
        [](nlohmann::json& d) { d["LevelFailed"]["Inter"]["Network"] = 3; });
  LoadAll();
  // A time check would refuse this request, so its success shows that network code 3 goes round
  // the interval.
  Controller().lastAdShownTime = Services().UtcClock().UtcNow();  // inside the interval
  ASSERT_TRUE(Show(Placeholders::LevelFailed));
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(UnitOnScreen(), kUnitB2);
  Sim().CloseAd();
  ASSERT_TRUE(UntilOnScreen(false));
  Frames(3);  // the reload of the second unit is not filled
  ClearRecords();
  EXPECT_FALSE(Show(Placeholders::LevelFailed));
  EXPECT_EQ(LogLinesContaining("Quantora: Double Ad is Not Loaded."), 1);
  EXPECT_EQ(LastReason(), "double ad not loaded");
  EXPECT_EQ(NetworkActions("load"), 0) << "that request reloads nothing";
}

// The wait is two to the power of the attempt, with the power held at 6: attempt 3 waits 8 s, and
// attempts 6, 7 and 8 wait 64 s each.
TEST_F(Interstitials, NetworkBLoadFailuresRetryAfterTwoFourEightUpToSixtyFourSeconds) {
  Start({{"adNetworkB", {{"interstitial", {{"fill", "never"}}}}}});
  Inter().loadNetworkBAd();
  // The game time of every load of the first unit; each failure comes one frame after its load.
  std::vector<double> loads;
  // The eight waits add up to 254 s, so 320 s of frames are enough, and the bound ends the loop if
  // the retries stop.
  for (int frame = 0; frame < 64 * 320 && loads.size() < 9; ++frame) {
    // The records are cleared on every frame, so each load is seen once, with the time of its
    // frame.
    if (NetworkActions("load", kUnitB) > 0) loads.push_back(RT().Time().time);
    ClearRecords();
    Frames(1);
  }
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  ASSERT_EQ(loads.size(), 9u);
  for (std::size_t i = 0; i < 8; ++i) {
    const double gap = loads[i + 1] - loads[i];
    EXPECT_GE(gap, expected[i]) << "retry " << i + 1;
    // Three frames of slack cover the failure's arrival and the rounding of the wait up to a whole
    // frame.
    EXPECT_LE(gap, expected[i] + 3.0 / 64) << "retry " << i + 1;
  }
  // The ninth load has also failed by now, in the last frame of the loop, which makes one more
  // than the eight gaps measured.
  EXPECT_EQ(Inter().retryAttempt, 9);
}

TEST_F(Interstitials, ACallbackStoredByARequestRefusedForTimeRunsWhenTheNextInterstitialCloses) {
  Start();
  LoadAll();
  Controller().lastAdShownTime = Services().UtcClock().UtcNow();
  int called = 0;
  // Refused for time, yet the callback stays stored for the next ad that closes.
  EXPECT_FALSE(Show(Placeholders::Selection, [&] { ++called; }));
  RunSeconds(31);
  // Passes an empty callback, which must not wipe out the stored one.
  ASSERT_TRUE(Show(Placeholders::Selection));
  ASSERT_TRUE(UntilOnScreen());
  EXPECT_EQ(called, 0);
  Sim().CloseAd();
  ASSERT_TRUE(UntilOnScreen(false));
  Frames(2);
  EXPECT_EQ(called, 1);
}

TEST_F(Interstitials, ANetworkAClosedCallbackRunsOnTheFrameAfterTheClose) {
  Start();
  LoadAll();
  int called = 0;
  ASSERT_TRUE(Show(Placeholders::GamePlay, [&] { ++called; }));
  ASSERT_TRUE(UntilOnScreen());
  Sim().CloseAd();
  // Stops at the flag or at the callback, whichever comes first, so a callback run straight from
  // the close event fails the next check.
  ASSERT_TRUE(RunUntil([&] { return Inter().interAdClosed || called > 0; }, 2));
  EXPECT_EQ(called, 0) << "handed over to the next frame";
  Frames(1);
  EXPECT_EQ(called, 1);
  // More frames show that the flag is taken down once handled and the callback does not run again.
  Frames(3);
  EXPECT_EQ(called, 1);
}

TEST_F(Interstitials, ANetworkAAdThatFailsToShowIsLetGoAndAnotherLoaded) {
  // The first show fails and the second succeeds.
  Start({{"adNetworkA", {{"interstitial", {{"showFailure", {true, false}}}}}}});
  LoadAll();
  ASSERT_EQ(NetworkActions("load", kUnitA), 1);
  // The request still returns true, because the failure is only reported by the network later.
  EXPECT_TRUE(Show(Placeholders::GamePlay));
  ASSERT_TRUE(RunUntil([&] { return NetworkActions("failedToShow", kUnitA) == 1; }, 2));
  Frames(3);
  EXPECT_EQ(NetworkActions("load", kUnitA), 2) << "the failed ad was reloaded";
  RunSeconds(16);  // the end of the app-open pause may be a timed one
  EXPECT_FALSE(Controller().isOpenAdsPaused());
  ClearRecords();
  // A failed show does not move the last-ad time: the next request is shown.
  EXPECT_TRUE(Show(Placeholders::GamePlay));
  EXPECT_TRUE(UntilOnScreen());
}

TEST_F(Interstitials, NetworkAEventsFromAnotherThreadAreHandedOver) {
  // The last argument leaves network A's events off the main thread, and the "other" setting makes
  // the fixture wait for the worker before each frame.
  Start({{"adNetworkA", {{"interstitial", {{"thread", "other"}}}}}}, {}, false);
  Inter().loadNetworkAInterAd();
  // Waits for the ad itself instead of a fixed number of frames, since the load's result has to
  // cross threads first.
  ASSERT_TRUE(RunUntil([&] { return Inter().NetworkAInterestitialAd != nullptr; }, 2));
  int called = 0;
  ASSERT_TRUE(Show(Placeholders::GamePlay, [&] { ++called; }));
  ASSERT_TRUE(UntilOnScreen());
  ASSERT_TRUE(RunUntil([&] { return Controller().AdShowingAtTheMoment; }, 2)) << "the paid event arrived";
  Sim().CloseAd();
  ASSERT_TRUE(RunUntil([&] { return called == 1; }, 2));
  // The close must take the flag down again, after the callback has been handed over and run.
  EXPECT_FALSE(Controller().AdShowingAtTheMoment);
}

}  // namespace
}  // namespace packagetest
