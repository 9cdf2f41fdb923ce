// Full-screen requests the package refuses itself: before initialisation (the app goes on) and while another
// full-screen ad is on screen (the network never sees the request). A rewarded caller hears of each refusal.
#include <gtest/gtest.h>

#include "fullscreen_fixture.h"

namespace packagetest {
namespace {

using quantora::Placeholders;
using quantora::Quantora;

// Ask turns each value into one show call with a fixed placement: Interstitial asks for Selection,
// Rewarded for Reward, RewardedInterstitial for Revive. The placement checks in the pair test
// depend on that mapping.
enum class Request { Interstitial, Rewarded, RewardedInterstitial };

struct RequestCase {
  const char* name;
  Request request;
  const char* format;  // the trace's format name
};

const RequestCase kRequests[] = {{"Interstitial", Request::Interstitial, "interstitial"},
                                 {"Rewarded", Request::Rewarded, "rewarded"},
                                 {"RewardedInterstitial", Request::RewardedInterstitial, "rewardedInterstitial"}};

// A copy of what the caller had heard when Ask returned. shown is written for interstitials only,
// and the two counters for the rewarded formats only, so the fields a request does not use keep
// their defaults.
struct Outcome {
  bool shown = false;  // the interstitial operation's result
  int rewarded = 0;
  int failed = 0;
};

class FullScreenRefusals : public FullScreenTest {
 protected:
  // The callbacks share ownership of the outcome because they can run after Ask has returned: an
  // ad put on screen here is watched to its end much later in the test. A plain local captured by
  // reference would be gone by then.
  Outcome Ask(Request request) {
    auto outcome = std::make_shared<Outcome>();
    Quantora& q = Controller();
    auto reward = [outcome] { ++outcome->rewarded; };
    auto fail = [outcome] { ++outcome->failed; };
    switch (request) {
      case Request::Interstitial:
        outcome->shown = q.ShowInterestitial(Placeholders::Selection);
        break;
      case Request::Rewarded:
        q.showRewardedVideoAds(Placeholders::Reward, reward, fail);
        break;
      case Request::RewardedInterstitial:
        q.showRVInter(Placeholders::Revive, reward, fail);
        break;
    }
    // Gives callbacks that are handed to a later frame time to arrive before the outcome is
    // copied.
    Frames(3);
    return *outcome;
  }
  std::vector<nlohmann::ordered_json> Refusals(const std::string& reason) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& d : Decisions())
      if (d["action"] == "refused" && d["reason"] == reason) out.push_back(d);
    return out;
  }
  // Loads every full-screen format and waits until each is ready.
  void LoadAll() {
    Inter().loadInterestitials();
    RV().loadRewardedVideoAds();
    Controller().enabelRVInterAds();
    quantora::NetworkARVInter::Instance()->loadNetworkARVInter();
    // A fatal assertion in a helper leaves only the helper, so after a timeout the calling test
    // still runs on and its own checks fail as well.
    ASSERT_TRUE(RunUntil([&] {
      Quantora& q = Controller();
      return q.isInterestitialAvailable(Placeholders::Selection) && q.isRewardedVideoAvailable(Placeholders::Reward) &&
             q.isRewardedInterestitialAvailble();
    }));
  }
};

// Each case a fresh install (a later session would start with the launch app-open ad on screen).
class RefusedBeforeInitialisation : public FullScreenRefusals, public ::testing::WithParamInterface<RequestCase> {};

// Every format is loaded before the flags are cleared, so a missing ad cannot be what stops the
// request.
TEST_P(RefusedBeforeInitialisation, AndTheAppGoesOn) {
  const RequestCase& c = GetParam();
  Start();
  LoadAll();
  // Both flags are cleared, so the controller sees neither a finished initialisation nor one
  // already under way.
  Controller().AdsSDKInitialized = Controller().SDKInitCallSent = false;
  const Outcome outcome = Ask(c.request);
  EXPECT_FALSE(RT().QuitRequested());
  EXPECT_FALSE(outcome.shown);
  EXPECT_EQ(outcome.rewarded, 0);
  EXPECT_EQ(outcome.failed, c.request == Request::Interstitial ? 0 : 1) << "a rewarded caller is told, once";
  const auto refused = Refusals("not initialised");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["format"], c.format);
  EXPECT_EQ(LogLinesContaining("!!!!SDK is not Initialized. Make sure you have called init funtion.!!!"), 1);
  EXPECT_EQ(NetworkActions("show"), 0);
  EXPECT_FALSE(AdOnScreen());
}

INSTANTIATE_TEST_SUITE_P(EachFormat, RefusedBeforeInitialisation, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

// The first element of the pair is the ad put on screen, the second the request made over it.
// Three formats against three give nine cases, including a format over itself.
class RefusedOverAnotherAd : public FullScreenRefusals,
                             public ::testing::WithParamInterface<std::tuple<RequestCase, RequestCase>> {};

TEST_P(RefusedOverAnotherAd, NeverReachesANetworkAndItsCallerIsTold) {
  const auto& [onScreen, c] = GetParam();
  Start();
  LoadAll();
  const Outcome first = Ask(onScreen.request);
  ASSERT_TRUE(AdOnScreen());
  EXPECT_EQ(first.failed, 0);
  const std::string unit = UnitOnScreen();
  // Drops the first ad's own show from the records, so the single refusal and the zero shows
  // expected below belong to the second request alone.
  ClearRecords();
  const Outcome second = Ask(c.request);
  EXPECT_FALSE(second.shown);
  EXPECT_EQ(second.rewarded, 0);
  EXPECT_EQ(second.failed, c.request == Request::Interstitial ? 0 : 1);
  const auto refused = Refusals("on screen");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["format"], c.format);
  EXPECT_EQ(NetworkActions("show"), 0) << "no network was asked";
  EXPECT_EQ(UnitOnScreen(), unit) << "the first ad stays, alone";
  // The ad on screen keeps the placement its events are reported with.
  const Quantora& q = Controller();
  // A refused request must not write its placement. With Rewarded over Interstitial,
  // Placeholder_Inter stays Selection and Placeholder_RV stays Default, although the refused call
  // passed Reward.
  EXPECT_EQ(q.Placeholder_Inter,
            onScreen.request == Request::Interstitial ? Placeholders::Selection : Placeholders::Default);
  EXPECT_EQ(q.Placeholder_RV, onScreen.request == Request::Rewarded ? Placeholders::Reward : Placeholders::Default);
  EXPECT_EQ(q.Placeholder_RVInter,
            onScreen.request == Request::RewardedInterstitial ? Placeholders::Revive : Placeholders::Default);
  // Once the first ad has gone, the screen is free again.
  Sim().WatchAdToEnd();
  ASSERT_TRUE(UntilOnScreen(false));
  RunSeconds(31);  // past the interstitial interval
  // Waits until all three formats are available again, so the last request cannot fail merely for
  // want of an ad.
  LoadAll();
  ClearRecords();
  Ask(c.request);
  EXPECT_TRUE(AdOnScreen()) << "a request after the close is shown";
  EXPECT_TRUE(Refusals("on screen").empty());
}

INSTANTIATE_TEST_SUITE_P(EachPair, RefusedOverAnotherAd,
                         ::testing::Combine(::testing::ValuesIn(kRequests), ::testing::ValuesIn(kRequests)),
                         [](const auto& info) {
                           // The order is turned round for reading: the pair (Interstitial,
                           // Rewarded) is named RewardedOverInterstitial. Googletest needs these
                           // names to be unique and free of spaces and punctuation.
                           return std::string(std::get<1>(info.param).name) + "Over" + std::get<0>(info.param).name;
                         });

}  // namespace
}  // namespace packagetest
