// The runner driven by another frame source (the desktop's window): real-time frames, hooks, the program's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/launch/run.h"
#include "platform/launch/script.h"
#include "platform/runtime.h"

namespace engine::launch {
namespace {

namespace fs = std::filesystem;

// Fixture for one run of the launcher: Play writes the script, calls Run with hooks_, and reads
// the error text and the trace back. The hooks count their calls in the members, which add up
// across Play calls within a test, so a test that plays twice must reset what it checks again.
class RunnerHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running in parallel out of each other's folder.
    dir_ = fs::temp_directory_path() / ("taxi-hooks-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a killed run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    hooks_.program = "probe";
    // 50 ms a frame, whatever --fps says.
    hooks_.frameSeconds = [this] {
      ++frames_;
      return 0.05;
    };
    hooks_.input = [this](Runtime&) { ++inputs_; };
    hooks_.present = [this](Runtime&) { ++presents_; };
    // Called with the runtime still alive, so the last frame's number can be read here.
    hooks_.ended = [this](Runtime& rt) {
      ++ended_;
      endedAtFrame_ = rt.Time().frame;
    };
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the game once and returns its exit code. Without a script, options.scriptFile stays as
  // the caller set it. errors_ is replaced on each call, but records_ is appended to.
  int Play(const std::optional<std::string>& script, RunOptions options = {}) {
    if (script) {
      std::ofstream(dir_ / "script.txt") << *script;
      options.scriptFile = (dir_ / "script.txt").string();
    }
    options.traceFile = dir_ / "trace.jsonl";
    std::ostringstream err;
    // The smallest game that can start: one scene with one object.
    const GameEntry game{
        [](SceneManager& scenes) { scenes.Register("Empty", [](Runtime& rt) { rt.CreateObject("A"); }); }, "Empty"};
    // Qualified because ::testing::Test has a member named Run, which an unqualified call would
    // find first.
    const int code = engine::launch::Run(options, game, err, hooks_);
    errors_ = err.str();
    std::ifstream in(dir_ / "trace.jsonl");
    for (std::string line; std::getline(in, line);) records_.push_back(nlohmann::json::parse(line));
    return code;
  }

  fs::path dir_;
  RunHooks hooks_;
  int frames_ = 0, inputs_ = 0, presents_ = 0, ended_ = 0;
  // -1 means the ended hook has not run.
  std::int64_t endedAtFrame_ = -1;
  std::string errors_;
  std::vector<nlohmann::json> records_;
};

TEST_F(RunnerHooks, WaitsCountRealSecondsAndEveryFrameCallsTheHooks) {
  ASSERT_EQ(Play("wait 1\nwait 0.5\n"), kExitOk) << errors_;
  // 1.5 s at 50 ms a frame, not 90 frames at the default 60 a second.
  EXPECT_EQ(frames_, 30);
  EXPECT_EQ(inputs_, 30);
  EXPECT_EQ(presents_, 30);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(endedAtFrame_, 30);
  ASSERT_FALSE(records_.empty());
  EXPECT_EQ(records_.back()["kind"], "prefs");
  EXPECT_DOUBLE_EQ(records_.back()["t"].get<double>(), 1.5);  // the real clock's time, not frame / fps
}

TEST_F(RunnerHooks, TheTraceObserverSeesEveryRecordTheTraceKeepsUnchanged) {
  std::vector<std::pair<std::string, nlohmann::json>> seen;
  hooks_.traced = [&](std::string_view kind, const nlohmann::ordered_json& fields) {
    // Dumping and parsing again turns the ordered object into a plain one, so the comparison below
    // ignores key order.
    seen.emplace_back(std::string(kind), nlohmann::json::parse(fields.dump()));
  };
  ASSERT_EQ(Play("wait 0.1\nquit\n"), kExitOk) << errors_;
  ASSERT_EQ(seen.size(), records_.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The trace adds t, f and kind to the fields the observer gets; without them the two must
    // match.
    nlohmann::json own = records_[i];
    const std::string kind = own["kind"].get<std::string>();
    own.erase("t");
    own.erase("f");
    own.erase("kind");
    EXPECT_EQ(seen[i].first, kind) << i;
    EXPECT_EQ(seen[i].second, own) << i;
  }
}

TEST_F(RunnerHooks, AFailureNamesTheProgramAndStillEndsTheRun) {
  EXPECT_EQ(Play("wait 0.1\npress Nothing.Here\n"), kExitFailed);
  // rfind from position 0 succeeds just when the text starts with the prefix.
  EXPECT_EQ(errors_.rfind("probe: script line 2: ", 0), 0u) << errors_;
  EXPECT_EQ(ended_, 1);
}

TEST_F(RunnerHooks, UntilQuitRunsWithoutAScriptTillTheAppQuitsOrMaxSeconds) {
  hooks_.untilQuit = true;
  hooks_.input = [this](Runtime& rt) {
    // The seventh frame's input asks to quit, and that frame is still counted as the last one.
    if (++inputs_ == 7) rt.RequestQuit();
  };
  EXPECT_EQ(Play(std::nullopt), kExitOk) << errors_;
  EXPECT_EQ(frames_, 7);
  EXPECT_EQ(ended_, 1);

  // --max-seconds bounds it in real seconds.
  hooks_.input = {};
  frames_ = 0;
  records_.clear();
  RunOptions options;
  // 0.5 s at 0.05 s a frame gives 10 frames.
  options.maxSeconds = 0.5;
  EXPECT_EQ(Play(std::nullopt, options), kExitOk) << errors_;
  EXPECT_EQ(frames_, 10);
}

TEST_F(RunnerHooks, WindowCommandsGoToTheWindowInOrderAndAWindowErrorFailsTheLine) {
  std::vector<std::string> seen;
  hooks_.window = [&](Runtime& rt, const ScriptCommand& cmd) -> std::string {
    seen.push_back(cmd.text + "@" + std::to_string(rt.Time().frame));
    // An empty string reports success; other text becomes the reason the script line failed.
    return cmd.kind == ScriptCommand::Kind::Screenshot ? "cannot write" : "";
  };
  // The key takes frame 1, the wait frames 2 and 3, the click frame 4 and the screenshot frame 5.
  EXPECT_EQ(Play("key Up down\nwait 0.1\nclick 3 4\nscreenshot a.png\nkey Up up\n"), kExitFailed);
  // One frame per command, taken in that frame's input step; the failing line ends the run.
  EXPECT_EQ(seen, (std::vector<std::string>{"key Up down@1", "click 3 4@4", "screenshot a.png@5"}));
  EXPECT_NE(errors_.find("probe: script line 4: screenshot a.png: cannot write"), std::string::npos) << errors_;
}

TEST_F(RunnerHooks, WindowCommandsFailARunWithoutAWindow) {
  // One run per command, since the first failing line would end a shared script.
  for (const char* line : {"key Up down\n", "click 3 4\n", "screenshot a.png\n"}) {
    records_.clear();
    EXPECT_EQ(Play(line), kExitFailed) << line;
    EXPECT_NE(errors_.find("this run has no window"), std::string::npos) << errors_;
  }
}

}  // namespace
}  // namespace engine::launch
