// Runs the real taxi-sim binary and reads its trace.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct SimRun {
  int exitCode = -1;
  std::string trace;
  std::string err;

  std::vector<nlohmann::json> Records() const {
    std::vector<nlohmann::json> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TaxiSim : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("taxi-e2e-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  SimRun Run(std::vector<std::string> args, const std::string& input = "/dev/null") {
    static int counter = 0;
    fs::path out = dir_ / ("out" + std::to_string(counter) + ".jsonl");
    fs::path err = dir_ / ("err" + std::to_string(counter++) + ".txt");
    std::vector<std::string> argv{TAXI_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    pid_t pid;
    SimRun run;
    int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "cannot start " << argv[0];
    if (rc != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.trace = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  static std::string Script(const std::string& name) { return std::string(E2E_SCRIPTS_DIR) + "/" + name; }

  fs::path dir_;
};

const nlohmann::json* Find(const std::vector<nlohmann::json>& records, const std::string& kind,
                           const std::string& field = "", const std::string& value = "") {
  for (const auto& r : records)
    if (r["kind"] == kind && (field.empty() || (r.contains(field) && r[field] == value))) return &r;
  return nullptr;
}

struct ModeCase {
  const char* pref;  // nullptr: nothing stored
  bool levelStarts;
};

class LevelStartByMode : public TaxiSim, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LevelStartByMode, LevelStartsOneRealSecondAfterTheSceneOnlyInRideAndOffroad) {
  std::vector<std::string> args{"--scene", "GamePlay", "--script", Script("level_start_at_time_scale_zero.txt")};
  if (GetParam().pref) {
    args.push_back("--pref");
    args.push_back(GetParam().pref);
  }
  SimRun run = Run(args);
  auto records = run.Records();
  ASSERT_FALSE(records.empty()) << run.err;
  EXPECT_EQ(records.back()["kind"], "prefs");
  const nlohmann::json* scene = Find(records, "scene", "name", "GamePlay");
  ASSERT_NE(scene, nullptr);
  const nlohmann::json* start = Find(records, "hub", "event", "SetTheLevel");
  if (GetParam().levelStarts) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(start, nullptr);
    EXPECT_NEAR((*start)["t"].get<double>() - (*scene)["t"].get<double>(), 1.0, 1e-9);
    EXPECT_EQ((*start)["hub"], "LevelDelegates");
  } else {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(start, nullptr);
    const nlohmann::json* error = Find(records, "error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ((*error)["line"], 3);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelStartByMode,
                         ::testing::Values(ModeCase{nullptr, true}, ModeCase{"CurrentMode=0", true},
                                           ModeCase{"CurrentMode=3", true}, ModeCase{"CurrentMode=1", false},
                                           ModeCase{"CurrentMode=2", false}, ModeCase{"CurrentMode=7", false}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           if (!info.param.pref) return std::string("NoStoredMode");
                           std::string name = info.param.pref;
                           return "Mode" + name.substr(name.find('=') + 1);
                         });

TEST_F(TaxiSim, SameSeedAndScriptGiveTheSameTraceByteForByte) {
  SimRun a = Run({"--seed", "7", "--script", DEMO_SCRIPT});
  SimRun b = Run({"--seed", "7", "--script", DEMO_SCRIPT});
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_FALSE(a.trace.empty());
  EXPECT_EQ(std::hash<std::string>{}(a.trace), std::hash<std::string>{}(b.trace));
  EXPECT_EQ(a.trace, b.trace);
}

TEST_F(TaxiSim, ABadScriptLineExitsTwoBeforeAnyFrame) {
  SimRun run = Run({"--script", Script("bad_line.txt")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.trace.empty()) << run.trace;
  EXPECT_NE(run.err.find(":3:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("jump"), std::string::npos) << run.err;
}

TEST_F(TaxiSim, BadCommandLinesAndInputsExitTwo) {
  fs::path badConfig = dir_ / "bad.json";
  std::ofstream(badConfig) << "{ \"adNetworkA\": ";
  fs::path listConfig = dir_ / "list.json";
  std::ofstream(listConfig) << "[1, 2]";
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"--fps", "0"},
      {"--pref", "CurrentMode"},
      {"--pref", "CurrentMode=two"},
      {"--scene", "NoSuchScene"},
      {"--config", badConfig.string()},
      {"--config", listConfig.string()},
      {"--script", (dir_ / "missing.txt").string()},
      {"--max-seconds", "-1"},
  };
  for (const auto& args : cases) {
    SimRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(TaxiSim, DataFolderCarriesStoredSettingsToTheNextLaunch) {
  fs::path data = dir_ / "install";
  SimRun first = Run({"--data", data.string(), "--pref", "CurrentMode=2", "--pref", "Volume=0.5", "--max-seconds",
                      "0.5"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  SimRun second = Run({"--data", data.string(), "--max-seconds", "0.5"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  auto records = second.Records();
  ASSERT_FALSE(records.empty());
  const auto& prefs = records.back();
  ASSERT_EQ(prefs["kind"], "prefs");
  EXPECT_EQ(prefs["values"]["CurrentMode"], 2);
  EXPECT_DOUBLE_EQ(prefs["values"]["Volume"].get<double>(), 0.5);
  // Free mode never starts a level.
  EXPECT_EQ(Find(records, "hub", "event", "SetTheLevel"), nullptr);
}

TEST_F(TaxiSim, RunWithoutScriptEndsAtMaxSecondsWithQuitThenPrefs) {
  SimRun run = Run({"--max-seconds", "2", "--fps", "30"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto records = run.Records();
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[records.size() - 2]["kind"], "quit");
  EXPECT_EQ(records.back()["kind"], "prefs");
  EXPECT_EQ(records.back()["f"], 60);
  EXPECT_DOUBLE_EQ(records.back()["t"].get<double>(), 2.0);
}

}  // namespace

namespace {

TEST_F(TaxiSim, CorruptStoredSettingsAreReportedMovedAsideAndTheGameStartsFresh) {
  fs::path data = dir_ / "install";
  fs::create_directories(data);
  const std::string garbage = "this is not a settings database\n";
  std::ofstream(data / "settings.db", std::ios::binary) << garbage;
  SimRun run = Run({"--data", data.string(), "--script", DEMO_SCRIPT});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("settings.db"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(data / "settings.db.corrupt-1"), garbage) << "the damaged file is kept as it was";
  auto records = run.Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front()["kind"], "log");
  EXPECT_NE(records.front()["text"].get<std::string>().find("corrupt-1"), std::string::npos);
  EXPECT_NE(Find(records, "hub", "event", "SetTheLevel"), nullptr) << "the game runs on an empty store";
}

TEST_F(TaxiSim, ScriptCanComeFromStandardInput) {
  fs::path script = dir_ / "stdin.txt";
  std::ofstream(script) << "until hub event=SetTheLevel within 2\n";
  SimRun run = Run({"--script", "-"}, script.string());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  auto records = run.Records();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[0]["kind"], "scene");
  EXPECT_NE(Find(records, "hub", "event", "SetTheLevel"), nullptr);
  EXPECT_EQ(records[records.size() - 2]["kind"], "quit");
}

}  // namespace
