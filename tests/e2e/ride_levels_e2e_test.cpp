// Plays ride levels on the real taxi-sim binary, each on a fresh data folder, and reads the level's outcome from
// its trace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The default taxi (stored "CurrentTaxi" 1) is spawned from the template "Taxi_2", as a root object of that name.
constexpr const char* kTaxi = "Taxi_2";
// The level decides which of these is the second car: the sight cases below use OtherCar for
// levels 3 and 7 and PoliceCar for level 5. Object() compares whole paths, so they must match the
// trace exactly.
constexpr const char* kOtherCar = "VehicleManager/Vehicles/OtherCar";
constexpr const char* kPoliceCar = "VehicleManager/Vehicles/PoliceCar";
// The sight zone's radius (scene data) plus half the second car's body diagonal: a centre farther off than this
// leaves no part of the car inside the zone.
constexpr double kOutOfSightDistance = 60.0 + 2.5;

// These numbers go into the stored "CurrentLevel" as they are. The unlock keys put a fixed "0"
// before them, without padding: level 7 gives "LevelUnlocked07" and level 10 gives
// "LevelUnlocked010".
constexpr int kSpyLevel = 3;
constexpr int kCriminalLevel = 5;
constexpr int kTwoPassengerLevel = 6;
constexpr int kCopLevel = 7;
constexpr int kLastLevel = 10;

// Everything a finished run left behind. Records keep the order in which they were written, and
// the tests hold indices into them, so "later" is a plain index comparison that also works for two
// events of the same frame.
struct Trace {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  // Index of the first record at or after `from` that `match` accepts, or none.
  template <class Match>
  std::optional<std::size_t> First(Match match, std::size_t from = 0) const {
    // The start is inclusive: a search from an event's own index can return that very record. A
    // start at or past the end finds nothing.
    for (std::size_t i = from; i < records.size(); ++i)
      if (match(records[i])) return i;
    return std::nullopt;
  }
  template <class Match>
  std::vector<std::size_t> All(Match match) const {
    // Indices come out in ascending order, so element 4 is the fifth occurrence. Check the size
    // before indexing.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (match(records[i])) out.push_back(i);
    return out;
  }
  // Seconds, as the tests use it. The record is const here, so a missing "t" is not inserted but
  // breaks the precondition of operator[].
  double T(std::size_t i) const { return records[i]["t"].get<double>(); }
  // Requires a non-empty trace whose last record is the stored values. Played() checks both, so
  // call it first. The reference lives as long as the trace.
  const Json& FinalValues() const { return records.back()["values"]; }
};

// The matchers capture their arguments by value because the returned lambda outlives the call.
// Each tests "kind" first: the short circuit keeps the later keys from being read on records of
// another kind, which may lack them.
auto Hub(const std::string& event) {
  return [event](const Json& r) { return r["kind"] == "hub" && r["event"] == event; };
}
// The whole argument array has to be equal, in length and order: an expected [true] does not match
// [true, 1].
auto Hub(const std::string& event, const Json& args) {
  return [event, args](const Json& r) { return r["kind"] == "hub" && r["event"] == event && r["args"] == args; };
}
auto Reason(const std::string& reason) { return Hub("TimerOver", Json::array({reason})); }
auto Pref(const std::string& key) {
  return [key](const Json& r) { return r["kind"] == "pref" && r["key"] == key; };
}
// An object is recorded repeatedly during a run, so a search from index i gives its state at the
// next sample, not at i itself.
auto Object(const std::string& path) {
  return [path](const Json& r) { return r["kind"] == "object" && r["path"] == path; };
}
// Used where the name of the next scene is what is being tested. Scene("MainMenu") would skip over
// a wrong load and find a later right one.
auto Kind(const std::string& kind) {
  return [kind](const Json& r) { return r["kind"] == kind; };
}
auto Scene(const std::string& name) {
  return [name](const Json& r) { return r["kind"] == "scene" && r["name"] == name; };
}
auto WarpOther(const std::string& target) {
  return [target](const Json& r) { return r["kind"] == "warp" && r["who"] == "other" && r["target"] == target; };
}

// Straight-line distance between the two centres, height included. Positions (0, 0, 0) and (60, 0,
// 25) give the root of 3600 + 625, which is 65 and so beyond the 62.5 limit.
double Distance(const Json& a, const Json& b) {
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = a["position"][i].get<double>() - b["position"][i].get<double>();
    sum += d * d;
  }
  return std::sqrt(sum);
}

class RideLevels : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-ride-e2e"); }
  // Runs after a failed test too, so the output files are gone by then and the assertion messages
  // have to carry what is needed to understand the failure.
  void TearDown() override { fs::remove_all(dir_); }

  // Plays `script` on level `level` of `mode` (0 ride, 3 offroad) from scene start, on a data folder of its own.
  // The scene's one-time reload is taken as done, so that the level starts in the first load.
  Trace Play(const std::string& script, int level, int mode = 0) {
    // Shared by all tests of the process, so numbering does not restart per test. It only has to
    // differ between calls: a test that plays twice gets two data folders and two traces.
    static int counter = 0;
    const std::string n = std::to_string(counter++);
    const fs::path data = dir_ / ("data" + n);
    const fs::path out = dir_ / ("out" + n + ".jsonl");
    const fs::path err = dir_ / ("err" + n + ".txt");
    // An installation that has been through the menus: a main menu reached from the level seeds nothing.
    std::vector<std::string> args{"--scene",  "GamePlay",
                                  "--data",   data.string(),
                                  "--pref",   "IsFirstTimeUser=1",
                                  "--pref",   "Reload=1",
                                  "--pref",   "CurrentLevel=" + std::to_string(level),
                                  "--pref",   "CurrentMode=" + std::to_string(mode),
                                  "--script", std::string(E2E_SCRIPTS_DIR) + "/" + script};
    Trace trace;
    // Blocks until the simulator has ended and then reads its output files, so the trace is parsed
    // only once it is complete.
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, out, err));
    trace.exitCode = done.exitCode;
    trace.err = done.err;
    // A line that is not valid JSON throws here, before the caller can look at the exit code.
    // Empty output gives no records, which Played() reports.
    trace.records = e2e::ParseTrace(done.out);
    return trace;
  }

  fs::path dir_;
};

// A run that played its script to the end and wrote its stored values last.
void Played(const Trace& trace) {
  // A failed ASSERT leaves only this helper, not the test, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE. The emptiness check must come before back(), which is undefined on an
  // empty vector.
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  ASSERT_FALSE(trace.records.empty());
  ASSERT_EQ(trace.records.back()["kind"], "prefs") << trace.err;
}

TEST_F(RideLevels, CopLevelIsWonByTheFifthHitAndNotBefore) {
  // The fourth warp away is also the fourth exit from the danger zone and reports "criminal"; only a won level
  // ignores later reasons, so the fifth hit still wins.
  const Trace run = Play("ride_hits_then_away.txt", kCopLevel);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<std::size_t> hits = run.All(Hub("CarHit"));
  // Has to be fatal, since hits[4] is read below.
  ASSERT_EQ(hits.size(), 5u);
  const auto caught = run.First(Reason("caught"));
  ASSERT_TRUE(caught);
  // Compares frames, not indices: the win has to fall in the same frame as the hit, whichever
  // record was written first.
  EXPECT_EQ(run.records[*caught]["f"], run.records[hits[4]]["f"]) << "won by the fifth hit, not an earlier one";

  // Both searches start at the beginning of the trace, so the index comparisons below also rule
  // out a success dialog or an unlock before the catch.
  const auto success = run.First(Hub("ShowLevelSuccessDialog"));
  const auto unlocked = run.First(Pref("LevelUnlocked07"));
  ASSERT_TRUE(success);
  ASSERT_TRUE(unlocked);
  EXPECT_GT(*success, *caught);
  EXPECT_GT(*unlocked, *caught);
  EXPECT_EQ(run.records[*unlocked]["value"], 1);
  EXPECT_TRUE(run.First(Hub("ManageCoinBar", Json::array({100})), *caught));
  // The default 0 turns a missing key into a failed comparison instead of an exception.
  EXPECT_EQ(run.FinalValues().value("LevelUnlocked07", 0), 1);
  // Takes the first sample in the whole trace, so the script must not record this dialog before
  // the level is won.
  const auto dialog = run.First(Object("GPUI/LevelCompleteDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(run.records[*dialog]["active"], true);
}

// The name becomes the suffix of the test name, and through it part of the scratch folder's name.
// It must be unique within the suite and use only characters gtest accepts.
struct BustedCase {
  const char* name;
  int level;
};

// RideLevels already derives from ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class HitLimit : public RideLevels, public ::testing::WithParamInterface<BustedCase> {};

TEST_P(HitLimit, FifthAndSixthHitsBustTheLevelAndNothingWinsIt) {
  const Trace run = Play("ride_six_hits.txt", GetParam().level);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<std::size_t> hits = run.All(Hub("CarHit"));
  ASSERT_EQ(hits.size(), 6u);
  const std::vector<std::size_t> busted = run.All(Reason("busted"));
  // The fifth hit reaches the limit and the sixth reports again, so being busted does not stop
  // later reports the way a win does.
  ASSERT_EQ(busted.size(), 2u);
  EXPECT_EQ(run.records[busted[0]]["f"], run.records[hits[4]]["f"]);
  EXPECT_EQ(run.records[busted[1]]["f"], run.records[hits[5]]["f"]);
  const std::vector<std::size_t> screens = run.All(Hub("ShowBustedScreen"));
  // With the comparisons below, this fixes the order report, screen, report, screen: each report
  // is followed by a screen of its own.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_GT(screens[0], busted[0]);
  EXPECT_LT(screens[0], busted[1]);
  EXPECT_GT(screens[1], busted[1]);

  EXPECT_FALSE(run.First(Hub("ShowLevelSuccessDialog")));
  EXPECT_FALSE(run.First(Hub("LogTheEvent", Json::array({"Level Success"}))));
  const std::string unlockKey = "LevelUnlocked0" + std::to_string(GetParam().level);
  EXPECT_FALSE(run.First(Pref(unlockKey)));
  // Stricter than checking for 1: even a stored 0 would fail, because the key must not exist.
  EXPECT_FALSE(run.FinalValues().contains(unlockKey));
  const auto dialog = run.First(Object("GPUI/LevelCompleteDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(run.records[*dialog]["active"], false);
  const auto failed = run.First(Object("GPUI/LevelFailDialog"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(run.records[*failed]["active"], true) << "a busted fare is a failed level";
  // Two busted screens but a single sound: the second report must not open the fail dialog again.
  EXPECT_EQ(run.All(Hub("LevelFailSound", Json::array({true}))).size(), 1u) << "opened once, not again by the repeat";
}

// The last argument names each test after its case. Without it gtest would number them.
INSTANTIATE_TEST_SUITE_P(SpecialLevels, HitLimit,
                         ::testing::Values(BustedCase{"Spy", kSpyLevel}, BustedCase{"Criminal", kCriminalLevel}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SightCase {
  const char* name;
  int level;
  const char* secondCar;
  // Whether the level is expected to report "lost". When false, the test demands that neither the
  // report nor its screen appears anywhere in the run.
  bool lost;
};

class OutOfSight : public RideLevels, public ::testing::WithParamInterface<SightCase> {};

TEST_P(OutOfSight, TheSecondCarThreeSecondsOutOfSightLosesEveryLevelButACriminalOne) {
  const SightCase& c = GetParam();
  const Trace run = Play("ride_out_of_sight.txt", c.level);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto away = run.First(WarpOther("away"));
  ASSERT_TRUE(away);

  // The case holds only if the car really stayed out of the zone past the 3 s, whatever its driver did meanwhile.
  int samples = 0;
  // Pairs each taxi sample with the next sample of the second car and measures between them. The
  // check stops 3.5 s after the warp, half a second past the deadline, since what the car does
  // later no longer matters.
  for (std::size_t i = *away; i < run.records.size(); ++i) {
    if (!Object(kTaxi)(run.records[i])) continue;
    const auto car = run.First(Object(c.secondCar), i);
    ASSERT_TRUE(car);
    ASSERT_EQ(run.records[*car]["active"], true);
    if (run.T(i) - run.T(*away) > 3.5) break;
    EXPECT_GT(Distance(run.records[i], run.records[*car]), kOutOfSightDistance) << "at t=" << run.T(i);
    ++samples;
  }
  // Without a minimum, a trace with no samples in that window would pass the distance check
  // without testing anything.
  EXPECT_GE(samples, 6);

  const std::vector<std::size_t> lost = run.All(Reason("lost"));
  if (!c.lost) {
    EXPECT_TRUE(lost.empty());
    EXPECT_FALSE(run.First(Hub("ShowCriminalLostScreen")));
    return;
  }
  // Exactly one report: the countdown must not fire again while the car stays away.
  ASSERT_EQ(lost.size(), 1u);
  // The exit is seen in the physics step of the frame after the warp.
  EXPECT_NEAR(run.T(lost[0]) - run.T(*away), 3.0, 0.05);
  EXPECT_TRUE(run.First(Hub("ShowCriminalLostScreen"), lost[0]));
}

INSTANTIATE_TEST_SUITE_P(Levels, OutOfSight,
                         ::testing::Values(SightCase{"Spy", kSpyLevel, kOtherCar, true},
                                           SightCase{"Cop", kCopLevel, kOtherCar, true},
                                           SightCase{"Criminal", kCriminalLevel, kPoliceCar, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RideLevels, ALostSpyShowsTheFailedDialogWhoseRetryPlaysTheLevelAgain) {
  const Trace run = Play("ride_lost_then_retry.txt", kSpyLevel);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto lost = run.First(Reason("lost"));
  ASSERT_TRUE(lost);
  const auto jingle = run.First(Hub("LevelFailSound", Json::array({true})), *lost);
  ASSERT_TRUE(jingle) << "the failed dialog plays its jingle";
  EXPECT_EQ(run.records[*jingle]["f"], run.records[*lost]["f"]) << "at once, in the frame the spy is lost";
  EXPECT_TRUE(run.First(Hub("LogTheEvent", Json::array({"Level Fail"})), *lost));
  // Each array only carries an event name. Both music events must come with [false] after the
  // loss, so neither track plays on under the dialog.
  for (const Json& music : {Json::array({"GamePlayNormalSound"}), Json::array({"GamePlayCriminalChaseSound"})})
    EXPECT_TRUE(run.First(Hub(music[0].get<std::string>(), Json::array({false})), *lost)) << music;

  // The first taxi sample at or after the loss, so it must be taken while the dialog is still open
  // and before the retry.
  const auto taxi = run.First(Object(kTaxi), *lost);
  ASSERT_TRUE(taxi);
  EXPECT_EQ(run.records[*taxi]["kinematic"], true) << "the taxi stands still under the dialog";

  const auto retry =
      run.First([](const Json& r) { return r["kind"] == "press" && r["target"] == "GPUIController.RestartLevel"; });
  ASSERT_TRUE(retry);
  const std::vector<std::size_t> loads = run.All(Scene("GamePlay"));
  // One load from the start and one from the retry. This count relies on Play() storing Reload=1,
  // because the one-time reload would add another.
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_GT(loads[1], *retry);
  const std::vector<std::size_t> boardings = run.All(Hub("CustomerInTaxi"));
  ASSERT_EQ(boardings.size(), 2u);
  EXPECT_GT(boardings[1], loads[1]) << "the retried level is played to the boarding again";
}

// The thing entering the sight zone is the second car itself, coming back before the 3 s are over.
TEST_F(RideLevels, TheSecondCarBackInSightCancelsTheLossAndItsNextExitStartsAFreshThreeSeconds) {
  const Trace run = Play("ride_back_in_sight.txt", kSpyLevel);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<std::size_t> aways = run.All(WarpOther("away"));
  ASSERT_EQ(aways.size(), 2u);
  const auto back = run.First(WarpOther("sight"), aways[0]);
  ASSERT_TRUE(back);
  ASSERT_LT(*back, aways[1]);
  // Makes the test meaningful. With exits at 0 s and 4 s, a countdown that was not cancelled would
  // report at 3 s, while a fresh one reports at 7 s.
  ASSERT_GT(run.T(aways[1]) - run.T(aways[0]), 3.5) << "the first deadline passed before the second exit";

  const std::vector<std::size_t> lost = run.All(Reason("lost"));
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_GT(lost[0], aways[1]);
  EXPECT_NEAR(run.T(lost[0]) - run.T(aways[1]), 3.0, 0.05);
}

// Something other than the second car entering the sight zone: the taxi moved to its spawn point within the 3 s
// takes the city's colliders there into its zone while the second car stays far out of it.
TEST_F(RideLevels, AnotherColliderEnteringTheSightZoneCancelsTheLoss) {
  const Trace run = Play("ride_something_else_in_sight.txt", kSpyLevel);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto away = run.First(WarpOther("away"));
  ASSERT_TRUE(away);
  const auto moved =
      run.First([](const Json& r) { return r["kind"] == "warp" && r["who"] == "taxi" && r["target"] == "spawn"; });
  ASSERT_TRUE(moved);
  // The move has to beat the deadline, or the loss would be reported before anything could cancel
  // it.
  ASSERT_LT(run.T(*moved) - run.T(*away), 3.0);

  int samples = 0;
  // Has no time limit, unlike the check in OutOfSight: the second car must stay out of the zone
  // until the trace ends, so its own return cannot be what cancelled the loss.
  for (std::size_t i = *moved; i < run.records.size(); ++i) {
    if (!Object(kTaxi)(run.records[i])) continue;
    const auto car = run.First(Object(kOtherCar), i);
    ASSERT_TRUE(car);
    EXPECT_GT(Distance(run.records[i], run.records[*car]), kOutOfSightDistance) << "at t=" << run.T(i);
    ++samples;
  }
  ASSERT_GE(samples, 8);
  // A missing report proves something only if the trace goes on well past the moment it was due.
  EXPECT_GT(run.records.back()["t"].get<double>() - run.T(*away), 5.0) << "the run outlasts the 3 s";
  EXPECT_TRUE(run.All(Reason("lost")).empty());
  EXPECT_FALSE(run.First(Hub("ShowCriminalLostScreen")));
}

struct DangerCase {
  const char* name;
  const char* script;
  int level;
  // The reason "criminal" is the same in every case, but the escaped screen is expected on the spy
  // level and must be absent on the criminal one.
  bool escapedScreen;
};

class DangerZone : public RideLevels, public ::testing::WithParamInterface<DangerCase> {};

TEST_P(DangerZone, FiveSecondsInsideOrAFourthExitReportsCriminal) {
  const DangerCase& c = GetParam();
  const Trace run = Play(c.script, c.level);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  // The danger bar is the trace's mark for the zone: [true] is an entry and [false] an exit.
  const std::vector<std::size_t> entries = run.All(Hub("InitDangerBar", Json::array({true})));
  const std::vector<std::size_t> exits = run.All(Hub("InitDangerBar", Json::array({false})));
  const std::vector<std::size_t> criminal = run.All(Reason("criminal"));
  ASSERT_EQ(criminal.size(), 1u);
  ASSERT_FALSE(entries.empty());

  // Converted to std::string because == on two const char* would compare addresses. The script
  // decides which of the two rules is tested.
  if (std::string(c.script) == "ride_danger_stay.txt") {
    ASSERT_EQ(entries.size(), 1u);
    // An exit after the report is allowed. One before it would mean that the five seconds were not
    // spent inside in one stretch.
    ASSERT_TRUE(exits.empty() || exits[0] > criminal[0]) << "the second car stayed inside";
    EXPECT_NEAR(run.T(criminal[0]) - run.T(entries[0]), 5.0, 0.05);
  } else {
    ASSERT_EQ(exits.size(), 4u);
    EXPECT_EQ(run.records[criminal[0]]["f"], run.records[exits[3]]["f"]) << "at the fourth exit, not an earlier one";
  }

  // Compares presence with the expected flag, so one line covers both the cases that need the
  // screen and those that forbid it.
  EXPECT_EQ(run.First(Hub("ShowCriminalEscapedScreen"), criminal[0]).has_value(), c.escapedScreen);
  EXPECT_FALSE(run.First(Hub("ShowLevelSuccessDialog")));
}

INSTANTIATE_TEST_SUITE_P(Levels, DangerZone,
                         ::testing::Values(DangerCase{"CriminalStays", "ride_danger_stay.txt", kCriminalLevel, false},
                                           DangerCase{"CriminalFourExits", "ride_danger_exits.txt", kCriminalLevel,
                                                      false},
                                           DangerCase{"SpyFourExits", "ride_danger_exits.txt", kSpyLevel, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RideLevels, TwoPassengerLevelIsWonOnlyByTheSecondDelivery) {
  const Trace run = Play("ride_two_passengers.txt", kTwoPassengerLevel);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<std::size_t> deliveries = run.All(Hub("ReachedDestination"));
  ASSERT_EQ(deliveries.size(), 2u);

  const auto secondPickup = run.First(Object("Chapters/Levels/Level_6/PickupPoints/PickupPoint_1"), deliveries[0]);
  ASSERT_TRUE(secondPickup);
  EXPECT_EQ(run.records[*secondPickup]["active"], true) << "the second passenger's pickup opens";
  const auto dialogBetween = run.First(Object("GPUI/LevelCompleteDialog"), deliveries[0]);
  ASSERT_TRUE(dialogBetween);
  // Guarantees that the sample shows the state between the deliveries. A sample after the second
  // one would show the dialog open and say nothing about the first.
  ASSERT_LT(*dialogBetween, deliveries[1]);
  EXPECT_EQ(run.records[*dialogBetween]["active"], false);
  EXPECT_TRUE(run.First(Hub("CustomerInTaxi"), *secondPickup));

  const auto unlocked = run.First(Pref("LevelUnlocked06"));
  // Searched from the start of the trace, so the comparison below fails if the first delivery
  // already unlocked the level.
  ASSERT_TRUE(unlocked);
  EXPECT_GT(*unlocked, deliveries[1]);
  EXPECT_EQ(run.records[*unlocked]["value"], 1);
  const auto success = run.First(Hub("LogTheEvent", Json::array({"Level Success"})));
  ASSERT_TRUE(success);
  EXPECT_GT(*success, deliveries[1]);
  // Only the second argument matters here, so the array is not compared as a whole. The size test
  // must come first, because reading element 1 of a shorter array is undefined.
  const std::vector<std::size_t> leavings = run.All([](const Json& r) {
    return r["kind"] == "hub" && r["event"] == "PlayCutScene" && r["args"].size() == 2 && r["args"][1] == false;
  });
  ASSERT_EQ(leavings.size(), 1u);
  EXPECT_GT(leavings[0], deliveries[1]);
  const auto dialogAfter = run.First(Object("GPUI/LevelCompleteDialog"), deliveries[1]);
  ASSERT_TRUE(dialogAfter);
  EXPECT_EQ(run.records[*dialogAfter]["active"], true);
  EXPECT_EQ(run.FinalValues().value("LevelUnlocked06", 0), 1);
}

// The mode alone decides whether the taxi is held, and the script alone decides which scene
// follows. The four cases cross the two.
struct PauseCase {
  const char* name;
  int mode;
  const char* script;
  bool frozen;
  const char* loads;
};

class PauseDialog : public RideLevels, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseDialog, HoldsTheTaxiOnlyInRideModeAndItsButtonsLoadTheirScene) {
  const PauseCase& c = GetParam();
  const Trace run = Play(c.script, 1, c.mode);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto pause =
      run.First([](const Json& r) { return r["kind"] == "press" && r["target"] == "GPUIController.ShowPauseDialog"; });
  ASSERT_TRUE(pause);
  const auto before = run.First(Object(kTaxi));
  ASSERT_TRUE(before);
  ASSERT_LT(*before, *pause);
  // Shows that the taxi was moving freely before the pause. Otherwise a kinematic taxi afterwards
  // would not prove that the dialog holds it.
  EXPECT_EQ(run.records[*before]["kinematic"], false);
  const auto during = run.First(Object(kTaxi), *pause);
  ASSERT_TRUE(during);
  EXPECT_EQ(run.records[*during]["kinematic"], c.frozen);
  const auto dialog = run.First(Object("GPUI/PauseDialog"), *pause);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(run.records[*dialog]["active"], true);

  // Searching from the taxi's sample also requires that the sample was taken before the scene
  // changed, so it belongs to the paused level.
  const auto load = run.First(Kind("scene"), *during);
  ASSERT_TRUE(load);
  EXPECT_EQ(run.records[*load]["name"], c.loads);
  EXPECT_EQ(run.records[*load]["how"], "load");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PauseDialog,
    ::testing::Values(PauseCase{"RideRestart", 0, "ride_pause_then_restart.txt", true, "GamePlay"},
                      PauseCase{"RideMainMenu", 0, "ride_pause_then_main_menu.txt", true, "MainMenu"},
                      PauseCase{"OffroadRestart", 3, "ride_pause_then_restart.txt", false, "GamePlay"},
                      PauseCase{"OffroadMainMenu", 3, "ride_pause_then_main_menu.txt", false, "MainMenu"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RideLevels, NextLevelAfterTheLastLevelsPayoutKeepsItAndGoesToTheMainMenu) {
  const Trace run = Play("ride_next_level_after_payout.txt", kLastLevel);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const auto unlocked = run.First(Pref("LevelUnlocked010"));
  ASSERT_TRUE(unlocked) << "the level was paid out";
  const auto next = run.First(
      [](const Json& r) { return r["kind"] == "press" && r["target"] == "GPUIController.NextLevel"; }, *unlocked);
  ASSERT_TRUE(next);

  // Keeps the last write after the press. If there was none it stays empty, and an empty optional
  // never equals a number, so the check below fails.
  std::optional<int> lastStored;
  for (std::size_t i = *next; i < run.records.size(); ++i)
    if (Pref("CurrentLevel")(run.records[i])) lastStored = run.records[i]["value"].get<int>();
  EXPECT_EQ(lastStored, kLastLevel);
  // Checks the values written at the end as well, since a player returning later starts from
  // these.
  EXPECT_EQ(run.FinalValues().value("CurrentLevel", 0), kLastLevel);
  const auto load = run.First(Kind("scene"), *next);
  ASSERT_TRUE(load);
  EXPECT_EQ(run.records[*load]["name"], "MainMenu");
  // The main menu being the next scene is not enough: the level must not load at any later point
  // either.
  EXPECT_FALSE(run.First(Scene("GamePlay"), *next));
}

TEST_F(RideLevels, AChaseLevelPlaysTheSameTraceTwice) {
  // The police car drives after the taxi the whole time: physics and its driver in the trace.
  const Trace a = Play("ride_out_of_sight.txt", kCriminalLevel);
  const Trace b = Play("ride_out_of_sight.txt", kCriminalLevel);
  ASSERT_NO_FATAL_FAILURE(Played(a));
  ASSERT_NO_FATAL_FAILURE(Played(b));
  // Must be fatal and come before the loop, which indexes b by the size of a. It also catches a
  // trace that is merely a shorter copy of the other.
  ASSERT_EQ(a.records.size(), b.records.size());
  // Whole records are compared without tolerance, positions and times included. It stops at the
  // first difference, as that is where the runs part.
  for (std::size_t i = 0; i < a.records.size(); ++i) ASSERT_EQ(a.records[i], b.records[i]) << "record " << i;
}

}  // namespace
