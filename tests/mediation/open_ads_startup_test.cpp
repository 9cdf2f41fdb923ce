/*
 * Follows the start-up from launch to menu and checks how the open ad on launch affects it. The
 * decision whether to wait for an ad is taken once, by whichever comes first of the analytics
 * fetch and a timer; later callers are turned away. If an ad is wanted, the menu waits for it to
 * load, fail or exceed a limit; otherwise the menu comes without it. The tests steer this through
 * the configuration document and the simulated latencies, then read the log, the network records
 * and the "SDKStartTime" event.
 */
#include "ad_formats_fixture.h"

namespace adformatstest {
namespace {

constexpr int kA = 2;
constexpr int kB = 1;
const char* NetworkLetter(int code) { return code == kA ? "A" : "B"; }
// Key of the network's section in the simulated services, needed to give just the open-ad network
// its latency or fill.
const char* AdNetworkMember(int code) { return code == kA ? "adNetworkA" : "adNetworkB"; }

class LaunchAdBySession : public AdFormatsTest, public ::testing::WithParamInterface<int> {};

TEST_P(LaunchAdBySession, FromTheSecondLaunchOnWhenTheRecordAsksForSessionTwo) {
  const int network = GetParam();
  Networks n;
  n.openAd = network;
  Setup s;
  s.document = OnNetworks(n);
  // Launch ads are on in both sessions; the required session number 2 is the one thing that holds
  // the first back.
  s.patch = {{"OpenAds", {{"OpenAd", {{"ShowOnLaunch", true}, {"LaunchOpenAdSessionNumber", 2}}}}}};
  Start(s);
  ASSERT_TRUE(ReachMenu());
  RunSeconds(1);
  EXPECT_EQ(Controller().SDKsessionNumber, 1);
  EXPECT_EQ(AdCount(NetworkLetter(network), "appOpen:show"), 0) << "no launch ad in the first session";
  EXPECT_EQ(LogLinesContaining("Not waiting for OpenAds, Directly Loading Menu."), 1);
  EXPECT_EQ(Event("primary", "SDKStartTime").size(), 1u);

  // The session number goes from 1 to 2 across the relaunch, which is enough to meet the threshold
  // with the same document.
  Relaunch();
  ASSERT_TRUE(ReachMenu());
  EXPECT_EQ(Controller().SDKsessionNumber, 2);
  RunSeconds(0.5);
  EXPECT_EQ(AdCount(NetworkLetter(network), "appOpen:show"), 1);
  EXPECT_TRUE(OpenAdOnScreen()) << "the launch ad is shown over the arriving menu";
  EXPECT_EQ(Event("primary", "SDKStartTime").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothNetworks, LaunchAdBySession, ::testing::Values(kA, kB),
                         [](const auto& info) { return std::string(NetworkLetter(info.param)); });

// Names the caller expected to take the decision and the one expected to be refused for coming
// second.
struct DecisionCase {
  const char* name;
  double fetchLatency;  // seconds
  const char* decidedBy;
  const char* refused;
};

class OnceOnlyDecision : public AdFormatsTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(OnceOnlyDecision, RunsForTheFirstCallerOnlyAndInitialisesEachNetworkOnce) {
  const DecisionCase c = GetParam();
  Setup s;
  s.services["analytics"]["latency"] = {{"fetch", c.fetchLatency}};
  Start(s);
  ASSERT_TRUE(ReachMenu());
  // Runs one second past the fetch, so the slower caller has arrived too and its refusal is in the
  // log.
  RunSeconds(c.fetchLatency + 1);
  // A third attempt, long after the decision, must be refused like the second.
  Controller().StartOpenAdLogic("Call from a test");

  EXPECT_EQ(LogLinesContaining("Cannot Call StartOpenAdLogic because of the check.: " + std::string(c.refused)), 1);
  EXPECT_EQ(LogLinesContaining("Cannot Call StartOpenAdLogic because of the check.: Call from a test"), 1);
  EXPECT_EQ(LogLinesContaining("Telemetra Not initialized timely, overriding Telemetra."),
            std::string(c.decidedBy) == "Call from Timer Logic" ? 1 : 0);
  EXPECT_EQ(LogLinesContaining("Not waiting for OpenAds, Directly Loading Menu."), 1);
  // With three callers in all, exactly one initialisation per network shows that the refused ones
  // did no work.
  EXPECT_EQ(AdCount("A", "sdk:init"), 1);
  EXPECT_EQ(AdCount("B", "sdk:init"), 1);
  EXPECT_EQ(Event("primary", "SDKStartTime").size(), 1u);
}

// An immediate fetch lets the default caller win; a fetch of 8 seconds is late enough for the
// timer to decide first.
INSTANTIATE_TEST_SUITE_P(Callers, OnceOnlyDecision,
                         ::testing::Values(DecisionCase{"PromptFetch", 0, "Call from Default", "Call from Timer Logic"},
                                           DecisionCase{"LateFetch", 8, "Call from Timer Logic", "Call from Default"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WaitCase {
  const char* name;
  nlohmann::json appOpen;  // the open-ad network's appOpen settings
  bool adShown;
  long long seconds;  // "SDKStartTime"
};

class SplashWait : public AdFormatsTest, public ::testing::WithParamInterface<std::tuple<WaitCase, int>> {};

// With a limit of 3 seconds, an ad that loads in 1 is shown and the event reports 1. One that
// needs 5 lets the menu in at 3 and is not shown. One that never fills reports 0, because a
// failure ends the wait at once.
TEST_P(SplashWait, LetsTheMenuInWhenTheLaunchAdComesFailsOrTakesLongerThanTheWait) {
  const auto& [c, network] = GetParam();
  Networks n;
  n.openAd = network;
  Setup s;
  s.document = OnNetworks(n);
  s.patch = {{"OpenAds", {{"OpenAd", {{"ShowOnLaunch", true}, {"LaunchOpenAdSessionNumber", 1}}}}},
             {"Configs", {{"Config", {{"SDKmaxWaitToShowOpenAd", 3}}}}}};
  s.services[AdNetworkMember(network)]["appOpen"] = c.appOpen;
  Start(s);
  ASSERT_TRUE(ReachMenu(10));
  // Long enough for the ad that takes 5 seconds to arrive after the menu came at 3, so showing it
  // late over the menu would be noticed.
  RunSeconds(4);

  EXPECT_EQ(AdCount(NetworkLetter(network), "appOpen:show"), c.adShown ? 1 : 0);
  const auto startTime = Event("primary", "SDKStartTime");
  ASSERT_EQ(startTime.size(), 1u);
  EXPECT_EQ(Param(startTime[0], "Seconds"), std::to_string(c.seconds));
  // The log line belongs to the expired wait alone; a loaded or failed ad ends the wait without
  // it.
  EXPECT_EQ(LogLinesContaining("Scene Switched after Waiting for Ad. 3S"), c.seconds == 3 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SplashWait,
    ::testing::Combine(::testing::Values(WaitCase{"LoadsInOneSecond", {{"latency", {{"load", 1}}}}, true, 1},
                                         WaitCase{"LoadsAfterTheWait", {{"latency", {{"load", 5}}}}, false, 3},
                                         WaitCase{"NeverFills", {{"fill", "never"}}, false, 0}),
                       ::testing::Values(kA, kB)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + NetworkLetter(std::get<1>(info.param));
    });

class WithoutLaunchAd : public AdFormatsTest, public ::testing::WithParamInterface<int> {};

// Without a launch ad the menu still comes at 5 seconds, yet the open ad is loaded in the
// background and kept unshown for a resume.
TEST_P(WithoutLaunchAd, TheMenuComesAfterFiveSecondsAndAnAdIsReadyForALaterResume) {
  const int network = GetParam();
  Networks n;
  n.openAd = network;
  Setup s;
  s.document = OnNetworks(n);
  Start(s);
  ASSERT_TRUE(ReachMenu(10));
  RunSeconds(1);

  const auto startTime = Event("primary", "SDKStartTime");
  ASSERT_EQ(startTime.size(), 1u);
  EXPECT_EQ(Param(startTime[0], "Seconds"), "5");
  EXPECT_EQ(LogLinesContaining("Failed to load the open ad."), 0);
  // The two Instance calls return different pointer types, so one branch is cast to the common
  // base to give the conditional a single type.
  quantora::OpenAdController* controller =
      network == kA ? static_cast<quantora::OpenAdController*>(quantora::NetworkAOpenAds::Instance())
                    : quantora::NetworkBOpenAds::Instance();
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->IsOpenAdAvailable());
  EXPECT_EQ(AdCount(NetworkLetter(network), "appOpen:show"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothNetworks, WithoutLaunchAd, ::testing::Values(kA, kB),
                         [](const auto& info) { return std::string(NetworkLetter(info.param)); });

class DoubleAdNetwork : public AdFormatsTest, public ::testing::WithParamInterface<bool> {};

// Network B has no format of its own here, so it must be brought up for the double-ad unit, and
// exactly once, whichever way the start-up goes.
TEST_P(DoubleAdNetwork, NetworkBIsInitialisedForTheDoubleAdUnitAlone) {
  const bool launchAd = GetParam();
  // Every format on network A; only the interstitial's double-ad unit lives on network B.
  Networks n{3, kA, kA, kA, kA, kA};
  Setup s;
  s.document = OnNetworks(n);
  // A session number of 1 makes the launch ad eligible in this first run, so the flag alone
  // selects between the waiting and the direct path.
  s.patch = {{"OpenAds", {{"OpenAd", {{"ShowOnLaunch", launchAd}, {"LaunchOpenAdSessionNumber", 1}}}}}};
  s.builtIn = true;
  Start(s);
  ASSERT_TRUE(ReachMenu());
  RunSeconds(0.5);
  EXPECT_EQ(AdCount("B", "sdk:init"), 1);
  EXPECT_EQ(LogLinesContaining("NetworkB Inited Calling LoadAds."), 1);
}

INSTANTIATE_TEST_SUITE_P(BothStartUpPaths, DoubleAdNetwork, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithLaunchAd" : "WithoutLaunchAd"); });

}  // namespace
}  // namespace adformatstest
