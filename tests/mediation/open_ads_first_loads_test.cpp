/*
 * Checks which full-screen ad loads begin once the ad networks are up, for different spreads of
 * the formats over networks A and B. The parameterised test swaps the entries of the shared
 * FirstLoads object for recorders, lets the start-up run to the menu, and compares what was
 * recorded with the case. The swap has to happen between Start and ReachMenu, because the loads
 * run on the way to the menu. A final test leaves the real managers in place and counts the loads
 * that reach the simulated networks.
 */
#include "ad_formats_fixture.h"
#include "mediation/networks/first_loads.h"

namespace adformatstest {
namespace {

// Network codes as the configuration document uses them; the suite's rows are written in these
// codes.
constexpr int kA = 2;
constexpr int kB = 1;

struct FirstLoadCase {
  const char* name;
  Networks networks;
  std::vector<std::string> loads;  // in the order they ran
  // Network B's rewarded load has no recorder of its own below, so it is counted from the
  // simulated network's records.
  int networkBRewardedLoads;
};

class FirstLoadsAfterInit : public AdFormatsTest, public ::testing::WithParamInterface<FirstLoadCase> {};

// With open ads on A and the formats on B, only loadNetworkBAd is expected: serving open ads alone
// starts none of network A's full-screen loads.
TEST_P(FirstLoadsAfterInit, StartEachFormatThatItsNetworkServes) {
  const FirstLoadCase c = GetParam();
  Setup s;
  s.document = OnNetworks(c.networks);
  s.builtIn = true;
  Start(s);
  std::vector<std::string> ran;
  quantora::FirstLoads& loads = quantora::FirstLoads::Of(RT());
  loads.loadNetworkAInterAd = [&ran] { ran.push_back("loadNetworkAInterAd"); };
  loads.loadNetworkBAd = [&ran] { ran.push_back("loadNetworkBAd"); };
  loads.loadNetworkARewardedAds = [&ran] { ran.push_back("loadNetworkARewardedAds"); };
  loads.enabelRVInterAds = [&ran] { ran.push_back("enabelRVInterAds"); };
  loads.loadNetworkARVInter = [&ran] { ran.push_back("loadNetworkARVInter"); };
  ASSERT_TRUE(ReachMenu());

  // Sorted copies are compared because the two networks may come up in either order. Duplicates
  // survive sorting, so a load that ran twice still fails the test.
  std::vector<std::string> sorted = ran, expected = c.loads;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(AdCount("B", "rewarded:load"), c.networkBRewardedLoads);
  // Each network's own loads keep their order: the interstitial, then the rewarded interstitial, then the video.
  auto before = [&ran](const std::string& a, const std::string& b) {
    // Holds trivially when either load did not run, so the cases that skip network A's formats
    // pass the order checks too.
    auto ia = std::find(ran.begin(), ran.end(), a), ib = std::find(ran.begin(), ran.end(), b);
    return ia == ran.end() || ib == ran.end() || ia < ib;
  };
  EXPECT_TRUE(before("loadNetworkAInterAd", "enabelRVInterAds"));
  EXPECT_TRUE(before("enabelRVInterAds", "loadNetworkARVInter"));
  EXPECT_TRUE(before("loadNetworkARVInter", "loadNetworkARewardedAds"));
}

// Networks: inter, rv, banner, medRect, openAd, rvInter. A banner on the other network brings that one up too.
INSTANTIATE_TEST_SUITE_P(
    Controllers, FirstLoadsAfterInit,
    ::testing::Values(
        FirstLoadCase{"OpenAdsOnAFormatsOnA",
                      {kA, kA, kB, kA, kA, kA},
                      {"loadNetworkAInterAd", "enabelRVInterAds", "loadNetworkARVInter", "loadNetworkARewardedAds",
                       "loadNetworkBAd"},
                      0},
        FirstLoadCase{"OpenAdsOnAFormatsOnB", {kB, kB, kB, kB, kA, kB}, {"loadNetworkBAd"}, 1},
        FirstLoadCase{"OpenAdsOnBFormatsOnB", {kB, kB, kA, kB, kB, kB}, {"loadNetworkBAd", "loadNetworkAInterAd"}, 1},
        FirstLoadCase{"OpenAdsOnBFormatsOnA",
                      {kA, kA, kA, kA, kB, kA},
                      {"loadNetworkAInterAd", "enabelRVInterAds", "loadNetworkARVInter", "loadNetworkARewardedAds"},
                      0}),
    [](const auto& info) { return std::string(info.param.name); });

// The same start-up with the real full-screen managers behind the entries: each network is asked for the loads.
TEST_F(AdFormatsTest, TheFullScreenManagersTakeTheirFirstLoadsWhenTheNetworksAreUp) {
  Setup s;
  s.document = OnNetworks({kA, kA, kB, kA, kA, kA});
  s.builtIn = true;
  Start(s);
  ASSERT_TRUE(ReachMenu());
  // At least one and not exactly one, since the test is about the first load being asked for and
  // not about later ones.
  EXPECT_GE(AdCount("A", "interstitial:load"), 1);
  EXPECT_GE(AdCount("A", "rewarded:load"), 1);
  EXPECT_GE(AdCount("A", "rewardedInterstitial:load"), 1);
  EXPECT_GE(AdCount("B", "interstitial:load"), 1) << "network B's interstitial units load whatever the formats say";
}

}  // namespace
}  // namespace adformatstest
