// Plays free mode on the real taxi-sim binary, each run on a fresh data folder, and reads the task cycle from its
// trace.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// "CurrentCar" is never stored, so free mode spawns entry 0, the template "Taxi_1", as a root object of that name.
constexpr const char* kTaxi = "Taxi_1";
constexpr const char* kTasks = "GPUI/FreeMode/FreeModeTasks/";
// The free-mode start pose of content/freemode/tasks.json.
const double kStart[3] = {-332.5, 0.0, 360.6};

struct Trace {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  std::vector<const Json*> Logs(const std::string& prefix) const {
    std::vector<const Json*> out;
    for (const Json& r : records)
      if (r["kind"] == "log" && r["text"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(&r);
    return out;
  }
  std::vector<const Json*> Of(const std::string& kind, const std::string& field = "",
                              const std::string& value = "") const {
    std::vector<const Json*> out;
    for (const Json& r : records)
      if (r["kind"] == kind && (field.empty() || r.value(field, "") == value)) out.push_back(&r);
    return out;
  }
};

class FreeMode : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-free-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  Trace Play(const std::string& script) {
    static int counter = 0;
    const std::string n = std::to_string(counter++);
    const fs::path data = dir_ / ("data" + n);
    const std::vector<std::string> args{
        "--scene",       "GamePlay", "--data",   data.string(), "--pref",
        "CurrentMode=2", "--pref",   "Reload=1", "--script",    std::string(E2E_SCRIPTS_DIR) + "/" + script};
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / ("out" + n), dir_ / ("err" + n)));
    Trace trace;
    trace.exitCode = done.exitCode;
    trace.err = done.err;
    trace.records = e2e::ParseTrace(done.out);
    return trace;
  }

  fs::path dir_;
};

TEST_F(FreeMode, TheTaskCycleFromAFreshStartTakesSetUpOneFirstAndAgainFifthWithItsIcon) {
  const Trace trace = Play("free_task_cycle.txt");
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  EXPECT_TRUE(trace.Of("error").empty());

  // Spawned at the free-mode start, drivable: the body is not held kinematic.
  std::vector<const Json*> taxi = trace.Of("object", "path", kTaxi);
  ASSERT_FALSE(taxi.empty());
  const Json& first = *taxi.front();
  EXPECT_TRUE(first["active"].get<bool>());
  EXPECT_FALSE(first["kinematic"].get<bool>());
  for (int i : {0, 2}) EXPECT_NEAR(first["position"][i].get<double>(), kStart[i], 0.5) << i;

  std::vector<int> started;
  const std::string prefix = "FreeModeTaskEnabler: task set-up ";
  for (const Json* r : trace.Logs(prefix)) {
    const std::string text = (*r)["text"];
    if (text.find(" started") != std::string::npos) started.push_back(std::stoi(text.substr(prefix.size())));
  }
  EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 4, 1}));

  // Only the wrap makes the destination's icon, in the frame of the fifth task.
  std::vector<const Json*> icons = trace.Logs("FreeModeTaskEnabler: task set-up 1 destination icon created");
  ASSERT_EQ(icons.size(), 1u);
  std::vector<const Json*> starts = trace.Logs("FreeModeTaskEnabler: task set-up 1 started");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ((*icons[0])["f"], (*starts[1])["f"]);

  // Each of the first four tasks ended at its own destination, about one second after the taxi got there.
  std::vector<const Json*> complete = trace.Logs("FreeModeTaskDestination: task complete");
  ASSERT_EQ(complete.size(), 4u);
  for (int n = 0; n < 4; ++n)
    EXPECT_EQ((*complete[static_cast<std::size_t>(n)])["text"],
              "FreeModeTaskDestination: task complete (Task_" + std::to_string(n + 1) + ")");
  std::vector<const Json*> warps = trace.Of("warp", "target", "finish");
  ASSERT_EQ(warps.size(), 3u);
  for (std::size_t i = 0; i < warps.size(); ++i)
    EXPECT_NEAR((*complete[i + 1])["t"].get<double>() - (*warps[i])["t"].get<double>(), 1.0, 0.05);
  std::vector<const Json*> drives = trace.Of("drive");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ((*drives[0])["message"], "the task is offered");
  EXPECT_EQ((*drives[1])["message"], "the task is complete");

  std::vector<const Json*> fifth = trace.Of("object", "path", std::string(kTasks) + "Task_1");
  ASSERT_EQ(fifth.size(), 2u);
  EXPECT_TRUE((*fifth[1])["active"].get<bool>());
}

TEST_F(FreeMode, ADestinationReachedTwiceWithinASecondShowsTheSamePanelTwice) {
  const Trace trace = Play("free_finish_twice.txt");
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  std::vector<const Json*> complete = trace.Logs("FreeModeTaskDestination: task complete (Task_1)");
  ASSERT_EQ(complete.size(), 2u);
  std::vector<const Json*> arrivals = trace.Of("warp", "target", "finish");
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_LT((*arrivals[1])["t"].get<double>() - (*arrivals[0])["t"].get<double>(), 1.0);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NEAR((*complete[i])["t"].get<double>() - (*arrivals[i])["t"].get<double>(), 1.0, 0.05) << i;
  // The panel was closed between the two steps (the script's expects): the second one showed it again.
  std::vector<const Json*> closes = trace.Of("press", "target", "FreeModeTaskEnabler.TaskCheck");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_GT((*closes[0])["f"], (*complete[0])["f"]);
  EXPECT_LT((*closes[0])["f"], (*complete[1])["f"]);
}

TEST_F(FreeMode, ARestartOfTheSceneContinuesTheTaskCycle) {
  const Trace trace = Play("free_reload_continues.txt");
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  EXPECT_EQ(trace.Of("scene", "name", "GamePlay").size(), 2u);
  std::vector<const Json*> started = trace.Logs("FreeModeTaskEnabler: task set-up ");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ((*started[0])["text"], "FreeModeTaskEnabler: task set-up 1 started");
  EXPECT_EQ((*started[1])["text"], "FreeModeTaskEnabler: task set-up 2 started");
}

}  // namespace
