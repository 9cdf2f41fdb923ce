// The game thread's share of the real analytics service: logging one event commits it to the SQLite queue.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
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
    HttpAnalyticsHost host{[](std::function<void()>) { return true; }, [](const std::string&) {}, {}};
    auto service = MakeHttpAnalytics(std::move(host), settings);
    const std::vector<Parameter> parameters = {
        {"LevelNo", std::int64_t{12}}, {"LevelType", std::string("Parking")}, {"Revenue", 0.0125}};
    for (auto _ : state) service->LogEvent("ad_impression", parameters);
    state.counters["queued"] = static_cast<double>(service->QueuedEvents());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_LogEventCommitsToTheQueue)->Unit(benchmark::kMicrosecond);

// The floor: a bare SQLite insert-and-commit of the same row (a fresh id and the event's text) in the queue's mode
// (WAL, synchronous NORMAL), with the statement prepared once. LogEvent should stay within 1.2x of it.
void BM_BareSqliteInsertAndCommit(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("taxi-sqlite-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  sqlite3* db = nullptr;
  if (sqlite3_open((folder / "events.db").c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("cannot open the database");
    return;
  }
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(
      db, "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, body TEXT NOT NULL)",
      nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO events (id, body) VALUES (?1, ?2)", -1, &insert, nullptr);
  const std::string body =
      R"({"id":"00000000-0000-4000-8000-000000000000","name":"ad_impression","time":1700000000000,"params":)"
      R"([["LevelNo",12],["LevelType","Parking"],["Revenue",0.0125]]})";
  long n = 0;
  for (auto _ : state) {
    const std::string id = "00000000-0000-4000-8000-" + std::to_string(1000000000000 + n++);
    sqlite3_bind_text(insert, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("the insert failed");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  fs::remove_all(folder);
}
BENCHMARK(BM_BareSqliteInsertAndCommit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
