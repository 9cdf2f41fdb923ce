#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/lifecycle_probe.h"
#include "platform/service_config.h"
#include "platform/services/service_hub.h"

namespace servicestest {

using engine::services::ServiceHub;

// What callbacks a test received, from any thread: their names in order and the thread of each.
class Calls {
 public:
  void Note(std::string what) {
    std::lock_guard lock(mutex_);
    names_.push_back(std::move(what));
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> Names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return names_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::vector<std::thread::id> threads_;
};

// Waits, without racing, until `done` holds or a generous bound passes; true when it held.
inline bool WaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A runtime whose services are built from a test's configuration, with frame helpers and trace queries.
class ServicesTest : public enginetest::EngineTest {
 protected:
  ServiceHub& Services(const nlohmann::json& config = nlohmann::json::object()) {
    rt.Statics<engine::ServiceConfig>().values = config;
    return ServiceHub::Of(rt);
  }
  // `count` frames of `seconds` each; the default is exact in binary, so that sums of frames meet due times
  // exactly.
  void Frames(int count, double seconds = 0.125) {
    for (int i = 0; i < count; ++i) rt.Frame(seconds);
  }
  std::vector<nlohmann::ordered_json> Records(const std::string& kind) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& [k, fields] : trace.records)
      if (k == kind) out.push_back(fields);
    return out;
  }
  // "format:action" of every ad record of `network`.
  std::vector<std::string> AdActions(const std::string& network) const {
    std::vector<std::string> out;
    for (const auto& r : Records("ad"))
      if (r["network"] == network) out.push_back(r["format"].get<std::string>() + ":" + r["action"].get<std::string>());
    return out;
  }
  std::vector<std::string> LogLines() const { return trace.LogLines(); }
  int LogLinesContaining(const std::string& text) const {
    int n = 0;
    for (const auto& line : LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  std::thread::id mainThread = std::this_thread::get_id();
};

}  // namespace servicestest
