// Remote configuration: reads before and after readiness, the fetched documents and what is kept when they are bad.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analytics/orbisk_remote_config.h"
#include "analytics/telemetra_manager.h"
#include "mediation/package_fixture.h"
#include "platform/resources.h"

namespace packagetest {
namespace {

using nlohmann::json;
using quantora::OrbiskRemoteConfig;
using quantora::TelemetraManager;

// Parses the AdsConfig.json shipped with the default content. Tests edit one or two members of
// this copy and send it back as the remote text, so whatever they leave alone stays as shipped.
// BadAdsConfigs also calls it while the parameterised tests are being registered, before any
// fixture or launched game exists, which is why it reads the file directly.
json BuiltInAdsConfig() {
  std::ifstream in(engine::Resources::DefaultContentDir() / "AdsConfig.json");
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

// Base of the tests here: scripts what the two remote services answer, then launches the package
// against them.
class RemoteConfig : public PackageTest {
 protected:
  // `o` is taken by value and moved on. Only the "remote" member of each service is replaced, so
  // other settings a test put there, such as a latency, survive.
  void LaunchWithRemote(const json& primary, const json& second = json::object(), PackageOptions o = {}) {
    o.services["analytics"]["remote"] = primary;
    o.services["secondAnalytics"]["remote"] = second;
    Launch(std::move(o));
  }
  // The log line is the only sign of the fetch used here. Tests that launch in a loop depend on
  // the log starting afresh with each launch; otherwise a line from the previous round would end
  // the wait at once.
  bool Fetched() {
    return RunUntil([&] { return LogLinesContaining("Remote Values Applied") > 0; }, 10);
  }
};

TEST_F(RemoteConfig, ReadsGiveTheCallersDefaultBeforeReadinessAndTheServicesValueAfter) {
  PackageOptions o;
  // Holds the dependency check back for 2 s, so that the reads at 0.5 s surely come before
  // readiness.
  o.services["analytics"]["latency"] = {{"dependencies", 2}};
  LaunchWithRemote({{"Coins", "25"}, {"Flag", true}, {"Ratio", "0.5"}, {"Name", "taxi"}}, {}, o);
  RunSeconds(0.5);
  quantora::Quantora& q = Controller();
  // The service already holds 25 for this key, yet the caller's 7 must come back.
  EXPECT_EQ(q.getRemoteLong("Coins", 7), 7);
  EXPECT_TRUE(q.getRemoteValuebool("Missing", true));
  EXPECT_EQ(q.getValueString("Name", "fallback"), "fallback");
  ASSERT_TRUE(Fetched());
  EXPECT_EQ(q.getRemoteLong("Coins", 7), 25);
  EXPECT_TRUE(q.getRemoteValuebool("Flag", false));
  EXPECT_DOUBLE_EQ(q.getValueDouble("Ratio", 9), 0.5);
  EXPECT_EQ(q.getRemoteLong("Missing", 7), 0) << "a key the service lacks reads as its empty value";
  EXPECT_FALSE(q.getRemoteValuebool("Missing", true));
  EXPECT_EQ(q.getValueString("Missing", "fallback"), "");
  // Coins was read twice, but only the read after readiness may log the value 25.
  EXPECT_EQ(LogLinesContaining("Quantora: Getting Remote Value for Key: Coins Value:25"), 1);
}

TEST_F(RemoteConfig, AGoodAdsConfigReplacesTheSwitchesAndMovesTheLastAdTimeBack) {
  json doc = BuiltInAdsConfig();
  doc["Configs"]["Config"]["SDK_adTimerInter"] = 45;
  doc["Configs"]["Config"]["UserReviewLevelNo"] = 6;
  doc["Configs"]["Config"]["LogBannerAdData"] = true;
  LaunchWithRemote({{"AdsConfig", doc.dump()}});
  ASSERT_TRUE(Fetched());
  const quantora::Quantora& q = Controller();
  EXPECT_EQ(q.adTimerInter, 45);
  EXPECT_EQ(q.UserReviewLevelNo, 6);
  EXPECT_TRUE(TelemetraManager::Instance().logBannerAdData);
  // With the interval set to 45, the last ad time must lie 45 s in the past. The 1 s either way
  // leaves room for the time that passes between the fetch and this check.
  EXPECT_LE(engine::services::SecondsBetween(q.lastAdShownTime, Services().UtcClock().UtcNow()), 46.0);
  EXPECT_GE(engine::services::SecondsBetween(q.lastAdShownTime, Services().UtcClock().UtcNow()), 44.0);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(RT().Settings().GetInt("EnableNoInternetCheck", -1), 0) << "the switch is stored at the fetch";
}

// One rejected remote text. `name` becomes part of the test's name, so it must be unique within
// its list and hold only letters, digits and underscores.
struct BadDocument {
  const char* name;
  std::string text;
};

// Each entry is spoilt in one way. All of them must be longer than 50 characters, even the plain
// sentence (59), because a shorter text is ignored without the log line the test expects.
std::vector<BadDocument> BadAdsConfigs() {
  json noConfigs = BuiltInAdsConfig();
  noConfigs.erase("Configs");
  json noOpenAds = BuiltInAdsConfig();
  noOpenAds.erase("OpenAds");
  json wrongType = BuiltInAdsConfig();
  // Text where a number belongs: the document still parses, so only a check of the member's type
  // can reject it.
  wrongType["Configs"]["Config"]["SDK_adTimerInter"] = "soon";
  // 200 opening and 200 closing brackets are well-formed JSON, so the depth alone is at fault.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  // 2 << 20 is 2,097,152 characters of filler, again inside well-formed JSON.
  std::string huge = "{\"Default\": \"" + std::string(2 << 20, 'x') + "\"}";
  std::string withNul = BuiltInAdsConfig().dump();
  // Overwrites one character in place. std::string keeps its length across the zero byte, so the
  // text is not cut off at this point.
  withNul[10] = '\0';
  return {{"NotJson", "this is not the ads configuration, only a long line of text"},
          {"AnArray", "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]"},
          {"WithoutConfigs", noConfigs.dump()},
          {"WithoutOpenAds", noOpenAds.dump()},
          {"AWrongType", wrongType.dump()},
          {"NestedTooDeep", deep},
          {"Huge", huge},
          {"WithANulByte", withNul}};
}

class BadRemoteAdsConfig : public RemoteConfig, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(BadRemoteAdsConfig, KeepsTheBuiltInDocumentWithALogLine) {
  LaunchWithRemote({{"AdsConfig", GetParam().text}});
  ASSERT_TRUE(Fetched());
  // 30 is the interval in force without a usable remote document; the test with missing
  // dependencies expects the same number.
  EXPECT_EQ(Controller().adTimerInter, 30);
  EXPECT_EQ(LogLinesContaining("Ads configuration: the remote document is not used"), 1);
  // Without a launch ad in the first session the menu comes 5 s after the decision.
  ASSERT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 10)) << "the splash ends";
}

INSTANTIATE_TEST_SUITE_P(Documents, BadRemoteAdsConfig, ::testing::ValuesIn(BadAdsConfigs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks both sides of the length limit with text that is not JSON. At 50 characters it is passed
// over silently; at 51 it is tried, rejected and logged once. The interval stays 30 either way.
TEST_F(RemoteConfig, AnAdsConfigOfFiftyCharactersOrFewerIsNoDocument) {
  for (std::size_t length : {std::size_t{50}, std::size_t{51}}) {
    SCOPED_TRACE(length);
    LaunchWithRemote({{"AdsConfig", std::string(length, 'x')}});
    ASSERT_TRUE(Fetched());
    EXPECT_EQ(LogLinesContaining("Ads configuration: the remote document is not used"), length == 50 ? 0 : 1);
    EXPECT_EQ(Controller().adTimerInter, 30);
  }
}

// Five thresholds are required, each a number that is not negative, fits a float and stays within
// an upper limit that 1001 exceeds. 1e300 is a valid double but far above the largest float, about
// 3.4e38. Unlike AdsConfig there is no silent minimum length: the 10 characters of "thresholds"
// must still produce the log line.
std::vector<BadDocument> BadLtvDocuments() {
  return {{"Empty", ""},
          {"NotJson", "thresholds"},
          {"NoLtvjson", R"({"other": {}})"},
          {"AMemberMissing",
           R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 1, "AdLTV_OneDay_Top20Percent": 1,
               "AdLTV_OneDay_Top30Percent": 1, "AdLTV_OneDay_Top40Percent": 1}})"},
          {"AMemberAsText",
           R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": "1", "AdLTV_OneDay_Top20Percent": 1,
               "AdLTV_OneDay_Top30Percent": 1, "AdLTV_OneDay_Top40Percent": 1, "AdLTV_OneDay_Top50Percent": 1}})"},
          {"ANumberNoFloatHolds",
           R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 1e300, "AdLTV_OneDay_Top20Percent": 1,
               "AdLTV_OneDay_Top30Percent": 1, "AdLTV_OneDay_Top40Percent": 1, "AdLTV_OneDay_Top50Percent": 1}})"},
          {"ANegativeThreshold",
           R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 1, "AdLTV_OneDay_Top20Percent": 1,
               "AdLTV_OneDay_Top30Percent": -0.5, "AdLTV_OneDay_Top40Percent": 1, "AdLTV_OneDay_Top50Percent": 1}})"},
          {"AThresholdPastItsRange",
           R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 1001, "AdLTV_OneDay_Top20Percent": 1,
               "AdLTV_OneDay_Top30Percent": 1, "AdLTV_OneDay_Top40Percent": 1, "AdLTV_OneDay_Top50Percent": 1}})"},
          {"Huge", "{\"ltvjson\": \"" + std::string(2 << 20, 'x') + "\"}"}};
}

class BadRemoteLtvDocument : public RemoteConfig, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(BadRemoteLtvDocument, KeepsTheThresholdsWithALogLine) {
  LaunchWithRemote({{"LTVjson_Android", GetParam().text}});
  ASSERT_TRUE(Fetched());
  const TelemetraManager& t = TelemetraManager::Instance();
  // The expected values are float literals widened to double, matching thresholds that have passed
  // through float.
  EXPECT_DOUBLE_EQ(t.LtvDay1Top50, static_cast<double>(0.0024639999028295279f));
  EXPECT_DOUBLE_EQ(t.LtvDay1Top10, static_cast<double>(0.035131999931763858f));
  EXPECT_EQ(LogLinesContaining("Quantora: LTVjson_Android is not used"), 1);
}

INSTANTIATE_TEST_SUITE_P(Documents, BadRemoteLtvDocument, ::testing::ValuesIn(BadLtvDocuments()),
                         [](const auto& info) { return std::string(info.param.name); });

// The five values all differ, so a member read into the wrong threshold would show in the two
// checked.
TEST_F(RemoteConfig, AGoodLtvDocumentReplacesTheThresholds) {
  LaunchWithRemote({{"LTVjson_Android",
                     R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 0.5, "AdLTV_OneDay_Top20Percent": 0.4,
                         "AdLTV_OneDay_Top30Percent": 0.3, "AdLTV_OneDay_Top40Percent": 0.2,
                         "AdLTV_OneDay_Top50Percent": 0.1}})"}});
  ASSERT_TRUE(Fetched());
  // 0.1f widened to double is about 0.1000000015, too far from the double 0.1 for
  // EXPECT_DOUBLE_EQ, hence the cast from float.
  EXPECT_DOUBLE_EQ(TelemetraManager::Instance().LtvDay1Top50, static_cast<double>(0.1f));
  EXPECT_DOUBLE_EQ(TelemetraManager::Instance().LtvDay1Top10, static_cast<double>(0.5f));
}

// Tests of the document that comes from the second service; the primary one is given no values.
class GeneralValues : public RemoteConfig {
 protected:
  // Launched with the scene's EnableAds and a "General_Values" remote text, run past the first refresh.
  OrbiskRemoteConfig& With(bool sceneEnableAds, const std::string& remote) {
    PackageOptions o;
    o.scene.EnableAds = sceneEnableAds;
    LaunchWithRemote(json::object(), {{"General_Values", remote}}, o);
    RunSeconds(5);
    OrbiskRemoteConfig* config = OrbiskRemoteConfig::instance();
    EXPECT_NE(config, nullptr);
    return *config;
  }
};

// The scene's switch starts opposite to the document's, so a document that was ignored would fail
// both checks. The second one also shows that an unknown member does no harm.
TEST_F(GeneralValues, AGoodDocumentReplacesTheSwitch) {
  EXPECT_FALSE(With(true, R"({"EnableAds": false})").Default_Values.EnableAds);
  EXPECT_TRUE(With(false, R"({"EnableAds": true, "Other": 3})").Default_Values.EnableAds);
}

TEST_F(GeneralValues, ADocumentWithoutABooleanEnableAdsKeepsTheCurrentSwitch) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // The switch starts true, so wrongly accepting any text that carries a false would flip it. The
  // name is matched by case and the text "false" is not converted. The last entry holds a proper
  // boolean and is refused for its size alone.
  for (const std::string& text :
       {std::string(""), std::string("null"), std::string("{}"), std::string(R"({"EnableAds": "false"})"),
        std::string(R"({"enableads": false})"), std::string("[false]"), deep,
        "{\"EnableAds\": false, \"x\": \"" + std::string(2 << 20, 'x') + "\"}"}) {
    // Cut to 40 characters so that a failure does not print the 2 MiB text.
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_TRUE(With(true, text).Default_Values.EnableAds);
    EXPECT_EQ(LogLinesContaining("Quantora: General_Values is not used"), 1);
  }
}

TEST_F(RemoteConfig, TestModeSwapsInNetworkAsTestUnits) {
  json doc = BuiltInAdsConfig();
  doc["Configs"]["Config"]["SDKTestMode"] = true;
  LaunchWithRemote({{"AdsConfig", doc.dump()}});
  // Copied before the fetch is applied, because applying the document overwrites the member.
  const std::string liveInter = Controller().NetworkAInterID;
  ASSERT_TRUE(Fetched());
  const quantora::Quantora& q = Controller();
  EXPECT_TRUE(q.isTestModeEnabled);
  for (const std::string* unit : {&q.NetworkAOpenAdID, &q.NetworkABannerID, &q.NetworkABigBannerID, &q.NetworkAInterID,
                                  &q.NetworkARVideoID, &q.NetworkARVInterID})
    EXPECT_EQ(unit->size(), 38u) << *unit;
  EXPECT_EQ(q.NetworkABigBannerID, q.NetworkABannerID) << "the medium rectangle shares the banner test unit";
  EXPECT_NE(q.NetworkAInterID, liveInter);
}

TEST_F(RemoteConfig, TheLaunchDecisionRunsOnceWhicheverPathComesFirst) {
  Launch();
  ASSERT_TRUE(Fetched());
  RunSeconds(6);  // the 5 s fall-back fires after the fetch path ran the decision
  // The fetch path decides first; the timer path then finds the decision taken and leaves this one
  // line.
  EXPECT_EQ(LogLinesContaining("Cannot Call StartOpenAdLogic because of the check.: Call from Timer Logic"), 1);
  EXPECT_FALSE(TelemetraManager::Instance().canCallStartUpScene);
}

TEST_F(RemoteConfig, MissingDependenciesStillEndTheSplashAndReadsKeepTheirDefaults) {
  PackageOptions o;
  o.services["analytics"]["dependencies"] = "unavailable";
  Launch(o);
  ASSERT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 10));
  EXPECT_EQ(LogLinesContaining("Could not resolve all Telemetra dependencies: Unavailable"), 1);
  EXPECT_FALSE(TelemetraManager::Instance().isTelemetraOkToUse());
  // Readiness never comes, so the caller's 11 is returned, not the 0 that a missing key gives once
  // the service is ready.
  EXPECT_EQ(Controller().getRemoteLong("Anything", 11), 11);
  EXPECT_EQ(Controller().adTimerInter, 30);
}

TEST_F(RemoteConfig, TheLaunchDecisionFollowsTheSessionNumber) {
  json doc = BuiltInAdsConfig();
  doc["OpenAds"]["OpenAd"]["LaunchOpenAdSessionNumber"] = 3;
  // Switched on so that the session number alone settles the outcome.
  doc["OpenAds"]["OpenAd"]["ShowOnLaunch"] = true;
  LaunchWithRemote({{"AdsConfig", doc.dump()}});
  ASSERT_TRUE(Fetched());
  std::vector<bool> decisions;
  for (int session = 1; session <= 4; ++session) {
    // The number is set directly, without a relaunch, since the decision reads it at the time of
    // the call. With the limit at 3, sessions 1 and 2 give false and 3 and 4 give true, so the
    // limit itself counts.
    Controller().SDKsessionNumber = session;
    decisions.push_back(TelemetraManager::Instance().shouldShowOpenAdsOnStartUpBasedOnSessionNumber());
  }
  EXPECT_EQ(decisions, (std::vector<bool>{false, false, true, true}));
}

TEST_F(RemoteConfig, WithoutANetworkAnUninitialisedSecondServiceIsNotRetried) {
  for (const char* network : {"none", "localArea"}) {
    SCOPED_TRACE(network);
    PackageOptions o;
    o.services = {{"secondAnalytics", {{"initialises", false}}}, {"device", {{"network", network}}}};
    Launch(o);
    RunSeconds(10);
    // Tries come 3 s apart, so a 10 s run holds four and the next would fall at 12 s. With no
    // network only the first is made; a local network is enough to keep retrying.
    const int tries = LogLinesContaining("Quantora: Remote Failed. Trying Again.");
    // Wrapped in std::string because == on two char pointers compares addresses, not text.
    if (std::string(network) == "none")
      EXPECT_EQ(tries, 1);
    else
      EXPECT_EQ(tries, 4) << "at 0, 3, 6 and 9 s";
  }
}

}  // namespace
}  // namespace packagetest
