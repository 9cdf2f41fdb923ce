// Plays parking levels (mode 1) on the real taxi-sim binary, each run on a fresh data folder, and reads the level's
// outcome from its trace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// These paths have to equal the "path" of a trace record character for character, because Object
// compares whole strings; a wrong path simply matches nothing, and the count of arm readings then
// fails.
constexpr const char* kGateArm = "Chapters/ParkingScenery/Gate_1/Gate/Arm";
constexpr const char* kBarrierArm = "Chapters/ParkingScenery/Barrier_1/Barrier/Arm";
// The arms' turn about their z axis when open or raised (the gate and barrier state machines' poses).
constexpr double kGateOpenDeg = 90;
constexpr double kBarrierUpDeg = 80;

// The result of one finished run. Records keep the order in which they were written, so comparing
// two indices tells which event came first, even when both happened at the same time.
struct Trace {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  // Returns indices rather than records, so that a test can count the matches, compare their order
  // and still look up any field.
  template <class Match>
  std::vector<std::size_t> All(Match match) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (match(records[i])) out.push_back(i);
    return out;
  }
  double T(std::size_t i) const { return records[i]["t"].get<double>(); }
  // Valid only after Played has passed: back() on an empty vector is undefined, and "values" is
  // read from the closing "prefs" record.
  const Json& FinalValues() const { return records.back()["values"]; }
};

// The text is captured by value because the returned matcher outlives the argument. The kind is
// tested first, so "text" is not read from records of other kinds; a const lookup of an absent key
// is undefined in nlohmann::json.
auto Log(const std::string& text) {
  return [text](const Json& r) { return r["kind"] == "log" && r["text"] == text; };
}
// Counts starts of the clip; a record of the same clip with another action does not match.
auto Audio(const std::string& clip) {
  return [clip](const Json& r) { return r["kind"] == "audio" && r["clip"] == clip && r["action"] == "play"; };
}
// Matches a write of the key whatever was stored, so the tests check "value" themselves.
auto Pref(const std::string& key) {
  return [key](const Json& r) { return r["kind"] == "pref" && r["key"] == key; };
}
auto Object(const std::string& path) {
  return [path](const Json& r) { return r["kind"] == "object" && r["path"] == path; };
}
auto Kind(const std::string& kind) {
  return [kind](const Json& r) { return r["kind"] == kind; };
}

// The turn about z of an inspected arm, in degrees within (-180, 180].
double ArmTurn(const Json& record) {
  // Angles just below a full turn become small negative ones: 359.8 turns into -0.2 and so lies
  // within 0.5 of a lowered arm's 0, where the raw number would fail the comparison.
  double z = record["rotation"][2].get<double>();
  if (z > 180) z -= 360;
  return z;
}

class ParkingLevels : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-parking-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays `script` on parking level `level` from scene start, on a data folder of its own; the scene's one-time
  // reload is taken as done.
  Trace Play(const std::string& script, int level = 1) {
    // Shared by the tests of this process and never reset, so two plays inside one test get
    // different names, such as data0 and data1, and no stored values carry over.
    static int counter = 0;
    const std::string n = std::to_string(counter++);
    const fs::path data = dir_ / ("data" + n);
    const fs::path out = dir_ / ("out" + n + ".jsonl");
    const fs::path err = dir_ / ("err" + n + ".txt");
    // Every "--pref" takes the argument after it as key=value, so the pairs must stay together.
    std::vector<std::string> args{
        "--scene",       "GamePlay", "--data",   data.string(), "--pref",
        "CurrentMode=1", "--pref",   "Reload=1", "--pref",      "CurrentLevel=" + std::to_string(level),
        "--script",      script};
    Trace trace;
    // WaitSim blocks until the process has ended and reads the output files after that. If the
    // start failed, the exit code stays -1 and the records stay empty, which Played reports.
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, out, err));
    trace.exitCode = done.exitCode;
    trace.err = done.err;
    trace.records = e2e::ParseTrace(done.out);
    return trace;
  }
  Trace PlayScript(const std::string& name, int level = 1) {
    return Play(std::string(E2E_SCRIPTS_DIR) + "/" + name, level);
  }

  fs::path dir_;
};

// ASSERT macros leave just the function they stand in. Callers therefore wrap this in
// ASSERT_NO_FATAL_FAILURE, which ends the test before it reads records that are not there.
void Played(const Trace& trace) {
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  ASSERT_FALSE(trace.records.empty());
  ASSERT_EQ(trace.records.back()["kind"], "prefs") << trace.err;
}

TEST_F(ParkingLevels, DriveBayParksLevelOneAndTheCompleteDialogStoresItsUnlockAndPays) {
  const Trace run = PlayScript("parking_drive_bay.txt");
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto drives = run.All(Kind("drive"));
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(run.records[drives[0]]["result"], "arrived");
  // The step numbers are part of the compared text, so filling or parking one step earlier or
  // later leaves these lists empty and fails the test.
  const auto full = run.All(Log("LevelCompleteHandler: the fill ran full on qualifying step 41"));
  const auto parked = run.All(Log("LevelCompleteHandler: parked on qualifying step 42"));
  ASSERT_EQ(full.size(), 1u);
  ASSERT_EQ(parked.size(), 1u);
  const auto unlock = run.All(Pref("LevelUnlocked11"));
  ASSERT_EQ(unlock.size(), 1u);
  EXPECT_EQ(run.records[unlock[0]]["value"], 1);
  // The unlock has to be written after the parking was logged, not merely at some point of the
  // run.
  EXPECT_GT(unlock[0], parked[0]);
  EXPECT_EQ(run.FinalValues()["LevelUnlocked11"], 1);
  // No coins are passed in at the start, so the whole balance is this level's pay.
  EXPECT_EQ(run.FinalValues()["MyCoins"], 100);
  EXPECT_TRUE(run.All(Audio("audio/warning")).empty()) << "the drive touched an obstacle";
  EXPECT_TRUE(run.All(Audio("audio/jingle_level_fail")).empty());
}

class EveryLevel : public ParkingLevels, public testing::WithParamInterface<int> {};

TEST_P(EveryLevel, CanBeParkedFromItsSpawnWithoutTouchingAnything) {
  const int level = GetParam();
  const Trace run = PlayScript("parking_drive_bay.txt", level);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  EXPECT_TRUE(run.All(Audio("audio/warning")).empty());
  // The level number follows the mode digit used here: level 1 gives LevelUnlocked11 and level 10
  // gives LevelUnlocked110.
  EXPECT_EQ(run.FinalValues()["LevelUnlocked1" + std::to_string(level)], 1);
}
// Range leaves out its end, so this runs levels 1 to 10.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, testing::Range(1, 11),
                         [](const testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

TEST_F(ParkingLevels, TouchingAnObstacleTwiceWarnsOnceAndFailsTheLevelOnceTwoSecondsLater) {
  const Trace run = PlayScript("parking_obstacle_twice.txt");
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto warnings = run.All(Audio("audio/warning"));
  const auto fails = run.All(Audio("audio/jingle_level_fail"));
  // One warning for two touches shows that the second touch was silent, and the single fail jingle
  // that it started no second countdown.
  ASSERT_EQ(warnings.size(), 1u);
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_NEAR(run.T(fails[0]) - run.T(warnings[0]), 2.0, 0.05);
  // The key must be absent altogether; a stored 0 would fail here too.
  EXPECT_FALSE(run.FinalValues().contains("LevelUnlocked11"));
}

TEST_F(ParkingLevels, ParkingWithinTwoSecondsOfATouchLeavesTheLevelLostAndUnpaid) {
  const Trace run = PlayScript("parking_touch_then_park.txt");
  ASSERT_NO_FATAL_FAILURE(Played(run));
  // Without this check the test would also pass if the taxi had missed the bay, and would then say
  // nothing about a touch outweighing the parking.
  ASSERT_EQ(run.All(Log("LevelCompleteHandler: parked on qualifying step 42")).size(), 1u) << "the taxi did park";
  EXPECT_EQ(run.All(Audio("audio/jingle_level_fail")).size(), 1u);
  EXPECT_TRUE(run.All(Audio("audio/jingle_level_complete")).empty());
  EXPECT_TRUE(run.All(Pref("LevelUnlocked11")).empty());
  EXPECT_FALSE(run.FinalValues().contains("MyCoins"));
}

TEST_F(ParkingLevels, ABarrierRisesForTheTaxiAndFallsFiveSecondsAfterItLeaves) {
  const Trace run = PlayScript("parking_barrier.txt");
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto arm = run.All(Object(kBarrierArm));
  // The script must inspect the arm exactly four times, since the checks below go by position:
  // before the rise, raised, and twice after the leave.
  ASSERT_EQ(arm.size(), 4u);
  EXPECT_NEAR(ArmTurn(run.records[arm[0]]), 0, 0.5);
  EXPECT_NEAR(ArmTurn(run.records[arm[1]]), kBarrierUpDeg, 0.5);
  EXPECT_NEAR(ArmTurn(run.records[arm[2]]), kBarrierUpDeg, 0.5) << "4 s after the leave";
  EXPECT_NEAR(ArmTurn(run.records[arm[3]]), 0, 0.5) << "6.5 s after the leave";
}

TEST_F(ParkingLevels, AGateReenteredWithinFourSecondsStaysOpenPastTheEarlierClose) {
  const Trace run = PlayScript("parking_gate_reentry.txt");
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto arm = run.All(Object(kGateArm));
  ASSERT_EQ(arm.size(), 3u);
  EXPECT_NEAR(ArmTurn(run.records[arm[0]]), kGateOpenDeg, 0.5);
  // The last reading shows that 5.5 s are enough to close the gate, so an arm still open 5.5 s
  // after the first leave means that the re-entry cancelled that close.
  EXPECT_NEAR(ArmTurn(run.records[arm[1]]), kGateOpenDeg, 0.5) << "5.5 s after the first leave";
  EXPECT_NEAR(ArmTurn(run.records[arm[2]]), 0, 0.5) << "5.5 s after the last leave";
}

TEST_F(ParkingLevels, TheParkingTargetsFailOutsideParkingModeAndNameWhy) {
  // The stream is a temporary that is destroyed at the end of its statement, so the script is
  // flushed and closed before the simulator opens it.
  const fs::path script = dir_ / "bay.txt";
  { std::ofstream(script) << "wait 1\nwarp taxi bay\n"; }
  static int counter = 0;
  const fs::path data = dir_ / ("ride" + std::to_string(counter++));
  std::vector<std::string> args{"--scene",  "GamePlay", "--data",        data.string(), "--pref",
                                "Reload=1", "--pref",   "CurrentMode=0", "--script",    script.string()};
  e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / "out.jsonl", dir_ / "err.txt"));
  // Played would not fit here, as it demands exit code 0, while this run has to stop at the warp
  // with an error.
  EXPECT_EQ(done.exitCode, 1);
  EXPECT_NE(done.err.find("no parking level is running"), std::string::npos) << done.err;
}

}  // namespace
