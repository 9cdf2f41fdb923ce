// The runner's ad commands act on the simulated networks' full-screen ad on screen, and fail clearly without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/headless/runner.h"
#include "platform/launch/script.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace engine::launch {
namespace {

namespace fs = std::filesystem;

// Loads network B's interstitial or rewarded unit and shows it once loaded.
class AdStage : public ComponentOf<AdStage>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "AdStage";
  // Set by the scene right after the component is added, before its first frame, so load, ready
  // check and show all use the same format.
  bool rewarded = false;

 protected:
  // The callback is empty because OnFrame asks IsInitialized() at every frame instead.
  void OnFirstFrame() override {
    auto& b = services::ServiceHub::Of(RT()).NetworkB();
    b.InitializeSdk([](const services::SdkConfigurationB&) {});
  }
  // Goes through its stages over as many frames as the network needs: wait for the SDK, load once,
  // wait until the unit is ready, show once. The format and unit must be the same in all three
  // calls.
  void OnFrame() override {
    auto& b = services::ServiceHub::Of(RT()).NetworkB();
    const auto format = rewarded ? services::AdFormatB::Rewarded : services::AdFormatB::Interstitial;
    // Once shown, nothing more happens, so no second ad opens after the first is closed and the
    // tests can expect counts of exactly 1.
    if (!b.IsInitialized() || shown_) return;
    if (!loading_) {
      b.Load(format, "unit-1");
      loading_ = true;
    }
    if (b.IsReady(format, "unit-1")) {
      b.Show(format, "unit-1");
      shown_ = true;
    }
  }

 private:
  bool loading_ = false;
  bool shown_ = false;
};

class AdCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run in parallel out of each other's folder. A
    // folder left by an earlier process with the same id is removed first.
    dir_ = fs::temp_directory_path() / ("taxi-ad-commands-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a script through the real runner, inside this process, on a game with a single scene,
  // then reads the trace file back. The exit code is returned; the ad actions, error records and
  // error text stay in the members until the next call replaces them, so a test may call it
  // repeatedly.
  int Play(const std::string& script, bool rewarded = false, bool showAd = true) {
    fs::path scriptFile = dir_ / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the runner opens it.
    std::ofstream(scriptFile) << script;
    RunOptions options;
    options.scriptFile = scriptFile.string();
    options.traceFile = dir_ / "trace.jsonl";
    // Both lambdas capture by value, as the inner one is stored and runs later, when the scene is
    // loaded.
    GameEntry game{[rewarded, showAd](SceneManager& scenes) {
                     scenes.Register("Stage", [rewarded, showAd](Runtime& rt) {
                       engine::SceneObject& stage = rt.CreateObject("Stage");
                       if (showAd) stage.AddComponent<AdStage>().rewarded = rewarded;
                     });
                   },
                   "Stage"};
    std::ostringstream err;
    const int code = engine::headless::Run(options, game, err);
    errors_ = err.str();
    ads_.clear();
    errorRecords_.clear();
    std::ifstream in(dir_ / "trace.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      auto r = nlohmann::json::parse(line);
      if (r["kind"] == "ad") ads_.push_back(r["action"].get<std::string>());
      if (r["kind"] == "error") errorRecords_.push_back(r["message"].get<std::string>());
    }
    return code;
  }
  int Count(const std::string& action) const { return static_cast<int>(std::count(ads_.begin(), ads_.end(), action)); }

  fs::path dir_;
  std::string errors_;
  std::vector<std::string> ads_;
  std::vector<std::string> errorRecords_;
};

TEST_F(AdCommands, ClickAndCloseActOnTheAdOnScreen) {
  EXPECT_EQ(Play("until ad action=opened within 5\n"
                 "ad click\n"
                 "wait 0.2\n"
                 "ad close\n"
                 "wait 0.2\n"),
            kExitOk)
      << errors_;
  EXPECT_EQ(Count("clicked"), 1);
  EXPECT_EQ(Count("closed"), 1);
  // Both searches succeed, given the counts above, so comparing the positions shows that the click
  // came before the close.
  EXPECT_LT(std::find(ads_.begin(), ads_.end(), "clicked"), std::find(ads_.begin(), ads_.end(), "closed"));
}

TEST_F(AdCommands, RewardWatchesARewardedAdToTheEndThenClosesIt) {
  // The script has no "ad close": the close counted below comes from the reward command itself.
  EXPECT_EQ(Play("until ad action=opened within 5\n"
                 "ad reward\n"
                 "wait 0.2\n",
                 /*rewarded=*/true),
            kExitOk)
      << errors_;
  EXPECT_EQ(Count("reward"), 1);
  EXPECT_EQ(Count("closed"), 1);
}

TEST_F(AdCommands, FailMakesTheAdOnScreenFailToShow) {
  EXPECT_EQ(Play("until ad action=opened within 5\nad fail\nwait 0.2\n"), kExitOk) << errors_;
  EXPECT_EQ(Count("failedToShow"), 1);
  // An ad that failed to show must not be reported as closed too.
  EXPECT_EQ(Count("closed"), 0);
}

TEST_F(AdCommands, AnAdCommandWithNoAdOnScreenFailsTheRunWithAClearMessage) {
  for (const char* action : {"close", "reward", "click", "fail"}) {
    SCOPED_TRACE(action);
    // The command is on the second line of the script, which is the line number expected in the
    // error text. Without the AdStage no ad is ever loaded.
    EXPECT_EQ(Play("wait 0.1\nad " + std::string(action) + "\nwait 1\n", false, /*showAd=*/false), kExitFailed);
    ASSERT_EQ(errorRecords_.size(), 1u);
    EXPECT_NE(errorRecords_[0].find("no full-screen ad is on screen to " + std::string(action)), std::string::npos);
    EXPECT_NE(errors_.find("script line 2"), std::string::npos) << errors_;
  }
}

// The three bad scripts cover a missing action, an unknown one and an extra word after a valid
// one. All must be turned down while parsing, with a message that lists the accepted actions.
TEST(AdCommandScript, OnlyTheFourActionsParse) {
  auto good = ParseScript("ad close\nad reward\nad click\nad fail\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(good));
  const auto& commands = std::get<std::vector<ScriptCommand>>(good);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[1].kind, ScriptCommand::Kind::Ad);
  EXPECT_EQ(commands[1].adAction, "reward");
  for (const char* bad : {"ad\n", "ad dance\n", "ad close now\n"}) {
    auto parsed = ParseScript(bad);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << bad;
    EXPECT_NE(std::get<ScriptError>(parsed).message.find("close, reward, click or fail"), std::string::npos);
  }
}

}  // namespace
}  // namespace engine::launch
