// The desktop game as a person starts it: the real `taxi` binary in a display, one process per iteration.
//   BM_LaunchToFirstFrame: from the program's start to its first drawn frame (its own log line), in the app's first
//   scene at 1280x720.
//   BM_BareProgramToFirstFrame: the floor of that launch, a bare SDL2 and OpenGL program, the same figures.
//   BM_PeakMemoryOfARideLevel: the largest resident size of a process that plays ride level 1 for ten seconds after
//   its call scene is skipped, the GL driver included.
// Run under a virtual display with llvmpipe held to two threads:
//   LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" build/dev/bench/launch_bench
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Ended {
  int status = -1;
  long maxRssKb = 0;
};

// Runs `program` with `args`, standard output to `out`, errors to /dev/null; its exit status and peak resident size.
Ended Run(const char* program, const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  Ended ended;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return ended;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return ended;
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.maxRssKb = usage.ru_maxrss;
  return ended;
}

Ended RunTaxi(const std::vector<std::string>& args) { return Run(TAXI_PATH, args); }

// The number after `prefix` on the first line of `file` that starts with it, else a negative number.
double LoggedMs(const fs::path& file, const std::string& prefix) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size()));
  return -1;
}

fs::path TempDir(const char* name) {
  const fs::path dir = fs::temp_directory_path() / (std::string("taxi-bench-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
  const fs::path dir = TempDir("launch");
  std::ofstream(dir / "script.txt") << "wait 0.05\n";
  std::vector<double> ms;
  long peakKb = 0;
  for (auto _ : state) {
    fs::remove_all(dir / "data");
    const Ended ended = RunTaxi({"--data", (dir / "data").string(), "--size", "1280x720", "--script",
                                 (dir / "script.txt").string(), "--trace", (dir / "trace.jsonl").string()});
    if (ended.status != 0) {
      state.SkipWithError("taxi failed");
      break;
    }
    peakKb = std::max(peakKb, ended.maxRssKb);
    std::ifstream in(dir / "trace.jsonl");
    const std::string prefix = "taxi: first frame drawn ";
    for (std::string line; std::getline(in, line);) {
      const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
      if (record.is_discarded() || record.value("kind", "") != "log") continue;
      const std::string text = record.value("text", "");
      if (text.rfind(prefix, 0) == 0) {
        ms.push_back(std::stod(text.substr(prefix.size())));
        break;
      }
    }
  }
  fs::remove_all(dir);
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of the launch: a bare SDL2 and OpenGL program opening the same window and drawing one triangle
// (bench/bare_window.cpp), timed and measured the same way.
void BM_BareProgramToFirstFrame(benchmark::State& state) {
  const fs::path dir = TempDir("bare");
  std::vector<double> ms;
  long peakKb = 0;
  for (auto _ : state) {
    const Ended ended = Run(BARE_WINDOW_PATH, {}, (dir / "out.txt").string());
    const double first = LoggedMs(dir / "out.txt", "first frame drawn ");
    if (ended.status != 0 || first < 0) {
      state.SkipWithError("the bare program failed");
      break;
    }
    ms.push_back(first);
    peakKb = std::max(peakKb, ended.maxRssKb);
  }
  fs::remove_all(dir);
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_BareProgramToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeakMemoryOfARideLevel(benchmark::State& state) {
  const fs::path dir = TempDir("memory");
  std::ofstream(dir / "script.txt") << "until hub event=LevelHasSet within 60\n"
                                       "press StartingCutScene.SkipCutScene\n"
                                       "wait 1\n"
                                       "control throttle on\n"
                                       "wait 10\n";
  long peakKb = 0;
  for (auto _ : state) {
    fs::remove_all(dir / "data");
    const Ended ended = RunTaxi({"--data", (dir / "data").string(), "--scene", "GamePlay", "--size", "1280x720",
                                 "--script", (dir / "script.txt").string()});
    if (ended.status != 0) {
      state.SkipWithError("taxi failed");
      break;
    }
    peakKb = std::max(peakKb, ended.maxRssKb);
  }
  fs::remove_all(dir);
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_PeakMemoryOfARideLevel)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
