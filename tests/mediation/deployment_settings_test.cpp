// Deployment values: read from a file, overridable by the environment, never logged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "mediation/deployment_settings.h"
#include "mediation/package_fixture.h"
#include "platform/services_http/http_analytics.h"

namespace packagetest {
namespace {

using quantora::DeploymentSettings;

TEST(DeploymentSettingsText, FlattensSectionsAndIgnoresWhatIsNotText) {
  std::string problems;
  // A value inside a section gets the section's name and a dot as its prefix, while a top-level
  // value keeps its plain name. The number 3 is left out and reported as a problem under its full
  // key.
  auto s =
      DeploymentSettings::FromText(R"({"networkA": {"interstitial": "unit-1", "count": 3}, "top": "x"})", &problems);
  EXPECT_EQ(s.Get("networkA.interstitial"), "unit-1");
  EXPECT_EQ(s.Get("top"), "x");
  EXPECT_FALSE(s.Has("networkA.count"));
  EXPECT_THAT(problems, ::testing::HasSubstr("\"networkA.count\" is not text"));
  // A missing key reads as an empty text, so Has is needed to tell it from a value that is present
  // but empty.
  EXPECT_EQ(s.Get("missing"), "");
}

TEST(DeploymentSettingsText, ABrokenFileGivesNoValues) {
  // The first two texts do not parse; the last two are valid JSON but not an object. All four must
  // end the same way, with no values and a reported problem.
  for (const char* text : {"", "not json", "[1, 2]", "\"text\""}) {
    std::string problems;
    auto s = DeploymentSettings::FromText(text, &problems);
    EXPECT_FALSE(s.Has("networkA.interstitial"));
    EXPECT_THAT(problems, ::testing::HasSubstr("none are used"));
  }
}

class DeploymentSettingsOfARun : public PackageTest {
 protected:
  // Environment variables belong to the whole process, so a value left behind would change the
  // launches of later tests. This also runs when a test has stopped at a failed assertion.
  void TearDown() override {
    unsetenv("TAXI_DEPLOY_NETWORKB_SDKKEY");
    unsetenv("TAXI_DEPLOYMENT_FILE");
  }
};

TEST_F(DeploymentSettingsOfARun, TheEnvironmentOverridesTheFileAndKeysNeverReachTheLog) {
  // Has to be set before Launch for the start-up to see it; the 1 replaces any value already
  // there.
  setenv("TAXI_DEPLOY_NETWORKB_SDKKEY", "key-from-the-environment", 1);
  Launch();
  // Lets the start-up run on, so that its log lines are covered by the search for keys below.
  RunSeconds(3);
  EXPECT_EQ(Controller().NetworkBSDKKey, "key-from-the-environment");
  EXPECT_EQ(Controller().NetworkAInterID, "test-a-interstitial") << "from content/deployment.json";
  for (const auto& line : LogLines()) {
    EXPECT_EQ(line.find("key-from-the-environment"), std::string::npos) << line;
    EXPECT_EQ(line.find("test-attribution-dev-key"), std::string::npos) << line;
  }
}

TEST_F(DeploymentSettingsOfARun, AFileNamedByTheEnvironmentReplacesTheContentsOne) {
  const auto file = DataDir() / "deployment.json";
  std::ofstream(file) << R"({"networkA": {"interstitial": "unit-from-file"}})";
  setenv("TAXI_DEPLOYMENT_FILE", file.c_str(), 1);
  Launch();
  EXPECT_EQ(Controller().NetworkAInterID, "unit-from-file");
  // The named file replaces the default one as a whole; a merge of the two would still give a key
  // here.
  EXPECT_EQ(Controller().NetworkBSDKKey, "") << "the file gives none";
}

TEST_F(DeploymentSettingsOfARun, AnEndpointChoosesTheRealAnalyticsServiceWhenItIsUsable) {
  struct Case {
    const char* endpoint;
    bool real;
  };
  // Only the first endpoint is taken as usable. The second is a filled-in address that must still
  // leave the real service out, and the last stands for no endpoint at all.
  for (const Case c : {Case{"http://127.0.0.1:9", true}, Case{"http://analytics.invalid", false}, Case{"", false}}) {
    SCOPED_TRACE(c.endpoint);
    const auto file = DataDir() / "deployment.json";
    std::ofstream(file) << nlohmann::json{{"analytics", {{"endpoint", c.endpoint}}}}.dump();
    setenv("TAXI_DEPLOYMENT_FILE", file.c_str(), 1);
    Launch();
    // The accessor returns the interface, so the cast is what reveals the implementation chosen;
    // it gives null for any other one.
    const bool real = dynamic_cast<engine::services::HttpAnalytics*>(&Services().Analytics()) != nullptr;
    EXPECT_EQ(real, c.real);
    if (c.real) {
      // Nothing listens there: the fetch fails and the start-up still ends the splash.
      EXPECT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 20, true));
    }
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("127.0.0.1:9"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace packagetest
