// The game thread's share of the real analytics service: logging one event commits it to the SQLite queue.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/services_http/http_analytics.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::services;

// A typical ad event with three typed parameters, queued while the endpoint is unreachable (the sender waits out
// a long back-off, so only the commit is measured). The queue grows by one event per iteration.
void BM_LogEventCommitsToTheQueue(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("taxi-analytics-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  {
    HttpAnalyticsSettings settings;
    settings.endpoint = "http://127.0.0.1:9";
    settings.dataFolder = folder;
    settings.retryDelay = [](int) { return std::chrono::hours(1); };
    HttpAnalyticsHost host{[](std::function<void()>) { return true; }, [](const std::string&) {}};
    auto service = MakeHttpAnalytics(std::move(host), settings);
    const std::vector<Parameter> parameters = {
        {"LevelNo", std::int64_t{12}}, {"LevelType", std::string("Parking")}, {"Revenue", 0.0125}};
    for (auto _ : state) service->LogEvent("ad_impression", parameters);
    state.counters["queued"] = static_cast<double>(service->QueuedEvents());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_LogEventCommitsToTheQueue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
