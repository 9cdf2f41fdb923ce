// Plays the cut scenes on the real taxi-sim binary: route events on the ride and offroad tracks, the second call
// scene's skip without the mediation controller, and the tutorial overlay across two launches of one installation.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kTaxi = "Taxi_2";  // the default taxi's copy

// One run's outcome as the tests read it. Records keep the order of the trace, so comparing
// indexes compares which happened first. exitCode starts at -1, so a Trace that was never filled
// in fails the check in Played.
struct Trace {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  // The `object` records of `path`, in order.
  std::vector<Json> Objects(const std::string& path) const {
    std::vector<Json> out;
    // The kind is tested first because a const Json may not be indexed with a key it lacks, and
    // only object records are relied on to have a path.
    for (const Json& r : records)
      if (r["kind"] == "object" && r["path"] == path) out.push_back(r);
    return out;
  }
  int Count(const std::string& kind) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Json& r : records) n += r["kind"] == kind;
    return n;
  }
  // Gives an index, not a record, so that a later search can start from it. `from` is inclusive,
  // and a start past the end finds nothing. The contains check must come before the const lookup
  // of `key`. Values compare as JSON, so the string "1" does not match the number 1.
  std::optional<std::size_t> First(const std::string& kind, const std::string& key, const Json& value,
                                   std::size_t from = 0) const {
    for (std::size_t i = from; i < records.size(); ++i)
      if (records[i]["kind"] == kind && records[i].contains(key) && records[i][key] == value) return i;
    return std::nullopt;
  }
  std::optional<std::size_t> Inspection(const std::string& path, std::size_t nth) const {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i]["kind"] == "object" && records[i]["path"] == path && seen++ == nth) return i;
    return std::nullopt;
  }
};

class Cutscenes : public ::testing::Test {
 protected:
  // Every test gets a fresh directory, and TearDown removes it even after a failed assertion.
  // Anything a failure message needs must therefore already be in the Trace.
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-cutscene-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays `script` on level `level` of `mode` from scene start, on the data folder `data` (a fresh one when empty);
  // the scene's one-time reload is taken as done.
  Trace Play(const std::string& script, int level, int mode, fs::path data = {}) {
    // Static, so it keeps counting across calls and tests in one process. Two launches in one test
    // then write to, say, out0.jsonl and out1.jsonl instead of overwriting each other.
    static int counter = 0;
    const std::string n = std::to_string(counter++);
    // A folder passed by the caller is kept as it is, which lets a second launch find what the
    // first one stored there.
    if (data.empty()) data = dir_ / ("data" + n);
    const fs::path out = dir_ / ("out" + n + ".jsonl");
    const fs::path err = dir_ / ("err" + n + ".txt");
    const std::vector<std::string> args{"--scene",  "GamePlay",
                                        "--data",   data.string(),
                                        "--pref",   "Reload=1",
                                        "--pref",   "CurrentLevel=" + std::to_string(level),
                                        "--pref",   "CurrentMode=" + std::to_string(mode),
                                        "--script", std::string(E2E_SCRIPTS_DIR) + "/" + script};
    Trace trace;
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, out, err));
    trace.exitCode = done.exitCode;
    trace.err = done.err;
    trace.records = e2e::ParseTrace(done.out);
    return trace;
  }

  fs::path dir_;
};

// A fatal assertion returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop the test as well. The closing prefs record shows that the run got to its end, and the
// empty check has to precede back().
void Played(const Trace& trace) {
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  ASSERT_FALSE(trace.records.empty());
  ASSERT_EQ(trace.records.back()["kind"], "prefs") << trace.err;
}

TEST_F(Cutscenes, ARouteEventVolumeFiresOnceHidesItselfAndItsSceneEndsOnTimeWhilePaused) {
  const Trace run = Play("cutscene_route_event.txt", 1, 0);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<Json> scene = run.Objects("GPUI/RouteScenes/RoadCrossingCutScene");
  const std::vector<Json> volume = run.Objects("Chapters/RouteEvents/RoadCross");
  const std::vector<Json> taxi = run.Objects(kTaxi);
  const std::vector<Json> controls = run.Objects("GPUI/DriveCanvas");
  // The exact counts tie the indexes below to the script's inspections. One more look at any of
  // these objects shifts the later entries. The lists differ in length, so equal indexes need not
  // belong to the same moment: scene[2] goes with taxi[1] and controls[1].
  ASSERT_EQ(scene.size(), 4u);
  ASSERT_EQ(volume.size(), 1u);
  ASSERT_EQ(taxi.size(), 3u);
  ASSERT_EQ(controls.size(), 2u);

  EXPECT_EQ(scene[0]["active"], true) << "the taxi on the volume plays its scene";
  EXPECT_EQ(volume[0]["active"], false) << "the volume hides itself";
  EXPECT_EQ(taxi[0]["kinematic"], true) << "the taxi is frozen";
  EXPECT_EQ(controls[0]["active"], false);

  // These two looks bracket the end of the scene, 0.4 s before and 0.2 s after its 4 s. A scene
  // timed by scaled time would still be up at the second one.
  EXPECT_EQ(scene[1]["active"], true) << "3.6 s into its 4 s at time scale 0";
  EXPECT_EQ(scene[2]["active"], false) << "over after 4.2 s of real time with the game paused";
  EXPECT_EQ(taxi[1]["kinematic"], false);
  EXPECT_EQ(controls[1]["active"], true);

  EXPECT_EQ(scene[3]["active"], false) << "the hidden volume does not fire again";
  EXPECT_EQ(taxi[2]["kinematic"], false);
}

TEST_F(Cutscenes, TheStormLeavesThePineTreeShown) {
  const Trace run = Play("cutscene_storm.txt", 1, 3);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<Json> pine = run.Objects("GPUI/RouteScenes/pinetree");
  const std::vector<Json> storm = run.Objects("GPUI/RouteScenes/StormCutscene");
  const std::vector<Json> map = run.Objects("GPUI/RouteScenes/mapcanvas");
  ASSERT_EQ(pine.size(), 2u);
  ASSERT_EQ(storm.size(), 2u);
  ASSERT_EQ(map.size(), 2u);
  // The pine and the map layer swap states between the two looks, while the storm comes and goes.
  EXPECT_EQ(pine[0]["active"], false);
  EXPECT_EQ(storm[0]["active"], true);
  EXPECT_EQ(map[0]["active"], false) << "the storm hides the map layer";
  EXPECT_EQ(storm[1]["active"], false);
  EXPECT_EQ(map[1]["active"], true);
  EXPECT_EQ(pine[1]["active"], true) << "ten seconds after the storm the tree still stands";
}

TEST_F(Cutscenes, CallSceneTwoSkipWithoutTheControllerOnlyClicksAndTheSceneHandsOverAtItsEnd) {
  const Trace run = Play("cutscene_call_two_no_controller.txt", 2, 3);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<Json> taxi = run.Objects(kTaxi);
  const std::vector<Json> scene = run.Objects("GPUI/CutsceneParent/CutSceneHandler");
  ASSERT_EQ(taxi.size(), 3u);
  ASSERT_EQ(scene.size(), 2u);
  EXPECT_EQ(taxi[0]["kinematic"], true) << "the taxi stands held while the story plays";

  const auto press = run.First("press", "target", "CutSceneHandler.SkipCutScene");
  ASSERT_TRUE(press);
  // The search starts at the press, so an earlier click cannot satisfy it. Both optionals are
  // asserted because they are dereferenced next.
  const auto click = run.First("audio", "clip", "audio/button_click", *press);
  ASSERT_TRUE(click) << "the skip plays its click";
  EXPECT_EQ(run.records[*click]["f"], run.records[*press]["f"]);
  // Both counts cover the whole run, not just the part after the press.
  EXPECT_EQ(run.Count("analytics"), 0) << "nothing is asked of the package";
  EXPECT_EQ(run.Count("ad"), 0);
  EXPECT_EQ(scene[0]["active"], true) << "the scene goes on";
  EXPECT_EQ(taxi[1]["kinematic"], true);

  const auto music = run.First("hub", "event", "GamePlayNormalSound", *press);
  // Searched from the press on, so the same event earlier in the run would not count. The index is
  // not used further, hence EXPECT.
  EXPECT_TRUE(music) << "the dialogue ran to its end";
  EXPECT_EQ(scene[1]["active"], false) << "the driver's path ended it";
  EXPECT_EQ(taxi[2]["kinematic"], false) << "StartGame released the taxi";
  ASSERT_EQ(run.Objects("GPUI/DriveCanvas").size(), 1u);
  EXPECT_EQ(run.Objects("GPUI/DriveCanvas")[0]["active"], true);
}

TEST_F(Cutscenes, TheTutorialShowsOnTheFirstActivationAfterInstallationAndNeverAgain) {
  // Both launches share this folder, and their order matters: the first has to store the flag that
  // the second reads.
  const fs::path data = dir_ / "installation";
  const Trace first = Play("cutscene_tutorial.txt", 1, 0, data);
  ASSERT_NO_FATAL_FAILURE(Played(first));
  const Trace second = Play("cutscene_tutorial.txt", 1, 0, data);
  ASSERT_NO_FATAL_FAILURE(Played(second));

  ASSERT_EQ(first.Objects("GPUI/DriveCanvas/Tutorial").size(), 1u);
  EXPECT_EQ(first.Objects("GPUI/DriveCanvas/Tutorial")[0]["active"], true);
  EXPECT_TRUE(first.First("pref", "key", "TutorialFirstTime"));
  // A missing key reads as 0 and fails, so this checks that the flag was still stored at the end
  // of the run.
  EXPECT_EQ(first.records.back()["values"].value("TutorialFirstTime", 0), 1);

  ASSERT_EQ(second.Objects("GPUI/DriveCanvas/Tutorial").size(), 1u);
  EXPECT_EQ(second.Objects("GPUI/DriveCanvas/Tutorial")[0]["active"], false) << "the second launch hides it";
  // The second launch must not write the flag again, not even with the same value.
  EXPECT_FALSE(second.First("pref", "key", "TutorialFirstTime"));
}

struct HintCase {
  const char* name;
  const char* script;
  bool upAtTheLastLook;  // the hint, at the script's last inspection of it
  const char* why;       // the log line's reason when it went; empty: it is still up
};

// Cutscenes already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TutorialHint : public Cutscenes, public ::testing::WithParamInterface<HintCase> {};

TEST_P(TutorialHint, GoesOnceThePlayerHasDrivenAndSteeredOrAfterSixSeconds) {
  const HintCase& c = GetParam();
  const Trace run = Play(c.script, 1, 0);
  ASSERT_NO_FATAL_FAILURE(Played(run));
  const std::vector<Json> looks = run.Objects("GPUI/DriveCanvas/Tutorial");
  // With fewer than two looks, front and back would be the same record and could not show a
  // change.
  ASSERT_GE(looks.size(), 2u);
  EXPECT_EQ(looks.front()["active"], true) << "the hint rides on the first controls";
  EXPECT_EQ(looks.back()["active"], c.upAtTheLastLook);
  bool gone = false;
  // rfind with position 0 matches only at the start of the text, so any reason is caught here and
  // then compared in full.
  for (const Json& r : run.records)
    if (r["kind"] == "log" && r["text"].get<std::string>().rfind("Tutorial: the hint goes", 0) == 0) {
      EXPECT_EQ(r["text"], std::string("Tutorial: the hint goes, ") + c.why);
      gone = true;
    }
  // An empty `why` begins with the terminating zero, so DrivenStraight expects no such log line,
  // while the other two cases require one.
  EXPECT_EQ(gone, *c.why != 0);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Drives, TutorialHint,
                         ::testing::Values(HintCase{"DrivenAndSteered", "cutscene_tutorial_driven.txt", false,
                                                    "the player has driven and steered"},
                                           HintCase{"DrivenStraight", "cutscene_tutorial_straight.txt", true, ""},
                                           HintCase{"LeftStanding", "cutscene_tutorial_idle.txt", false,
                                                    "its time on screen is over"}),
                         [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

}  // namespace
