// The analytics facade's events: generic, level, power-up and ad events, their gates and their parameters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/telemetra_manager.h"
#include "mediation/package_fixture.h"

namespace packagetest {
namespace {

using nlohmann::json;
using quantora::Placeholders;
using quantora::TelemetraManager;
using AdFormats = TelemetraManager::AdFormats;
using AdStatus = TelemetraManager::AdStatus;

class TelemetraEvents : public PackageTest {
 protected:
  // Launched, the primary service ready and the second one initialised.
  TelemetraManager& Ready(PackageOptions o = {}) {
    Launch(std::move(o));
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this function
    // must return a reference.
    EXPECT_TRUE(RunUntil([] { return TelemetraManager::Instance().isTelemetraOkToUse(); }, 10));
    RunSeconds(4);  // the second service's first refresh retries after 3 s
    // Dropping what the launch sent makes index 0 in Params() the test's own first event.
    ClearRecords();
    return TelemetraManager::Instance();
  }
  // The parameters are an array of name and value pairs, so comparisons also check their order.
  // With too few events the result is JSON null, which is unequal to the expected arrays; tests
  // that index into the result first make sure that the event exists.
  json Params(const std::string& service, const std::string& name, std::size_t index = 0) {
    auto events = Event(service, name);
    if (events.size() <= index) return nullptr;
    return json::parse(events[index]["params"].dump());
  }
};

TEST_F(TelemetraEvents, BeforeReadinessThePrimaryServiceGetsNothingAndTheSecondStillDoes) {
  PackageOptions o;
  // A latency of 100 against one second of running keeps the primary service unready, which is the
  // state under test.
  o.services = {{"analytics", {{"latency", {{"dependencies", 100}}}}}};
  Launch(o);
  RunSeconds(1);
  TelemetraManager::Instance().logEvent("Pause_Screen");
  EXPECT_TRUE(Event("primary", "Pause_Screen").empty());
  EXPECT_EQ(Event("second", "Pause_Screen").size(), 1u);
  EXPECT_EQ(LogLinesContaining("Quantora: Telemetra is not Ready to use for Analytics."), 1);
}

TEST_F(TelemetraEvents, GenericEventsCarryTheirOneParameterOnlyWhenItHasAValue) {
  TelemetraManager& t = Ready();
  t.logEventWithStringValueParameter("WithText", "Version", "4.3");
  // An empty value drops the parameter but not the event, which arrives with an empty list.
  t.logEventWithStringValueParameter("EmptyText", "Version", "");
  t.logEventWithIntValueParameter("WithInt", "Seconds", 12);
  EXPECT_EQ(Params("primary", "WithText"), json::parse(R"([["Version","4.3"]])"));
  EXPECT_EQ(Params("primary", "EmptyText"), json::array());
  EXPECT_EQ(Params("primary", "WithInt"), json::parse(R"([["Seconds",12]])"));
  EXPECT_EQ(Params("second", "WithInt"), json::parse(R"([["Seconds","12"]])")) << "the second service gets text";
}

TEST_F(TelemetraEvents, AdEventsBeforeAnyLevelCarryLevelMinusOneAndDefault) {
  TelemetraManager& t = Ready();
  t.logNetworkAData(AdStatus::AdClick, AdFormats::Interestitial, Placeholders::Menu);
  // No paid value is passed, so the currency and the amount are sent as N.A, and their pairs keep
  // their places in the list.
  EXPECT_EQ(Params("primary", "AdClick"), json::parse(R"([["Placeholder","Menu"],["LevelNo",-1],["AdSource","N.A"],
      ["AdPlatform","NetworkA"],["AdUnitName","N.A"],["Currency","N.A"],["value","N.A"],["LevelType","Default"],
      ["AdFormat","Interestitial"]])"));
}

TEST_F(TelemetraEvents, LevelProgressionSetsTheContextOfLaterAdEvents) {
  TelemetraManager& t = Ready();
  t.logLevelProgression(TelemetraManager::LevelStatus::LevelFailed, TelemetraManager::LevelType::Mode2, 4,
                        TelemetraManager::LevelFailReason::Collided);
  EXPECT_EQ(Params("primary", "LevelFailed"),
            json::parse(R"([["LevelType","Mode2"],["LevelNo",4],["LevelFailReason","Collided"]])"));
  EXPECT_EQ(LogLinesContaining("Quantora: ProgressionEvent::LevelFailed:Mode2:4: Collided"), 1);
  // The amount comes in millionths: 12345 becomes 0.012345. It passes through a float before it is
  // sent as a double, so the expected number takes the same two casts and can be compared exactly.
  t.logNetworkAData(AdStatus::AdPaid, AdFormats::RewardedVideo, Placeholders::Reward,
                    engine::services::AdValueA{12345, "EUR"});
  const json paid = Params("primary", "AdPaid");
  ASSERT_TRUE(paid.is_array());
  // Level 4 and Mode2 were not passed with the ad; they come from the level event above.
  EXPECT_EQ(paid[1], json::parse(R"(["LevelNo",4])"));
  EXPECT_EQ(paid[5], json::parse(R"(["Currency","EUR"])"));
  EXPECT_EQ(paid[6][1].get<double>(), static_cast<double>(static_cast<float>(0.012345)));
  EXPECT_EQ(paid[7], json::parse(R"(["LevelType","Mode2"])"));
  const json second = Params("second", "AdPaid");
  ASSERT_TRUE(second.is_array());
  EXPECT_EQ(second[6][0], "Revenue") << "the second service names the amount Revenue";
}

TEST_F(TelemetraEvents, NetworkBEventsFillTheRecordFieldsOnlyForClicksAndPayments) {
  TelemetraManager& t = Ready();
  const engine::services::AdInfoB info{"SimNet", "unit-b", "INTER", 0.02};
  // Shop is passed here but N.A is sent: a request leaves placeholder, source, unit and amount
  // unfilled. The currency is USD even so.
  t.logNetworkBData(AdStatus::AdRequest, AdFormats::Interestitial, Placeholders::Shop);
  t.logNetworkBData(AdStatus::AdClick, AdFormats::Interestitial, Placeholders::Shop, info);
  t.logNetworkBData(AdStatus::AdPaid, AdFormats::Interestitial, Placeholders::Shop);  // a paid event without record
  EXPECT_EQ(Params("primary", "AdRequest"), json::parse(R"([["Placeholder","N.A"],["LevelNo",-1],["AdSource","N.A"],
      ["AdPlatform","NetworkB"],["AdUnitName","N.A"],["Currency","USD"],["value","N.A"],["LevelType","Default"],
      ["AdFormat","Interestitial"]])"));
  EXPECT_EQ(Params("primary", "AdClick"), json::parse(R"([["Placeholder","Shop"],["LevelNo",-1],["AdSource","SimNet"],
      ["AdPlatform","NetworkB"],["AdUnitName","unit-b"],["Currency","USD"],["value",0.02],["LevelType","Default"],
      ["AdFormat","Interestitial"]])"));
  // A payment without a record is dropped whole, with one log line, instead of being sent with N.A
  // in its fields.
  EXPECT_TRUE(Event("primary", "AdPaid").empty());
  EXPECT_EQ(LogLinesContaining("Critical Issue Found, NetworkB Data is Null"), 1);
}

TEST_F(TelemetraEvents, FiltersDropNetworkBEventsButNeverTheirRevenue) {
  TelemetraManager& t = Ready();
  // The two switches stop different events: the first the request, the second network B's banner
  // payment. Revenue is added whether or not the event is sent: 0.5 from network B and 250000
  // millionths, or 0.25, from network A give 0.75.
  t.logAdRequests = false;
  t.logBannerAdData = false;
  t.logNetworkBData(AdStatus::AdRequest, AdFormats::RewardedVideo, Placeholders::Reward);
  t.logNetworkBData(AdStatus::AdPaid, AdFormats::Banner, Placeholders::Menu,
                    engine::services::AdInfoB{"SimNet", "unit-b", "BANNER", 0.5});
  t.logNetworkAData(AdStatus::AdPaid, AdFormats::Banner, Placeholders::Menu, engine::services::AdValueA{250000, "USD"});
  Frames(2);
  EXPECT_TRUE(Event("primary", "AdRequest").empty());
  ASSERT_EQ(Event("primary", "AdPaid").size(), 1u) << "network A banners have no filter";
  // A unit of N.A shows that the one payment sent is network A's; network B's would carry unit-b.
  EXPECT_EQ(Params("primary", "AdPaid")[4], json::parse(R"(["AdUnitName","N.A"])"));
  EXPECT_NEAR(Controller().userLevelLTV, 0.75, 1e-6) << "filtered revenue still counts towards the lifetime value";
}

TEST_F(TelemetraEvents, CustomLogsOffSkipStructuredEventsButNotGenericOnes) {
  TelemetraManager& t = Ready();
  Controller().enableTelemetraLogs = false;
  // The primary service skips this event, yet it still sets the level context: the power-up event
  // below reaches the second service with level 1 and Classic.
  t.logLevelProgression(TelemetraManager::LevelStatus::LevelStart, TelemetraManager::LevelType::Classic, 1);
  t.logPowerUpUsage(TelemetraManager::PowerUpNames::PowerUp3, "Nitro");
  t.logNetworkAData(AdStatus::AdClick, AdFormats::Interestitial, Placeholders::Menu);
  t.logEvent("Pause_Screen");
  EXPECT_TRUE(Event("primary", "LevelStart").empty());
  EXPECT_TRUE(Event("primary", "PowerUpUsed").empty());
  EXPECT_TRUE(Event("primary", "AdClick").empty());
  EXPECT_EQ(Event("primary", "Pause_Screen").size(), 1u);
  EXPECT_EQ(Params("second", "LevelStart"), json::parse(R"([["LevelNo","1"],["LevelType","Classic"]])"));
  EXPECT_EQ(Params("second", "PowerUpUsed"), json::parse(R"([["StandardPowerUpName","PowerUp3"],["LevelNo","1"],
      ["LevelType","Classic"],["GamePowerUpName","Nitro"]])"));
}

TEST_F(TelemetraEvents, TheSecondServiceCountsPaidAdsPerLevel) {
  TelemetraManager& t = Ready();
  using LS = TelemetraManager::LevelStatus;
  t.logLevelProgression(LS::LevelStart, TelemetraManager::LevelType::Classic, 2);
  const engine::services::AdValueA value{1000, "USD"};
  t.logNetworkAData(AdStatus::AdPaid, AdFormats::Interestitial, Placeholders::GamePlay, value);
  t.logNetworkAData(AdStatus::AdPaid, AdFormats::RewardedVideo, Placeholders::Reward, value);
  // A rewarded interstitial counts as a rewarded video for the level, so this one and the video
  // before it make RVWatched 2, while InterWatched stays 1.
  t.logNetworkAData(AdStatus::AdPaid, AdFormats::RewardedInterestitial, Placeholders::Reward, value);
  RunSeconds(2);
  t.logLevelProgression(LS::LevelComplete, TelemetraManager::LevelType::Classic, 2);
  const json complete = Params("second", "LevelComplete");
  ASSERT_TRUE(complete.is_array());
  ASSERT_EQ(complete.size(), 5u);
  EXPECT_EQ(complete[2][0], "TimeTaken");
  // The second service gets text, so the time is converted back to a number; 0.05 allows for whole
  // frames in the 2 s run.
  EXPECT_NEAR(std::stod(complete[2][1].get<std::string>()), 2.0, 0.05);
  EXPECT_EQ(complete[3], json::parse(R"(["InterWatched","1"])"));
  EXPECT_EQ(complete[4], json::parse(R"(["RVWatched","2"])"));
  std::vector<std::string> tracked;
  for (const auto& r : Event("second", "adTracked")) tracked.push_back(r["params"][0][1]);
  EXPECT_THAT(tracked, ::testing::ElementsAre("interstitial", "reward")) << "rewarded interstitials are not tracked";
}

TEST_F(TelemetraEvents, ExtraAttributionEventsFollowTheRemoteSwitch) {
  TelemetraManager& t = Ready();
  t.logLevelProgression(TelemetraManager::LevelStatus::LevelComplete, TelemetraManager::LevelType::Classic, 3);
  EXPECT_TRUE(Event("attribution", "levelAchieved").empty());
  Controller().LogTrailmarkExtraEvents = true;
  t.logLevelProgression(TelemetraManager::LevelStatus::LevelComplete, TelemetraManager::LevelType::Classic, 4);
  // Params() takes the first event, so a 4 here also shows that level 3 was not sent late.
  EXPECT_EQ(Params("attribution", "levelAchieved"), json::parse(R"([["level","4"]])"));
}

TEST_F(TelemetraEvents, EnumerationNamesAreSentAsSpelled) {
  // The odd spelling is part of what the services receive, so correcting it in the name table
  // would change the data sent.
  EXPECT_STREQ(TelemetraManager::Name(AdFormats::RewardedInterestitial), "RewardedInterestitial");
  EXPECT_STREQ(TelemetraManager::Name(AdStatus::AdFailedToShow), "AdFailedToShow");
  EXPECT_STREQ(TelemetraManager::Name(TelemetraManager::LevelType::MetaGame), "MetaGame");
  EXPECT_STREQ(TelemetraManager::Name(TelemetraManager::PowerUpNames::PowerUp10), "PowerUp10");
  EXPECT_STREQ(TelemetraManager::Name(static_cast<AdFormats>(42)), "Banner") << "out of range names the first";
}

}  // namespace
}  // namespace packagetest
