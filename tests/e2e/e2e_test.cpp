// Runs the real taxi-sim binary and reads its trace.
#include <sys/file.h>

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

// What one finished launch leaves behind. TaxiSim::Wait fills it by position, so the order of the
// fields matters, and an exitCode still at -1 means no launch has been recorded in it.
struct SimRun {
  int exitCode = -1;
  std::string trace;
  std::string err;

  // Parses the trace anew on each call and returns the records by value. Find and FindAll hand out
  // pointers into such a vector, so a test stores the result in a local before searching it.
  std::vector<nlohmann::json> Records() const { return e2e::ParseTrace(trace); }
};

// Base of the fixtures here. Each test gets a directory of its own for outputs, inputs and data
// folders, and TearDown removes it whole, so nothing stored by one test can reach another.
class TaxiSim : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  using Started = e2e::Started;

  // Blocks until the process has ended. Tests that need several launches alive at once call Start
  // and Wait themselves.
  SimRun Run(std::vector<std::string> args, const std::string& input = "/dev/null") {
    return Wait(Start(std::move(args), input));
  }

  Started Start(std::vector<std::string> args, const std::string& input = "/dev/null") {
    // Shared by all tests of the process and not reset between them. It gives each launch its own
    // pair of output files, so launches that overlap do not write over each other. Only the second
    // use advances it, which keeps the pair together: out0 with err0, then out1 with err1.
    static int counter = 0;
    const fs::path out = dir_ / ("out" + std::to_string(counter) + ".jsonl");
    const fs::path err = dir_ / ("err" + std::to_string(counter++) + ".txt");
    return e2e::StartSim(args, out, err, input);
  }

  SimRun Wait(const Started& started) {
    e2e::Finished done = e2e::WaitSim(started);
    return {done.exitCode, done.out, done.err};
  }

  static std::string Script(const std::string& name) { return std::string(E2E_SCRIPTS_DIR) + "/" + name; }

  fs::path dir_;
};

// Returns the first match in trace order, or null. An empty field name matches on the kind alone.
// The contains check has to come before the lookup, because reading a missing key of a const JSON
// object is undefined. The value is compared as a string, so a numeric field does not match here;
// FindAll takes a JSON value for that. The pointer is good only as long as the vector lives
// unchanged.
const nlohmann::json* Find(const std::vector<nlohmann::json>& records, const std::string& kind,
                           const std::string& field = "", const std::string& value = "") {
  for (const auto& r : records)
    if (r["kind"] == kind && (field.empty() || (r.contains(field) && r[field] == value))) return &r;
  return nullptr;
}

// One stored mode and whether the scene should start a level under it. The pref is a whole
// KEY=VALUE argument, handed to the command line as it stands.
struct ModeCase {
  const char* pref;  // nullptr: nothing stored
  bool levelStarts;
};

class LevelStartByMode : public TaxiSim, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LevelStartByMode, LevelStartsOneRealSecondAfterTheSceneOnlyInRideAndOffroad) {
  // The scene's one-time reload taken as done, so that its first load is the one measured.
  std::vector<std::string> args{"--scene",  "GamePlay", "--pref",
                                "Reload=1", "--script", Script("level_start_at_time_scale_zero.txt")};
  // With no stored mode the flag is left out altogether, which tests the default rather than a
  // stored 0.
  if (GetParam().pref) {
    args.push_back("--pref");
    args.push_back(GetParam().pref);
  }
  SimRun run = Run(args);
  auto records = run.Records();
  ASSERT_FALSE(records.empty()) << run.err;
  // Checked before the cases part: a run whose script fails still has to close its trace with the
  // prefs record.
  EXPECT_EQ(records.back()["kind"], "prefs");
  const nlohmann::json* scene = Find(records, "scene", "name", "GamePlay");
  ASSERT_NE(scene, nullptr);
  const nlohmann::json* start = Find(records, "hub", "event", "SetTheLevel");
  if (GetParam().levelStarts) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(start, nullptr);
    // Compares the times the two records carry, not time measured by the test, so a slow machine
    // does not matter and the tolerance can be tiny.
    EXPECT_NEAR((*start)["t"].get<double>() - (*scene)["t"].get<double>(), 1.0, 1e-9);
    EXPECT_EQ((*start)["hub"], "LevelDelegates");
  } else {
    // Exit code 1 is a script that was accepted but failed while running; input refused at the
    // start gives 2 in the tests below. The failing script line has to be named both in the trace
    // and on standard error.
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
                                           ModeCase{"CurrentMode=2", false},
                                           // Out of range: the nearest mode the content has (3, offroad; 0, ride).
                                           ModeCase{"CurrentMode=7", true}, ModeCase{"CurrentMode=-1", true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                           // Must come first, since building a string from a null pointer is
                           // undefined. The rest makes a name gtest accepts, which may hold only
                           // letters, digits and underscores: "CurrentMode=-1" gives "-1", then
                           // "Minus1", then "ModeMinus1".
                           if (!info.param.pref) return std::string("NoStoredMode");
                           std::string name = info.param.pref;
                           std::string value = name.substr(name.find('=') + 1);
                           if (value[0] == '-') value = "Minus" + value.substr(1);
                           return "Mode" + value;
                         });

// A stored number outside the content's range and the one that must replace it. Taxis are stored
// from 0 but named from 1, so a stored 99 is used as 7 and shows up as "Taxi_8"; levels count from
// 1 in both places, so 11 becomes 10 and "Level_10".
struct StoredRangeCase {
  const char* key;
  int stored;
  int used;
  const char* spawned;  // the hub event that shows the value used, with its argument
  const char* arg;
};

class OutOfRangeProgress : public TaxiSim, public ::testing::WithParamInterface<StoredRangeCase> {};

TEST_P(OutOfRangeProgress, IsClampedToWhatTheContentHasLoggedAndStoredBack) {
  const StoredRangeCase& c = GetParam();
  SimRun run =
      Run({"--scene", "GamePlay", "--pref", "Reload=1", "--pref", std::string(c.key) + "=" + std::to_string(c.stored),
           "--script", Script("level_start_at_time_scale_zero.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto records = run.Records();
  ASSERT_FALSE(records.empty());
  // For a stored taxi of 99 this looks for: stored "CurrentTaxi" 99 is outside. The key and the
  // bad value must both appear, so a log line about another setting does not pass.
  const std::string logged = "stored \"" + std::string(c.key) + "\" " + std::to_string(c.stored) + " is outside";
  const nlohmann::json* log = nullptr;
  for (const auto& r : records)
    if (r["kind"] == "log" && r["text"].get<std::string>().find(logged) != std::string::npos) log = &r;
  ASSERT_NE(log, nullptr) << "no log line naming the key and its value";
  EXPECT_NE((*log)["text"].get<std::string>().find("using " + std::to_string(c.used)), std::string::npos);
  // The last record lists the stored values at the end of the run, so this shows the correction
  // was written back and not just applied in memory.
  EXPECT_EQ(records.back()["values"][c.key], c.used) << "the stored value is corrected";
  bool spawned = false;
  // The arguments are compared as a whole array, so an event with the right name but an extra
  // argument does not count. For the mode rows, seeing "Level_1" set shows that the clamped mode
  // is one that starts levels.
  for (const auto& r : records)
    if (r["kind"] == "hub" && r["event"] == c.spawned && r["args"] == nlohmann::json::array({c.arg})) spawned = true;
  EXPECT_TRUE(spawned) << c.spawned << " " << c.arg;
}

INSTANTIATE_TEST_SUITE_P(Values, OutOfRangeProgress,
                         ::testing::Values(StoredRangeCase{"CurrentLevel", 0, 1, "LevelHasSet", "Level_1"},
                                           StoredRangeCase{"CurrentLevel", 11, 10, "LevelHasSet", "Level_10"},
                                           StoredRangeCase{"CurrentLevel", -1, 1, "LevelHasSet", "Level_1"},
                                           StoredRangeCase{"CurrentTaxi", -1, 0, "VehicleHasSet", "Taxi_1"},
                                           StoredRangeCase{"CurrentTaxi", 8, 7, "VehicleHasSet", "Taxi_8"},
                                           StoredRangeCase{"CurrentTaxi", 99, 7, "VehicleHasSet", "Taxi_8"},
                                           StoredRangeCase{"CurrentMode", 7, 3, "LevelHasSet", "Level_1"},
                                           StoredRangeCase{"CurrentMode", -1, 0, "LevelHasSet", "Level_1"}),
                         [](const ::testing::TestParamInfo<StoredRangeCase>& info) {
                           const int v = info.param.stored;
                           // Spells out the minus sign because a gtest name cannot hold one: a
                           // stored taxi of -1 gives "CurrentTaxiMinus1".
                           return std::string(info.param.key) +
                                  (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

// The demo plays the menus and a whole fare, with the package's ads; that the seed reaches the runtime's generator
// is checked by the runner's own tests.
TEST_F(TaxiSim, SameSeedAndScriptGiveTheSameTraceByteForByte) {
  SimRun a = Run({"--seed", "7", "--script", DEMO_SCRIPT});
  SimRun b = Run({"--seed", "7", "--script", DEMO_SCRIPT});
  EXPECT_EQ(a.exitCode, 0) << a.err;
  // Without this, two runs that both wrote nothing would compare equal and pass.
  EXPECT_FALSE(a.trace.empty());
  EXPECT_EQ(std::hash<std::string>{}(a.trace), std::hash<std::string>{}(b.trace));
  EXPECT_EQ(a.trace, b.trace);
}

TEST(TaxiSimBinary, LinksNoWindowSoundOrGraphicsLibrary) {
  // The dynamic loader's own listing of what the binary needs, transitively.
  FILE* pipe = popen(("LD_TRACE_LOADED_OBJECTS=1 " + std::string(TAXI_SIM_PATH)).c_str(), "r");
  // With that variable set, the loader prints the libraries and exits without entering the
  // program's main, so no game runs here. popen goes through a shell, which is what makes the
  // assignment in front of the path work.
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) listing.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  // Guards the loop below, which only checks that names are absent: an empty or failed listing
  // would satisfy every one of those checks.
  ASSERT_NE(listing.find("libc.so"), std::string::npos) << "the listing worked: " << listing;
  for (const char* library : {"libSDL", "libGL", "libEGL", "libepoxy", "libX11", "libxcb", "libwayland", "libasound"})
    EXPECT_EQ(listing.find(library), std::string::npos) << library << " in\n" << listing;
}

// The whole script is checked before the run begins, so the trace must be empty even though the
// bad line is not the first. The message has to carry the line number between colons and the word
// "jump".
TEST_F(TaxiSim, ABadScriptLineExitsTwoBeforeAnyFrame) {
  SimRun run = Run({"--script", Script("bad_line.txt")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.trace.empty()) << run.trace;
  EXPECT_NE(run.err.find(":3:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("jump"), std::string::npos) << run.err;
}

TEST_F(TaxiSim, BadCommandLinesAndInputsExitTwo) {
  // Two different failures: this file breaks off in the middle of an object, while the next one is
  // valid JSON whose top level is a list where an object is needed.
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
    // The size check is for "--frobnicate", the one case with no second argument to print.
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(TaxiSim, DataFolderCarriesStoredSettingsToTheNextLaunch) {
  fs::path data = dir_ / "install";
  SimRun first = Run({"--scene", "GamePlay", "--data", data.string(), "--pref", "CurrentMode=2", "--pref", "Volume=0.5",
                      "--max-seconds", "0.5"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Passes no --pref, so the mode and volume found at the end can only have come from the data
  // folder.
  SimRun second = Run({"--scene", "GamePlay", "--data", data.string(), "--max-seconds", "0.5"});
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
  // Makes the look at the second to last record valid.
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[records.size() - 2]["kind"], "quit");
  EXPECT_EQ(records.back()["kind"], "prefs");
  // Two seconds at 30 frames a second is 60 frames, and the simulated time has to land on 2.0 at
  // that frame.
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
  // The report has to be the first record, ahead of any scene, so that whoever reads the trace
  // knows from the start that the stored progress was set aside.
  EXPECT_EQ(records.front()["kind"], "log");
  EXPECT_NE(records.front()["text"].get<std::string>().find("corrupt-1"), std::string::npos);
  EXPECT_NE(Find(records, "scene", "name", "MainMenu"), nullptr) << "the game starts up on an empty store";
}

TEST_F(TaxiSim, ScriptCanComeFromStandardInput) {
  fs::path script = dir_ / "stdin.txt";
  std::ofstream(script) << "until hub event=SetTheLevel within 2\n";
  // The file is connected to the process's standard input, and "-" tells the game to read its
  // script from there. The script has no quit line and no time limit is given, so the quit record
  // checked below shows that reaching the end of the script ends the run.
  SimRun run = Run({"--scene", "GamePlay", "--script", "-"}, script.string());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  auto records = run.Records();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[0]["kind"], "scene");
  EXPECT_NE(Find(records, "hub", "event", "SetTheLevel"), nullptr);
  EXPECT_EQ(records[records.size() - 2]["kind"], "quit");
}

// A data folder whose stored settings hold garbage: any launch that opens the store sets it aside, so it
// shows whether a refused launch touched the folder.
class RefusedLaunch : public TaxiSim {
 protected:
  void SetUp() override {
    // Has to run first: it creates the directory that the data folder is placed in.
    TaxiSim::SetUp();
    data_ = dir_ / "install";
    fs::create_directories(data_);
    std::ofstream(data_ / "settings.db", std::ios::binary) << kGarbage;
  }

  // Four separate signs of a launch that went too far: the settings changed, the settings moved
  // aside, a lock file created, a trace opened. The last one means something only for launches
  // that were given this trace path.
  void ExpectUntouched() {
    EXPECT_EQ(ReadFile(data_ / "settings.db"), kGarbage);
    EXPECT_FALSE(fs::exists(data_ / "settings.db.corrupt-1"));
    EXPECT_FALSE(fs::exists(data_ / "data.lock"));
    EXPECT_FALSE(fs::exists(dir_ / "trace.jsonl"));
  }

  // Takes a std::string and writes in binary mode, so NUL bytes inside the text reach the file.
  // Callers build such text with the s suffix, because a plain literal would be cut at its first
  // NUL.
  fs::path WriteInput(const std::string& name, const std::string& text) {
    fs::path file = dir_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  static constexpr const char* kGarbage = "not a settings database\n";
  fs::path data_;
};

TEST_F(RefusedLaunch, EveryBadArgumentIsRefusedBeforeAnyFileIsTouched) {
  using namespace std::string_literals;
  // Long enough to break the script's line limit, yet as a config of about 900,000 bytes still
  // small enough to reach the JSON parser, which must fail on the unclosed string. It also tests
  // the cap on message length, as an error that repeated the token would be huge.
  const std::string hugeToken(900'000, 'x');
  std::string deep = "{\"a\": ";
  // A hundred lists inside one object make 101 levels. The text is small and valid, so only its
  // depth can get it refused.
  for (int i = 0; i < 100; ++i) deep += "[";
  for (int i = 0; i < 100; ++i) deep += "]";
  deep += "}";
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Building the table writes all the input files before the first launch. Each case breaks one
  // rule, and the word it expects shows that this rule refused it. The edge date is the first
  // midnight past what a signed 64-bit count of nanoseconds since 1970 can hold, which ends on
  // 2262-04-11 shortly before midnight.
  const Case cases[] = {
      {{"--scene", "NoSuchScene"}, "NoSuchScene"},
      {{"--config", (dir_ / "folder").string()}, "folder"},
      {{"--script", (dir_ / "folder").string()}, "folder"},
      {{"--config", WriteInput("nul.json", "{\"a\": 1}\0{\"b\": "s).string()}, "NUL"},
      {{"--script", WriteInput("nul.txt", "wait 1\n\0quit\n"s).string()}, "NUL"},
      {{"--config", WriteInput("deep.json", deep).string()}, "deep"},
      {{"--config", WriteInput("big.json", "{\"a\": \"" + std::string(2'000'000, 'x') + "\"}").string()}, "larger"},
      {{"--config", WriteInput("token.json", "{\"a\": \"" + hugeToken).string()}, "not valid JSON"},
      {{"--script", WriteInput("wait.txt", "wait 1e30\n").string()}, "1000000"},
      {{"--script", WriteInput("within.txt", "until hub within 1e30\n").string()}, "1000000"},
      {{"--script", WriteInput("line.txt", "wait " + hugeToken + "\n").string()}, "longer than"},
      {{"--max-seconds", "1e300"}, "1000000"},
      // Every number of a script is bounded as times are: a huge time scale once overflowed the tween loops.
      {{"--script", WriteInput("timescale.txt", "timescale 1e300\n").string()}, "at most 100"},
      {{"--script", WriteInput("timescale2.txt", "timescale 101\n").string()}, "at most 100"},
      {{"--script", WriteInput("near.txt", "expect GameManager near=1e300,0,0,1\n").string()}, "at most 1000000"},
      {{"--script", WriteInput("radius.txt", "expect GameManager near=0,0,0,1e7\n").string()}, "at most 1000000"},
      {{"--script", WriteInput("click.txt", "click 1e300 5\n").string()}, "at most 100000"},
      // The simulated clock counts nanoseconds: instants it cannot hold, or not instants at all, are refused.
      {{"--config", WriteInput("early.json", R"({"clock": {"start": "1600-01-01T00:00:00Z"}})").string()},
       "clock.start"},
      {{"--config", WriteInput("late.json", R"({"clock": {"start": "2263-01-01T00:00:00Z"}})").string()},
       "clock.start"},
      {{"--config", WriteInput("edge.json", R"({"clock": {"start": "2262-04-12T00:00:00Z"}})").string()}, "2261-12-31"},
      {{"--config", WriteInput("bad.json", R"({"clock": {"start": "yesterday"}})").string()}, "clock.start"},
      {{"--script", "-", "--config", "-"}, "standard input"},
      {{"--trace", (dir_ / "folder").string()}, "--trace"},
      {{"--trace", (dir_ / "missing" / "trace.jsonl").string()}, "--trace"},
  };
  for (const Case& c : cases) {
    // Reads two arguments, so each case in the table must have at least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    // Every launch is given the data folder, so each one has something it could wrongly touch.
    args.insert(args.end(), {"--data", data_.string()});
    // The cases about --trace bring their own path, which is what they test, so they do not get a
    // second one.
    if (c.args[0] != "--trace") args.insert(args.end(), {"--trace", (dir_ / "trace.jsonl").string()});
    SimRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err.substr(0, 300);
    EXPECT_LT(run.err.size(), 1000u) << "a message repeats only a short excerpt of the input";
    ExpectUntouched();
  }
}

TEST_F(RefusedLaunch, ADataFolderThatCannotKeepTheSettingsIsRefusedBeforeAnyFrame) {
  // A dangling link in the file's place, such as one into a disk that is not mounted: left as it is.
  fs::remove(data_ / "settings.db");
  // The garbage file from SetUp had to be removed first, as a link cannot be created over an
  // existing name. The link's target folder does not exist, so the link leads nowhere.
  fs::create_symlink(dir_ / "unmounted" / "settings.db", data_ / "settings.db");
  struct Case {
    fs::path data;
    const char* mentions;
  };
  // procfs lets nobody, root included, create a file in a process's folder.
  const Case cases[] = {{"/proc/self/fdinfo", "cannot be written"}, {data_, "cannot be kept"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.string());
    SimRun run = Run({"--data", c.data.string(), "--script", DEMO_SCRIPT});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    EXPECT_TRUE(run.trace.empty()) << "no frame ran";
  }
  // These checks look at the link itself. A plain exists follows links and would report a dangling
  // one as absent, whether or not it had been left in place.
  EXPECT_TRUE(fs::is_symlink(data_ / "settings.db"));
  EXPECT_EQ(fs::read_symlink(data_ / "settings.db"), dir_ / "unmounted" / "settings.db");
  EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "settings.db.corrupt-1")));
}

TEST_F(RefusedLaunch, ADataFolderCannotWriteThroughALinkToAnotherFile) {
  // A file elsewhere that a link in the data folder names: neither the settings nor the lock may reach it.
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "someone else's file\n";
  struct Case {
    const char* link;
    const char* mentions;
  };
  const Case cases[] = {{"settings.db", "symbolic link"}, {"data.lock", "symbolic link"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // Each round starts from an empty folder with a single link in it, so the refusal can only be
    // due to that link. Removing the folder deletes the link from the round before, not the file
    // it points to.
    fs::remove_all(data_);
    fs::create_directories(data_);
    fs::create_symlink(victim, data_ / c.link);
    SimRun run = Run({"--data", data_.string(), "--script", DEMO_SCRIPT, "--trace", (dir_ / "trace.jsonl").string()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "trace.jsonl")) << "refused before the trace was opened";
    EXPECT_EQ(ReadFile(victim), "someone else's file\n");
    EXPECT_TRUE(fs::is_symlink(data_ / c.link));
  }
}

class SharedDataFolder : public TaxiSim {
 protected:
  // The values a launch on the folder finds, as its final prefs record shows them.
  nlohmann::json StoredValues(const fs::path& data) {
    // Reads the folder by launching the game on it, so no other launch may hold the folder at that
    // moment; a refused launch fails the exit code check and yields an empty object.
    SimRun run = Run({"--data", data.string(), "--max-seconds", "0.1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto records = run.Records();
    if (records.empty() || records.back()["kind"] != "prefs") return nlohmann::json::object();
    return records.back()["values"];
  }

  // Counts files set aside as damaged. Launches that compete for a folder must not take each
  // other's half-written settings for corruption.
  static int CorruptFiles(const fs::path& data) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(SharedDataFolder, ALaunchOnAFolderInUseIsRefusedAndChangesNothing) {
  const fs::path data = dir_ / "install";
  // Creates the folder and stores the 5 that the refused launch must not replace.
  ASSERT_EQ(Run({"--data", data.string(), "--pref", "Coins=5", "--max-seconds", "0.1"}).exitCode, 0);

  // This process plays the launch that holds the folder.
  const int held = ::open((data / "data.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  // Does not wait, so a lock held elsewhere fails the test instead of hanging it. The lock belongs
  // to this open file, and the close-on-exec flag keeps the launched game from inheriting the
  // descriptor.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  SimRun refused = Run({"--data", data.string(), "--pref", "Coins=9", "--max-seconds", "0.1"});
  ::close(held);

  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("in use by another launch"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.trace.empty());
  // Possible only because the lock was released above, since this is a launch as well. Finding 5
  // and not 9 shows that the refused launch stored nothing.
  EXPECT_EQ(StoredValues(data)["Coins"], 5);
  EXPECT_EQ(CorruptFiles(data), 0);
}

TEST_F(SharedDataFolder, LaunchesAtOnceOnOneFreshFolderLoseNothing) {
  const fs::path data = dir_ / "install";
  constexpr int kLaunches = 20;
  std::vector<Started> started;
  // All launches are started before any is waited for, so that they compete for the folder. Each
  // stores a key of its own, such as Launch7=7, so a lost write can be traced to its launch.
  for (int i = 0; i < kLaunches; ++i) {
    started.push_back(Start({"--data", data.string(), "--pref", "Launch" + std::to_string(i) + "=" + std::to_string(i),
                             "--max-seconds", "0.5"}));
  }
  std::vector<int> finished;
  for (int i = 0; i < kLaunches; ++i) {
    SimRun run = Wait(started[i]);
    // More than one may succeed, as a late launch can find the folder free again. Success is a
    // promise that the value was stored; the only failure accepted is a refusal because the folder
    // is in use.
    if (run.exitCode == 0) {
      finished.push_back(i);
    } else {
      EXPECT_EQ(run.exitCode, 2) << run.err;
      EXPECT_NE(run.err.find("in use by another launch"), std::string::npos) << run.err;
    }
  }
  ASSERT_FALSE(finished.empty()) << "one launch at least holds the folder";
  const nlohmann::json values = StoredValues(data);
  // The fallback of -1 is no launch's number, so a missing key cannot pass for a stored value.
  for (int i : finished) EXPECT_EQ(values.value("Launch" + std::to_string(i), -1), i) << "launch " << i << " exited 0";
  EXPECT_EQ(CorruptFiles(data), 0);
}

}  // namespace

// Every record of `kind` whose `field` equals `value`, in trace order.
std::vector<const nlohmann::json*> FindAll(const std::vector<nlohmann::json>& records, const std::string& kind,
                                           const std::string& field, const nlohmann::json& value) {
  // Holds pointers into the caller's vector, in rising address order, which must not change while
  // they are in use. The fare test relies on that order to tell earlier records from later ones.
  std::vector<const nlohmann::json*> out;
  for (const auto& r : records)
    if (r["kind"] == kind && r.contains(field) && r[field] == value) out.push_back(&r);
  return out;
}

// One chapter to play. The two modes store the unlock of their first level under different keys,
// so the key is part of the case.
struct FareCase {
  const char* name;
  int mode;
  const char* unlockKey;
};

class RideFare : public TaxiSim, public ::testing::WithParamInterface<FareCase> {};

TEST_P(RideFare, AFreshInstallPlaysLevelOneFromTheCallToThePayoutAndMovesOn) {
  const FareCase& c = GetParam();
  SimRun run = Run({"--scene", "GamePlay", "--pref", "CurrentMode=" + std::to_string(c.mode), "--script",
                    Script("ride_level_flow.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto records = run.Records();

  // The first entry reloads the scene once; only the second load starts the level.
  auto loads = FindAll(records, "scene", "name", "GamePlay");
  // At least two, because moving on to the next level loads the scene again.
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ((*loads[0])["f"], 1);
  EXPECT_EQ((*loads[1])["f"], 2);
  auto levelSet = FindAll(records, "hub", "event", "LevelHasSet");
  ASSERT_EQ(levelSet.size(), 2u);
  EXPECT_EQ((*levelSet[0])["args"], nlohmann::json::array({"Level_1"}));
  // The first two loads are on frames 1 and 2, so a later frame shows that the load about to be
  // replaced did not set a level.
  EXPECT_GT((*levelSet[0])["f"].get<int>(), 2);

  // Boarding holds the taxi for 5 s of game time (the time scale is 1 here).
  auto reached = FindAll(records, "hub", "event", "ReachedCustomer");
  auto aboard = FindAll(records, "hub", "event", "CustomerInTaxi");
  ASSERT_EQ(reached.size(), 1u);
  ASSERT_EQ(aboard.size(), 1u);
  EXPECT_NEAR((*aboard[0])["t"].get<double>() - (*reached[0])["t"].get<double>(), 5.0, 0.02);
  // Matching the kind against itself is how to ask FindAll for every record of one kind.
  auto drives = FindAll(records, "drive", "kind", "drive");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ((*drives[0])["target"], "pickup");
  EXPECT_EQ((*drives[1])["target"], "dropoff");
  for (const auto* d : drives) EXPECT_EQ((*d)["result"], "arrived");

  // The payout: the unlock flag and one counter run of 100 coins onto the balance the road's coins made (each coin
  // the taxi drove through on the way counted one).
  const nlohmann::json* unlock = Find(records, "pref", "key", c.unlockKey);
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ((*unlock)["value"], 1);
  auto coins = FindAll(records, "pref", "key", "MyCoins");
  ASSERT_FALSE(coins.empty());
  const nlohmann::json* arrived = Find(records, "hub", "event", "ReachedDestination");
  ASSERT_NE(arrived, nullptr);
  int roadCoins = 0;
  for (const auto* write : coins) {
    // Both pointers lead into the same vector, so comparing addresses compares places in the
    // trace. Before the arrival each write must raise the balance by exactly one: three road coins
    // are written as 1, 2, 3, and the last write of the run must then be 103.
    if (write < arrived) {
      EXPECT_EQ((*write)["value"], ++roadCoins) << "a road coin counts one";
    }
  }
  EXPECT_EQ((*coins.back())["value"], roadCoins + 100);

  // Next level: stored, the scene loads again and plays level 2.
  const nlohmann::json* next = Find(records, "press", "target", "GPUIController.NextLevel");
  ASSERT_NE(next, nullptr);
  auto levels = FindAll(records, "pref", "key", "CurrentLevel");
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ((*levels.back())["value"], 2);
  EXPECT_EQ((*levelSet[1])["args"], nlohmann::json::array({"Level_2"}));
  // The second level must be set after the press, which ties it to the player's choice and not to
  // the payout itself.
  EXPECT_GT((*levelSet[1])["f"].get<int>(), (*next)["f"].get<int>());
}

INSTANTIATE_TEST_SUITE_P(Chapters, RideFare,
                         ::testing::Values(FareCase{"City", 0, "LevelUnlocked01"},
                                           FareCase{"Offroad", 3, "LevelUnlocked31"}),
                         [](const ::testing::TestParamInfo<FareCase>& info) { return std::string(info.param.name); });

namespace {

TEST_F(TaxiSim, FilesAConfigNamesAreReadFromItsFolderBoundedAndNeverEchoed) {
  // The second analytics service's "General_Values" comes from a file; the package logs only its length.
  ::setenv("TAXI_TEST_SECRET", "do-not-trace-me", 1);
  const fs::path folder = dir_ / "configs";
  fs::create_directories(folder);
  // The log must give this text's size, 20 bytes, and not the text.
  const std::string document = R"({"EnableAds": false})";
  std::ofstream(folder / "general.json") << document;
  struct Case {
    std::string file;
    std::string logged;  // a log line holding this
  };
  // The launched game inherits the variable set above, so its own environ file holds the secret
  // and would expose any echo of the contents. Its length varies, hence no number there. The mem
  // file opens but fails when read from the start, and /dev/zero is a device that would never end.
  const Case cases[] = {
      {"general.json", "General_Values received: " + std::to_string(document.size()) + " bytes"},
      {"/proc/self/environ", "General_Values received: "},
      {"/proc/self/mem", "cannot be read"},
      {"/dev/zero", "is not a regular file"},
      {"missing.json", "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Rewritten for each case. The temporary stream is destroyed at the end of the statement,
    // which flushes and closes the file before the game reads it.
    std::ofstream(folder / "config.json")
        << R"({"secondAnalytics": {"remote": {"General_Values": {"file": ")" << c.file << R"("}}}})";
    // Run from another folder: a relative path is the config's, not the working folder's.
    SimRun run = Run({"--config", (folder / "config.json").string(), "--max-seconds", "6"});
    // Unlike a bad config, a file named inside it that cannot be used does not stop the launch; it
    // is only logged.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.trace.find("do-not-trace-me"), std::string::npos) << "a document's contents reached the trace";
    bool found = false;
    for (const auto& r : run.Records())
      if (r["kind"] == "log" && r["text"].get<std::string>().find(c.logged) != std::string::npos) found = true;
    EXPECT_TRUE(found) << "no log line with \"" << c.logged << "\"";
  }
  ::unsetenv("TAXI_TEST_SECRET");
}

}  // namespace
