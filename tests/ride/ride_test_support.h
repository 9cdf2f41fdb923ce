/*
 * Gives the ride tests a runtime that advances in fixed steps of a sixtieth of a second, and a
 * recorder of its trace. Tests act, run frames, then ask the recorder which hub events or log
 * lines appeared, usually clearing it first to isolate one step.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime.h"
#include "platform/trace.h"

namespace taxi::ridetest {

constexpr double kFrame = 1.0 / 60;

// Keeps the trace of a run, to read which hub events were raised and with what.
struct Recorder : engine::TraceSink {
  std::vector<nlohmann::ordered_json> records;
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    // The kind is stored among the other fields, so the queries below can filter on one flat
    // record.
    fields["kind"] = std::string(kind);
    records.push_back(std::move(fields));
  }
  // Raises of one hub event, in order, as their argument lists.
  std::vector<nlohmann::ordered_json> Raises(const std::string& event) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : records)
      if (r["kind"] == "hub" && r.value("event", "") == event) out.push_back(r["args"]);
    return out;
  }
  int Count(const std::string& event) const { return static_cast<int>(Raises(event).size()); }
  // The reasons of every TimerOver raised.
  std::vector<std::string> Reasons() const {
    std::vector<std::string> out;
    // Expects the first argument of TimerOver to be a string; another type would make get throw.
    for (const auto& args : Raises("TimerOver")) out.push_back(args[0].get<std::string>());
    return out;
  }
  // Matches against the record's whole JSON text, so any field can produce the hit, not just the
  // message.
  int Logged(const std::string& part) const {
    int n = 0;
    for (const auto& r : records)
      if (r["kind"] == "log" && r.dump().find(part) != std::string::npos) ++n;
    return n;
  }
  void Clear() { records.clear(); }
};

inline engine::Runtime::Options Traced(Recorder& trace) {
  engine::Runtime::Options o;
  o.trace = &trace;
  return o;
}

// A file that can't be opened gives an empty string and no error here; callers notice when parsing
// fails.
inline std::string ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(RIDE_TEST_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A runtime with a trace and helpers to run it.
class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() : rt_(Traced(trace_)) {}

  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so 0.15 seconds is 9 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt_.Frame(kFrame);
  }
  engine::SceneObject& Ground() {
    engine::SceneObject& ground = rt_.CreateObject("Ground");
    // The slab is 1 thick, so a centre at -0.5 puts its top at y = 0.
    ground.SetWorldPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>(engine::Vec3{2000, 1, 2000});
    return ground;
  }

  // Must stay declared before rt_, which gets a pointer to it: it is then built first and
  // destroyed last.
  Recorder trace_;
  engine::Runtime rt_;
};

}  // namespace taxi::ridetest
