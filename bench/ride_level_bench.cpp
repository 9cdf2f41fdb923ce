// Ride level 1 played headless exactly as taxi-sim plays it, from the scene's first load through the call scene,
// the autopilot's drives to the pickup and the drop-off, to the payout: one iteration is one whole run (data folder,
// stored settings, content, scene builds, trace). `x_realtime` is simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "mediation/package_commands.h"
#include "platform/headless/runner.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(until hub event=LevelHasSet within 20
until audio clip=audio/phone_ring action=play within 30
press StartingCutScene.OnCallPicked
until hub event=GamePlayNormalSound within 30
wait 10
drive pickup
until hub event=CustomerInTaxi within 10
drive dropoff
wait 6
)";

// The `t` of the trace's last record: the simulated length of the run.
double LastTime(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.empty() ? 0 : nlohmann::json::parse(last).value("t", 0.0);
}

void BM_RideLevelOneFromCallToPayout(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("taxi-ride-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "ride.txt";
  std::ofstream(script) << kScript;
  engine::launch::GameEntry game{taxi::RegisterGameScenes, taxi::kFirstScene, quantora::RunPackageCommand,
                                 taxi::RunGameCommand};
  double simulated = 0;
  for (auto _ : state) {
    fs::remove_all(dir / "data");
    engine::launch::RunOptions options;
    options.scene = "GamePlay";
    options.dataDir = dir / "data";
    options.scriptFile = script.string();
    options.traceFile = dir / "trace.jsonl";
    std::ostringstream err;
    if (engine::headless::Run(options, game, err) != engine::launch::kExitOk) {
      state.SkipWithError(("the run failed: " + err.str()).c_str());
      break;
    }
    state.PauseTiming();
    simulated += LastTime(dir / "trace.jsonl");
    state.ResumeTiming();
  }
  state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["simulated_s"] =
      simulated / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  fs::remove_all(dir);
}
BENCHMARK(BM_RideLevelOneFromCallToPayout)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
