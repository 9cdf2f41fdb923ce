/*
 * Runs the analytics, second analytics and attribution services that a hub builds from JSON
 * configuration, and checks their answers, their values and what they trace. Time moves by frames
 * of 0.125 s, and a request is answered in a later frame, so the tests alternate calls with Frames
 * and collect the answers in a Calls object. Where the configuration puts callbacks on another
 * thread, a frame hands them over without waiting for them to run, so those tests also use
 * WaitFor. AnalyticsTest adds the start-up sequence, which the parameterised outcomes repeat with
 * one setting changed at a time. Events are read back through Records.
 */
#include <filesystem>
#include <fstream>

#include "platform/services/analytics_services.h"
#include "platform/services/sim_analytics.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

class AnalyticsTest : public ServicesTest {
 protected:
  // Runs the start-up the package runs: dependencies, defaults, fetch, activation; returns what each answered.
  std::vector<std::string> StartUp(AnalyticsService& analytics) {
    Calls calls;
    analytics.CheckAndFixDependencies([&](DependencyStatus s) { calls.Note(StatusName(s)); });
    Frames(1);
    // The spelled-out std::string and std::int64_t fix the type of each default, so that "Timer"
    // can be read as a long and "On" as a bool.
    analytics.SetDefaults({{"AdsConfig", std::string("built-in")}, {"Timer", std::int64_t{30}}, {"On", true}},
                          [&] { calls.Note("defaults"); });
    Frames(1);
    values.push_back(analytics.GetValue("AdsConfig").AsString());
    analytics.Fetch(12 * 3600, [&](FetchStatus s) { calls.Note(s == FetchStatus::Success ? "fetched" : "failed"); });
    Frames(1);
    values.push_back(analytics.GetValue("AdsConfig").AsString());
    analytics.Activate([&](bool ok) { calls.Note(ok ? "activated" : "not activated"); });
    Frames(1);
    // Needed for the configuration with "thread" set to "other", where a callback may still be
    // running after its frame. The callbacks hold the local calls by reference, so the wait has to
    // come before the return.
    EXPECT_TRUE(WaitFor([&] { return calls.Size() == 4; }));
    return calls.Names();
  }
  // StartUp appends to it, so a second call in the same test would leave four entries instead of
  // two.
  std::vector<std::string> values;  // "AdsConfig" after the defaults, after the fetch
};

// Covers the places a value can come from: "AdsConfig" has a default and a remote value, "Extra" a
// remote value alone, "Timer" a default alone and "Missing" neither.
TEST_F(AnalyticsTest, RemoteValuesTakeEffectAtActivationOverTheDefaults) {
  AnalyticsService& analytics =
      Services({{"analytics", {{"remote", {{"AdsConfig", {{"Default", {{"Inter", true}}}}}, {"Extra", 7}}}}}})
          .Analytics();
  // Has to be read before StartUp, because afterwards the key has a default and the source would
  // no longer be Static.
  EXPECT_EQ(analytics.GetValue("AdsConfig").From(), RemoteValue::Source::Static);
  EXPECT_EQ(StartUp(analytics), (std::vector<std::string>{"Available", "defaults", "fetched", "activated"}));
  EXPECT_EQ(values, (std::vector<std::string>{"built-in", "built-in"})) << "fetched values wait for activation";
  // A remote value configured as a JSON object is served as its compact text, which the caller
  // parses for itself.
  EXPECT_EQ(analytics.GetValue("AdsConfig").AsString(), R"({"Default":{"Inter":true}})");
  EXPECT_EQ(analytics.GetValue("AdsConfig").From(), RemoteValue::Source::Remote);
  EXPECT_EQ(analytics.GetValue("Extra").AsLong(), 7);
  EXPECT_EQ(analytics.GetValue("Timer").AsLong(), 30);
  EXPECT_EQ(analytics.GetValue("Timer").From(), RemoteValue::Source::Default);
  EXPECT_TRUE(analytics.GetValue("On").AsBool());
  // A key with neither a default nor a remote value still gives a usable result, which reads as
  // empty, zero or false instead of failing.
  const RemoteValue missing = analytics.GetValue("Missing");
  EXPECT_EQ(missing.AsString(), "");
  EXPECT_EQ(missing.AsLong(), 0);
  EXPECT_FALSE(missing.AsBool());
  EXPECT_EQ(missing.AsDouble(), 0);
}

// One configured outcome of the start-up: the answers StartUp should return, in order, and the
// "AdsConfig" text that should be in force after it.
struct OutcomeCase {
  const char* name;
  // The "analytics" section without its "remote" part, which the test adds so that all cases share
  // the same remote text.
  json config;
  std::vector<std::string> answers;
  std::string adsConfigAfter;
};

class AnalyticsOutcomes : public AnalyticsTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AnalyticsOutcomes, EachStepAnswersAsConfiguredAndFailuresKeepTheDefaults) {
  // GetParam gives a const reference, so the section is copied before "remote" is added to it.
  json config = GetParam().config;
  config["remote"] = {{"AdsConfig", "remote text"}};
  AnalyticsService& analytics = Services({{"analytics", config}}).Analytics();
  EXPECT_EQ(StartUp(analytics), GetParam().answers);
  EXPECT_EQ(analytics.GetValue("AdsConfig").AsString(), GetParam().adsConfigAfter);
}

// A failing step does not stop the later ones. Missing dependencies are reported, yet fetch and
// activation go on and the remote text takes effect. After a failed fetch the activation still
// answers "activated", but there is nothing new to take, so "built-in" stays. A failed activation
// leaves the fetched text unused, with the same result.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AnalyticsOutcomes,
    ::testing::Values(
        OutcomeCase{"AllSucceed", json::object(), {"Available", "defaults", "fetched", "activated"}, "remote text"},
        OutcomeCase{"DependenciesMissing",
                    {{"dependencies", "unavailable"}},
                    {"Unavailable", "defaults", "fetched", "activated"},
                    "remote text"},
        OutcomeCase{"FetchFails", {{"fetch", "failure"}}, {"Available", "defaults", "failed", "activated"}, "built-in"},
        OutcomeCase{"ActivationFails",
                    {{"activate", "failure"}},
                    {"Available", "defaults", "fetched", "not activated"},
                    "built-in"},
        OutcomeCase{"AllOnTheOtherThread",
                    {{"thread", "other"}},
                    {"Available", "defaults", "fetched", "activated"},
                    "remote text"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fetch latency of 1.0 s is eight frames, while the token has no latency configured and
// arrives after the first. The token therefore comes first although it was requested second.
TEST_F(AnalyticsTest, CallbacksOnTheOtherThreadComeOnceEachAfterTheirLatencies) {
  AnalyticsService& analytics =
      Services({{"analytics", {{"thread", "other"}, {"latency", {{"fetch", 1.0}}}}}}).Analytics();
  Calls calls;
  analytics.Fetch(0, [&](FetchStatus) { calls.Note("fetched"); });
  analytics.SubscribeMessagingToken([&](const std::string& token) { calls.Note("token " + token); });
  Frames(1);
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 1; }));
  // Seven frames have now run, 0.875 s, so the fetch must still be pending. The next frame reaches
  // 1.0 s.
  Frames(6);
  EXPECT_EQ(calls.Size(), 1u);
  Frames(1);
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 2; }));
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"token simulated-messaging-token", "fetched"}));
  for (std::thread::id id : calls.Threads()) EXPECT_NE(id, mainThread);
}

// Parameters are traced as a list of pairs, which keeps the order the caller gave, and an event
// without any has an empty list. Numbers stay numbers: 7 and -1 appear without quotes, "4.3" with
// them because it was given as text.
TEST_F(AnalyticsTest, EventsAreTracedWithTheirParametersInOrderAndTyped) {
  AnalyticsService& analytics = Services().Analytics();
  analytics.LogEvent("Pause_Screen");
  analytics.LogEvent("SDKInfo", "Version", std::string("4.3"));
  analytics.LogEvent("SDKStartTime", "Seconds", std::int64_t{7});
  analytics.LogEvent("ad_impression",
                     {{"ad_platform", std::string("NetworkB")}, {"value", 0.25}, {"LevelNo", std::int64_t{-1}}});
  const auto records = Records("analytics");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].dump(), R"({"service":"primary","name":"Pause_Screen","params":[]})");
  EXPECT_EQ(records[1]["params"].dump(), R"([["Version","4.3"]])");
  EXPECT_EQ(records[2]["params"].dump(), R"([["Seconds",7]])");
  EXPECT_EQ(records[3]["params"].dump(), R"([["ad_platform","NetworkB"],["value",0.25],["LevelNo",-1]])");
}

// The init latency of 0.5 s is four frames. The first refresh is requested before the service has
// started and answers false; the second, made once it is initialised, answers true and makes the
// remote values readable.
TEST_F(AnalyticsTest, TheSecondServiceServesItsValuesOnlyOnceInitialisedAndRefreshed) {
  ServiceHub& hub = Services(
      {{"secondAnalytics", {{"latency", {{"init", 0.5}}}, {"remote", {{"General_Values", {{"EnableAds", false}}}}}}}});
  SecondAnalyticsService& second = hub.SecondAnalytics();
  Calls calls;
  second.RefreshRemoteValues([&](bool ok) { calls.Note(ok ? "refreshed" : "not refreshed"); });
  second.Start();
  Frames(1);
  EXPECT_FALSE(second.IsInitialized());
  // Until a refresh has succeeded, the caller gets back the fallback it passed in, even for a key
  // that the configuration holds.
  EXPECT_EQ(second.GetRemoteString("General_Values", "{default}"), "{default}");
  // Together with the frame above this makes four, 0.5 s, which is when initialisation completes.
  Frames(3);
  EXPECT_TRUE(second.IsInitialized());
  second.RefreshRemoteValues([&](bool ok) { calls.Note(ok ? "refreshed" : "not refreshed"); });
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"not refreshed", "refreshed"}));
  EXPECT_EQ(second.GetRemoteString("General_Values", "{default}"), R"({"EnableAds":false})");
  // A key absent from the remote values still gives the fallback after a successful refresh.
  EXPECT_EQ(second.GetRemoteString("Other", "x"), "x");

  // This service takes its parameters as text, so the level number is traced as "3" in quotes,
  // unlike the typed integers of the primary service.
  second.LogCustomEvent("LevelStart", {{"LevelNo", "3"}, {"LevelType", "Classic"}});
  second.LogProgression(ProgressionStatus::Completed, "Classic", "3");
  second.TrackAd(SecondAdKind::Reward);
  const auto records = Records("analytics");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].dump(),
            R"({"service":"second","name":"LevelStart","params":[["LevelNo","3"],["LevelType","Classic"]]})");
  EXPECT_EQ(records[1]["params"].dump(), R"([["status","completed"],["environment","Classic"],["stage","3"]])");
  EXPECT_EQ(records[2]["params"].dump(), R"([["kind","reward"]])");
}

// Twenty frames are 2.5 s, so a service that was merely slow by a frame or two would have been
// ready by then.
TEST_F(AnalyticsTest, TheSecondServiceThatNeverInitialisesNeverRefreshes) {
  SecondAnalyticsService& second = Services({{"secondAnalytics", {{"initialises", false}}}}).SecondAnalytics();
  second.Start();
  Frames(20);
  EXPECT_FALSE(second.IsInitialized());
  // Starts as true so that the final check also proves that the callback ran: a refresh that never
  // answered would leave it true.
  bool refreshed = true;
  second.RefreshRemoteValues([&](bool ok) { refreshed = ok; });
  Frames(1);
  EXPECT_FALSE(refreshed);
}

// A response status of 503 is passed on to the subscriber but does not keep the revenue or the
// event from being traced. Four callbacks are expected, the conversion and three responses, yet
// two records, since the start itself leaves none under "analytics".
TEST_F(AnalyticsTest, AttributionReportsConversionAndResponsesAndTracesRevenueButNotItsKey) {
  ServiceHub& hub = Services({{"attribution", {{"responseStatus", 503}, {"thread", "other"}}}});
  AttributionService& attribution = hub.Attribution();
  Calls calls;
  // Subscribed before Start, because the start produces a response of its own that the test
  // expects to see.
  attribution.SubscribeRequestResponses(
      [&](int status, const std::string& what) { calls.Note("response " + std::to_string(status) + " " + what); });
  ConversionListener listener;
  listener.onConversionData = [&](const TextParameters& data) { calls.Note("conversion " + data[0].second); };
  attribution.SetConsent(false, false);
  attribution.Start("dev-key-not-for-records", "app-id", listener);
  // The extra parameters follow the four fixed fields in the record, so "ad_type" comes last, and
  // the revenue is traced as a number.
  attribution.LogAdRevenue({"NetworkA", "NetworkA", 0.0125, "USD", {{"ad_type", "Banner"}}});
  attribution.SendEvent(AttributionService::kAdViewEvent, {{"ad_type", "Interestitial"}});
  Frames(1);
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 4; }));
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"conversion Organic", "response 503 start",
                                                     "response 503 adRevenue", "response 503 adView"}));
  for (std::thread::id id : calls.Threads()) EXPECT_NE(id, mainThread);
  const auto records = Records("analytics");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].dump(),
            R"({"service":"attribution","name":"adRevenue","params":[["monetizationNetwork","NetworkA"],)"
            R"(["mediationNetwork","NetworkA"],["revenue",0.0125],["currency","USD"],["ad_type","Banner"]]})");
  EXPECT_EQ(records[1]["name"], "adView");
  // Goes through the records of all kinds, not just "analytics", so the key would be noticed
  // wherever it was written.
  for (const auto& [kind, fields] : trace.records)
    EXPECT_EQ(fields.dump().find("dev-key-not-for-records"), std::string::npos);
  EXPECT_TRUE(attribution.Started());
  EXPECT_EQ(hub.SimulatedAttribution().SettingsGiven().consent, (std::pair<bool, bool>{false, false}));
}

// One text and what it reads as in each type.
struct ReadCase {
  const char* text;
  std::int64_t asLong;
  bool asBool;
  double asDouble;
};

// A number counts only if the whole text is one: "12abc" gives 0, not 12, and "2.5" read as a long
// gives 0, not 2. A bool is true for "1" and for "true" in either case shown, so "12" is false
// although it is not zero.
TEST(RemoteValueTest, ReadsTextInTheTypeAskedForAndAnythingElseAsEmpty) {
  const ReadCase cases[] = {
      {"12", 12, false, 12}, {"-3", -3, false, -3},  {"1", 1, true, 1},      {"true", 0, true, 0},
      {"TRUE", 0, true, 0},  {"2.5", 0, false, 2.5}, {"12abc", 0, false, 0}, {"", 0, false, 0},
  };
  for (const ReadCase& c : cases) {
    const RemoteValue v(c.text, RemoteValue::Source::Remote);
    EXPECT_EQ(v.AsLong(), c.asLong) << c.text;
    EXPECT_EQ(v.AsBool(), c.asBool) << c.text;
    EXPECT_EQ(v.AsDouble(), c.asDouble) << c.text;
  }
}

}  // namespace
}  // namespace servicestest
