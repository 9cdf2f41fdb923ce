// Runs the real taxi-sim binary through the package's start-up and reads its trace.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;

// Launches the simulator as a separate process and checks what it did from the JSON records of its
// output, its exit code and its error text. A test passes command-line arguments to the fixture's
// launch helper, which waits for the process to finish and returns one run holding the raw output
// and the parsed records. The tests then filter those records by kind or search the log texts.
// Launches given the same data folder share stored state, which is how a second session is
// reached. The remaining tests vary the configuration or the script to cover declined consent, a
// failing script line and the dialogs.
struct SimRun {
  int exitCode = -1;
  std::string trace;
  std::string err;
  std::vector<nlohmann::json> records;

  // Returns copies in trace order, so a result stays valid apart from the run. The lookup on a
  // const record does not tolerate a missing key: every record must carry "kind".
  std::vector<nlohmann::json> Of(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : records)
      if (r["kind"] == kind) out.push_back(r);
    return out;
  }
  // Matches a substring, so callers may give just the telling part of a log line.
  bool HasLog(const std::string& text) const {
    for (const auto& r : Of("log"))
      if (r["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
  }
};

class PackageStartUp : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("package-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The counter is static, so it runs on across launches and tests in the process. Both files of a
  // launch share one number because only the second name increments it: the first launch writes
  // out0.jsonl and err0.txt, the next out1.jsonl and err1.txt.
  SimRun Sim(std::vector<std::string> args) {
    static int counter = 0;
    const fs::path out = dir_ / ("out" + std::to_string(counter) + ".jsonl");
    const fs::path err = dir_ / ("err" + std::to_string(counter++) + ".txt");
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, out, err));
    SimRun run;
    run.exitCode = done.exitCode;
    run.trace = done.out;
    run.err = done.err;
    run.records = e2e::ParseTrace(run.trace);
    return run;
  }
  static std::string Script(const std::string& name) { return std::string(E2E_SCRIPTS_DIR) + "/" + name; }

  fs::path dir_;
};

TEST_F(PackageStartUp, AFreshInstallReachesTheMainMenuAsSessionOneAndItsNextLaunchIsSessionTwo) {
  // Both launches below use this folder; the session number can only reach 2 because the first
  // launch's stored state is still there.
  const fs::path data = dir_ / "install";
  // A configured simulation: the package logs what it does (as shipped, its logs are off).
  SimRun first = Sim({"--data", data.string(), "--config", Script("simulated_defaults.json"), "--script",
                      Script("package_start.txt")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(first.HasLog("Quantora: User Session No is 1"));
  EXPECT_TRUE(first.HasLog("package getSessionNumber: 1"));
  EXPECT_TRUE(first.HasLog("Quantora: Telemetra is ready"));
  EXPECT_TRUE(first.HasLog("Quantora: Call sent to Show MainMenu "));
  EXPECT_TRUE(first.HasLog("package getRemoteValuebool: false")) << "after readiness a missing key reads false";

  // The flag makes a missing event fail; the check inside the loop would simply not run without
  // one. Parameters are a list of name and value pairs.
  bool eventSeen = false;
  for (const auto& r : first.Of("analytics"))
    if (r["service"] == "primary" && r["name"] == "LevelNo_Reached") {
      eventSeen = true;
      EXPECT_EQ(r["params"], nlohmann::json::parse(R"([["Level", 3]])"));
    }
  EXPECT_TRUE(eventSeen);
  // Must stop the test on a wrong count, since the next line indexes the first element.
  ASSERT_EQ(first.Of("toast").size(), 1u);
  EXPECT_EQ(first.Of("toast")[0]["text"], "Hello from the script");

  // The splash comes first, then the preloaded main menu replaces it.
  std::vector<std::string> scenes;
  for (const auto& r : first.Of("scene"))
    scenes.push_back(r["name"].get<std::string>() + ":" + r["how"].get<std::string>());
  // At least three records keep the last one distinct from the two indexed before it; further
  // scene records may lie between them.
  ASSERT_GE(scenes.size(), 3u);
  EXPECT_EQ(scenes[0], "Splash:load");
  EXPECT_EQ(scenes[1], "MainMenu:async");
  EXPECT_EQ(scenes.back(), "MainMenu:activate");

  // The fetch is applied, the launch decision is taken once (no launch ad before session 2), both networks come up
  // and the first ads load before the menu, whose delay is reported.
  EXPECT_TRUE(first.HasLog("Quantora: Remote Values Applied: "));
  EXPECT_TRUE(first.HasLog("Quantora: OpenAds are Disabled because of Session Numbers."));
  // Flattens each ad record to "network format action", for example "A interstitial loaded", so
  // that one string matches all three fields. It takes the run as a parameter because the second
  // launch is checked with it too.
  auto adActions = [](const SimRun& run) {
    std::vector<std::string> out;
    for (const auto& r : run.Of("ad"))
      out.push_back(r["network"].get<std::string>() + " " + r["format"].get<std::string>() + " " +
                    r["action"].get<std::string>());
    return out;
  };
  // Contains ignores order and extra entries, so these checks require that each step happened, not
  // which came first.
  const std::vector<std::string> firstAds = adActions(first);
  for (const char* expected : {"A sdk initialized", "B sdk initialized", "A interstitial loaded", "A rewarded loaded",
                               "B interstitial loaded", "A appOpen loaded"})
    EXPECT_THAT(firstAds, ::testing::Contains(std::string(expected)));
  EXPECT_THAT(firstAds, ::testing::Not(::testing::Contains(std::string("A appOpen show"))));
  bool startTimeSent = false;
  for (const auto& r : first.Of("analytics"))
    if (r["service"] == "primary" && r["name"] == "SDKStartTime") {
      startTimeSent = true;
      ASSERT_EQ(r["params"].size(), 1u);
      EXPECT_EQ(r["params"][0][0], "Seconds");
      EXPECT_GE(r["params"][0][1].get<int>(), 5) << "the menu comes 5 s after the decision without a launch ad";
    }
  EXPECT_TRUE(startTimeSent);

  // The arguments repeat the first launch exactly, so differences in the session checks come from
  // what the data folder kept.
  SimRun second = Sim({"--data", data.string(), "--config", Script("simulated_defaults.json"), "--script",
                       Script("package_start.txt")});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(second.HasLog("package getSessionNumber: 2"));
  // Relies on the trace ending with the record that carries the stored values.
  EXPECT_EQ(second.records.back()["values"]["SDKsessionNumber"], 2);
  EXPECT_TRUE(second.HasLog("Quantora: Session Check Matched for OpenAds. Should Show OpenAds."));
  EXPECT_THAT(adActions(second), ::testing::Contains(std::string("A appOpen show"))) << "the launch ad of session 2";
}

TEST_F(PackageStartUp, NoDeploymentSecretReachesTheTraceOrTheErrorOutput) {
  SimRun run = Sim({"--script", Script("package_start.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The values are read from the content at run time, so the test holds no copy of them.
  const nlohmann::json deployment = nlohmann::json::parse(ReadFile(fs::path(CONTENT_DIR) / "deployment.json"));
  for (const std::string& secret :
       {deployment["networkB"]["sdkKey"].get<std::string>(), deployment["attribution"]["devKey"].get<std::string>()}) {
    // An empty string is found at position 0 of any text, so the two searches below would fail
    // without meaning anything.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(run.trace.find(secret), std::string::npos);
    EXPECT_EQ(run.err.find(secret), std::string::npos);
  }
}

TEST_F(PackageStartUp, ADeclinedConsentStillEndsTheSplash) {
  SimRun run = Sim({"--config", Script("consent_declined.json"), "--script", Script("package_consent_declined.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.HasLog("Quantora: Consent was not given: ads will not be requested."));
  // Also holds when the run has no ad records at all.
  for (const auto& r : run.Of("ad")) EXPECT_NE(r["action"], "init") << r.dump();
  // The primary service and the attribution client start only with consent; the second service starts with the
  // controller, so the game's own start-up events still reach it.
  for (const auto& r : run.Of("analytics")) EXPECT_EQ(r["service"], "second") << r.dump();
}

TEST_F(PackageStartUp, AnOperationTheControllerLacksFailsItsLine) {
  SimRun run = Sim({"--script", Script("package_bad_operation.txt")});
  // Failure is the expected result here, and the error text must name both the script line and the
  // operation.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("NoSuchOperation"), std::string::npos) << run.err;
}

TEST_F(PackageStartUp, BothDialogsArePressedFromAScript) {
  // A fetched document that switches the internet check on and keeps the review in the game's own dialog.
  nlohmann::json ads = nlohmann::json::parse(ReadFile(fs::path(CONTENT_DIR) / "AdsConfig.json"));
  // Only these two switches change; the rest of the document stays as the content has it.
  ads["Configs"]["Config"]["SDKEnableNoInternetCheck"] = true;
  ads["Configs"]["Config"]["byPassCutomRateUsDialog"] = false;
  const fs::path config = dir_ / "dialogs.json";
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // the simulator starts. The doubled braces make nested objects: analytics, then remote, then
  // AdsConfig.
  std::ofstream(config) << nlohmann::json{{"analytics", {{"remote", {{"AdsConfig", ads}}}}}}.dump();
  SimRun run = Sim({"--config", config.string(), "--script", Script("package_dialogs.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<double> scales;
  for (const auto& r : run.Of("timescale")) scales.push_back(r["value"].get<double>());
  // ElementsAre demands exactly these two changes in this order and compares without tolerance; a
  // third change of the time scale would fail it.
  EXPECT_THAT(scales, ::testing::ElementsAre(0.1, 1.0)) << "slowed by the dialog, back once it went";
  std::vector<std::string> events;
  for (const auto& r : run.Of("analytics"))
    if (r["service"] == "primary") events.push_back(r["name"].get<std::string>());
  EXPECT_THAT(events, ::testing::Contains("RetryInternetCheck"));
  EXPECT_THAT(events, ::testing::Contains("GoodRatingGiven"));
  EXPECT_EQ(run.Of("toast").size(), 1u);
}

}  // namespace
