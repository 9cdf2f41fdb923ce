/*
 * Checks how the services configuration is read: what happens to wrong entries, and how remote
 * values are taken from the configuration itself or from files. A wrong entry never stops the hub
 * from being built; it is logged with its path in the document, and the default takes its place.
 * RemoteValueFiles prepares a temporary folder and registers it as the configuration's origin,
 * which relative file names start from, so this has to happen before Services is called. The
 * results are then read through the analytics services, as the game would see them.
 */
#include <filesystem>
#include <fstream>

#include <stdlib.h>

#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"
#include "platform/services/sim_parties.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

// Mixes wrong types, wrong values and unknown keys at several depths. "fil" stands next to "fill"
// to show that a misspelt key is reported as unknown and does not count as the real one.
TEST_F(ServicesTest, UnknownKeysAndWrongTypesAreLoggedOnceAndFallBackToTheirDefaults) {
  ServiceHub& hub = Services(json::parse(R"({
    "adNetworkA": {"interstitial": {"fill": 3, "latency": "slow", "fil": true, "thread": "worker"}},
    "adNetworkB": "everything",
    "clock": {"start": "yesterday"},
    "device": {"orientation": "sideways", "screen": {"width": -5}},
    "store": {"review": {"request": 404}},
    "nonsense": {}
  })"));
  // Parts of the log lines, not whole ones: several stop before the list of accepted values, so
  // adding a value there does not break the test.
  const std::vector<std::string> expected = {
      "services config: adNetworkA.interstitial.fill: expected \"always\", \"never\" or a list",
      "services config: adNetworkA.interstitial.latency: expected seconds",
      "services config: adNetworkA.interstitial.fil: unknown key, ignored",
      "services config: adNetworkA.interstitial.thread: expected one of \"main\", \"other\"",
      "services config: adNetworkB: expected an object; defaults used",
      "services config: clock.start: expected a UTC instant",
      "services config: device.orientation: expected one of",
      "services config: device.screen: expected a width and height",
      "services config: store.review.request: expected one of",
      "services config: nonsense: unknown key, ignored",
  };
  for (const std::string& line : expected) EXPECT_EQ(LogLinesContaining(line), 1) << line;
  // The total must equal the ten lines above, which rules out further messages that the list does
  // not mention.
  EXPECT_EQ(LogLinesContaining("services config:"), static_cast<int>(expected.size()));

  // The defaults are in force: prompt fill on the main thread, the fixed clock, a landscape screen.
  Calls calls;
  // Uses a service whose section was wrong. The load must succeed in one frame, and the count at
  // the end shows that using it does not report the errors again.
  hub.NetworkA().Load(AdFormatA::Interstitial, "i", {},
                      [&](std::shared_ptr<FullScreenAdA> ad, auto) { calls.Note(ad ? "filled" : "empty"); });
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"filled"}));
  EXPECT_EQ(calls.Threads()[0], mainThread);
  // The fixed start plus the one frame of 0.125 s that has run.
  EXPECT_EQ(FormatUtc(hub.UtcClock().UtcNow()), "2024-01-01T00:00:00.125Z");
  EXPECT_EQ(hub.Screen().Current(), Orientation::LandscapeLeft);
  EXPECT_EQ(hub.Screen().Size().width, 800);
  EXPECT_EQ(LogLinesContaining("services config:"), static_cast<int>(expected.size())) << "reported once only";
}

// A list in place of the whole configuration is treated like an empty one: one log line, then
// defaults, with which the SDK initialises in a single frame.
TEST_F(ServicesTest, AConfigurationThatIsNotAnObjectIsReportedAndEverythingSucceeds) {
  ServiceHub& hub = Services(json::array({1, 2}));
  EXPECT_EQ(LogLinesContaining("services config: the configuration: expected an object"), 1);
  hub.NetworkB().InitializeSdk({});
  Frames(1);
  EXPECT_TRUE(hub.NetworkB().IsInitialized());
}

// Writes the files that remote values can name, and removes them after the test.
class RemoteValueFiles : public ServicesTest {
 protected:
  RemoteValueFiles() {
    // A folder of its own, even with this test running in several processes at once.
    std::string pattern = (std::filesystem::temp_directory_path() / "services-config-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer. If
    // it fails, folder stays empty, which the test checks first and the destructor respects.
    if (!::mkdtemp(pattern.data())) return;
    folder = pattern;
    std::filesystem::create_directories(folder / "docs");
    // The spaces after the colons matter: they show later that the text of a file is served as
    // written and not parsed and printed again.
    std::ofstream(folder / "docs" / "ads.json") << R"({"Default": {"Inter": {"Enabled": true}}})";
    std::ofstream(folder / "ltv.json") << R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 0.5}})";
    rt.Statics<ServiceConfigOrigin>().folder = folder;
  }
  ~RemoteValueFiles() override {
    // With an error code remove_all reports a failed removal there instead of throwing, which
    // would end the program in a destructor.
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
};

TEST_F(RemoteValueFiles, RemoteValuesComeInlineOrFromFilesAndAMissingFileIsLoggedAndLeftOut) {
  ASSERT_FALSE(folder.empty()) << "no temporary folder";
  // An absolute path is used as it stands, while "docs/ads.json" is looked up from the registered
  // folder.
  const std::string absolute = (folder / "ltv.json").string();
  // An object whose content is a "file" entry names a file, whereas "Document" is an ordinary
  // object and becomes the value itself. A null is no value and is reported.
  ServiceHub& hub = Services({{"analytics",
                               {{"remote",
                                 {{"AdsConfig", {{"file", "docs/ads.json"}}},
                                  {"LTVjson_Android", {{"file", absolute}}},
                                  {"Text", "plain"},
                                  {"Number", 2.5},
                                  {"Flag", true},
                                  {"Document", {{"a", json::array({1, 2})}}},
                                  {"Lost", {{"file", "missing.json"}}},
                                  {"Nothing", nullptr}}}}},
                              {"secondAnalytics", {{"remote", {{"General_Values", {{"file", "docs/ads.json"}}}}}}}});
  EXPECT_EQ(LogLinesContaining("services config: analytics.remote.Lost: file "), 1);
  EXPECT_EQ(LogLinesContaining("missing.json"), 1);
  EXPECT_EQ(LogLinesContaining("services config: analytics.remote.Nothing: expected"), 1);

  AnalyticsService& analytics = hub.Analytics();
  // Gives "Lost" a default so that its missing file shows as a fallback and not as an empty value.
  // The empty callbacks here and below are accepted by the services.
  analytics.SetDefaults({{"Lost", std::string("default text")}}, {});
  analytics.Fetch(0, {});
  Frames(1);
  analytics.Activate({});
  Frames(1);
  EXPECT_EQ(analytics.GetValue("AdsConfig").AsString(), R"({"Default": {"Inter": {"Enabled": true}}})");
  EXPECT_EQ(analytics.GetValue("LTVjson_Android").AsString(), R"({"ltvjson": {"AdLTV_OneDay_Top10Percent": 0.5}})");
  EXPECT_EQ(analytics.GetValue("Text").AsString(), "plain");
  EXPECT_DOUBLE_EQ(analytics.GetValue("Number").AsDouble(), 2.5);
  EXPECT_TRUE(analytics.GetValue("Flag").AsBool());
  // An inline object is served as compact text without spaces, in contrast to the file text above.
  EXPECT_EQ(analytics.GetValue("Document").AsString(), R"({"a":[1,2]})");
  EXPECT_EQ(analytics.GetValue("Lost").AsString(), "default text") << "a value that could not be read is left out";

  SecondAnalyticsService& second = hub.SecondAnalytics();
  // The service must be started and given a frame to initialise before the refresh, which would
  // otherwise fail and leave the fallback in place.
  second.Start();
  Frames(1);
  second.RefreshRemoteValues({});
  Frames(1);
  EXPECT_EQ(second.GetRemoteString("General_Values", ""), R"({"Default": {"Inter": {"Enabled": true}}})");
}

}  // namespace
}  // namespace servicestest
