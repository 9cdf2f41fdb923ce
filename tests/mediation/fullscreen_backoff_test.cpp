// The reload back-off of the three full-screen formats: after each failure the next load waits 2, 4, 8, 16, 32 and
// then at most 64 seconds of game time, the counter never reset.
#include <gtest/gtest.h>

#include "fullscreen_fixture.h"

namespace packagetest {
namespace {

using quantora::Placeholders;

struct BackoffCase {
  const char* name;
  nlohmann::json services;  // the format's network never fills
  const char* unit;         // the unit whose loads are timed
  void (*start)(FullScreenTest&);
  // Called two frames after each load (its failure has come): what makes the format try again, if it does not by
  // itself.
  void (*afterFailure)(FullScreenTest&);
};

class Backoff : public FullScreenTest, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(Backoff, DoublesFromTwoSecondsAndStaysAtSixtyFour) {
  const BackoffCase& c = GetParam();
  Start(c.services);
  c.start(*this);
  // The game time of every load of the unit.
  std::vector<double> loads;
  int failureFrame = -1;
  for (int frame = 0; frame < 64 * 400 && loads.size() < 9; ++frame) {
    if (NetworkActions("load", c.unit) > 0) {
      loads.push_back(RT().Time().time);
      failureFrame = frame + 2;
    }
    if (frame == failureFrame && c.afterFailure) c.afterFailure(*this);
    ClearRecords();
    Frames(1);
  }
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  ASSERT_EQ(loads.size(), 9u);
  for (std::size_t i = 0; i < 8; ++i) {
    const double gap = loads[i + 1] - loads[i];
    EXPECT_GE(gap, expected[i]) << "retry " << i + 1;
    EXPECT_LE(gap, expected[i] + 4.0 / 64) << "retry " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFullScreenFormat, Backoff,
    ::testing::Values(BackoffCase{"Interstitial",
                                  {{"adNetworkB", {{"interstitial", {{"fill", "never"}}}}}},
                                  "test-b-interstitial",
                                  [](FullScreenTest&) {
                                    quantora::InterestitialsManager::Instance()->loadNetworkBAd();
                                  },
                                  nullptr},
                      BackoffCase{"RewardedVideo",
                                  {{"adNetworkB", {{"rewarded", {{"fill", "never"}}}}}},
                                  "test-b-rewarded",
                                  [](FullScreenTest&) {
                                    // The start-up's own first load of network B failed too: its retries are let go, so
                                    // that the loads timed here are one chain from its first failure.
                                    quantora::RVManager& m = *quantora::RVManager::Instance();
                                    m.CancelCall("loadRewardedVideoAds");
                                    m.retryAttempt = 0;
                                    m.loadRewardedVideoAds();
                                  },
                                  nullptr},
                      // A rewarded interstitial reloads after its next failed show (or close), not after a failed load.
                      BackoffCase{"RewardedInterstitial",
                                  {{"adNetworkA", {{"rewardedInterstitial", {{"fill", "never"}}}}}},
                                  "test-a-rewarded-interstitial",
                                  [](FullScreenTest&) {
                                    quantora::Quantora::Instance()->enabelRVInterAds();
                                    quantora::NetworkARVInter::Instance()->loadNetworkARVInter();
                                  },
                                  [](FullScreenTest&) {
                                    quantora::Quantora::Instance()->showRVInter(
                                        Placeholders::Revive, [] {}, [] {});
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace packagetest
