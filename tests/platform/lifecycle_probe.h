#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assert.h"
#include "platform/runtime.h"

namespace enginetest {

using Log = std::vector<std::string>;

// Records every callback it receives as "<label>:<callback>" into a shared log.
class Probe : public engine::ComponentOf<Probe>,
              public engine::FrameCalls,
              public engine::LateFrameCalls,
              public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "Probe";
  static void DescribeOperations(engine::Operations<Probe>& ops) {
    ops.Add("Ping", &Probe::Ping).Add("Pong", &Probe::Pong).Add("Count", &Probe::Count).Add("Name", &Probe::Name);
  }

  Probe(Log* log, std::string label) : log_(log), label_(std::move(label)) {}

  void Ping() { Note("Ping"); }
  void Pong() { Note("Pong"); }
  void Count(int n) { Note("Count(" + std::to_string(n) + ")"); }
  void Name(const std::string& s) { Note("Name(" + s + ")"); }
  const std::string& Label() const { return label_; }

  // Adds "<label>:<what>" to the log, then runs the hook.
  void Note(const std::string& what) {
    if (log_) log_->push_back(label_ + ":" + what);
    if (hook && hooksEnabled) hook(*this, what);
  }

  std::function<void(Probe&, const std::string&)> hook;  // runs after each note, to act from inside a callback
  static inline bool hooksEnabled = true;                // off while a fixture's runtime shuts down

  // ---- timed routines for the tests; each notes `what` when it gets past its wait ----

  engine::Routine WaitScaled(double seconds, std::string what) {
    co_await engine::WaitSeconds{seconds};
    Note(what);
  }
  engine::Routine WaitReal(double seconds, std::string what) {
    co_await engine::WaitRealSeconds{seconds};
    Note(what);
  }
  // Notes "<what>0", "<what>1"... once per frame, each after a NextFrame.
  engine::Routine EachFrame(int frames, std::string what) {
    for (int i = 0; i < frames; ++i) {
      co_await engine::NextFrame{};
      Note(what + std::to_string(i));
    }
  }
  engine::Routine Until(std::function<bool()> condition, std::string what) {
    co_await engine::WaitUntil{condition};
    Note(what);
  }
  engine::Routine Inner(std::string what) {
    Note(what + " inner start");
    co_await engine::WaitSeconds{0.05};
    Note(what + " inner waited");
    co_await engine::NextFrame{};
    Note(what + " inner end");
  }
  engine::Routine Outer(std::string what) {
    Note(what + " outer start");
    co_await Inner(what);
    Note(what + " outer end");
  }
  engine::Routine Throwing(std::string what) {
    co_await engine::NextFrame{};
    Note(what + " throws");
    if (!what.empty()) throw std::runtime_error("boom from " + what);
    Note(what + " unreachable");
  }
  engine::Routine AwaitsThrowing(std::string what) {
    co_await Throwing(what);
    Note(what + " after nested throw");
  }
  // Deactivates its own object after one frame, then tries to go on.
  engine::Routine DeactivatesItself(std::string what) {
    co_await engine::NextFrame{};
    Note(what + " deactivating");
    Object().SetActive(false);
    Note(what + " still in the same run");
    co_await engine::NextFrame{};
    Note(what + " after deactivation");
  }

 protected:
  void OnCreated() override { Note("created"); }
  void OnActivated() override { Note("activated"); }
  void OnDeactivated() override { Note("deactivated"); }
  void OnFirstFrame() override { Note("first"); }
  void OnFrame() override { Note("frame"); }
  void OnLateFrame() override { Note("late"); }
  void OnPhysicsStep() override { Note("physics"); }
  void OnFocusChanged(bool f) override { Note(f ? "focus" : "blur"); }
  void OnAppQuit() override { Note("quit"); }
  void OnDestroyed() override { Note("destroyed"); }

 private:
  Log* log_;
  std::string label_;
};

// Keeps the trace records a runtime writes (the engine's log lines among them).
class TraceRecorder : public engine::TraceSink {
 public:
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    records.emplace_back(std::string(kind), std::move(fields));
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (const auto& [kind, fields] : records)
      if (kind == "log") out.push_back(fields.value("text", std::string()));
    return out;
  }
  std::vector<std::pair<std::string, nlohmann::ordered_json>> records;
};

// Entries of `log` from index `from` on.
inline Log Since(const Log& log, std::size_t from) {
  return Log(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end());
}

// Entries of `log` that start with `prefix`.
inline Log Matching(const Log& log, const std::string& prefix) {
  Log out;
  for (const auto& e : log)
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

inline int CountOf(const Log& log, const std::string& entry) {
  int n = 0;
  for (const auto& e : log) n += e == entry ? 1 : 0;
  return n;
}

// A runtime with a trace recorder attached, a shared log, and frame helpers.
// Fixed steps are off (fixed step 0) so that logs hold only the calls a test is about; tests of physics steps turn
// them on with rt.SetFixedStep(0.02), the engine's default.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { rt.SetFixedStep(0); }
  // The runtime's shutdown still calls the probes (deactivation, destruction); their hooks may capture state of the
  // test body that is gone by then, so hooks are off from the end of the body until the runtime is gone.
  void TearDown() override { Probe::hooksEnabled = false; }

  static engine::Runtime::Options WithTrace(TraceRecorder& trace) {
    engine::Runtime::Options options;
    options.trace = &trace;
    return options;
  }

  // Runs one frame and returns what it logged.
  Log Step(double seconds = 1.0 / 60) {
    const std::size_t from = log.size();
    rt.Frame(seconds);
    return Since(log, from);
  }
  // Runs `frames` frames and returns what they logged.
  Log Run(int frames, double seconds = 1.0 / 60) {
    const std::size_t from = log.size();
    for (int i = 0; i < frames; ++i) rt.Frame(seconds);
    return Since(log, from);
  }
  Probe& AddProbe(engine::SceneObject& object, const std::string& label) {
    return object.AddComponent<Probe>(&log, label);
  }
  Probe& MakeProbe(const std::string& name, engine::SceneObject* parent = nullptr, bool active = true) {
    return AddProbe(rt.CreateObject(name, parent, active), name);
  }
  // A probe whose notes (past its lifecycle) are stamped into `frameOf` with the frame they happened in.
  Probe& StampedProbe(const std::string& name) {
    Probe& p = MakeProbe(name);
    p.hook = [this](Probe& self, const std::string& what) { frameOf[what] = self.RT().Time().frame; };
    log.clear();
    return p;
  }
  std::map<std::string, std::int64_t> frameOf;

  struct HooksBackOn {
    ~HooksBackOn() { Probe::hooksEnabled = true; }
  };

  Log log;
  TraceRecorder trace;
  HooksBackOn hooksBackOn;  // destroyed after the runtime
  engine::Runtime rt{WithTrace(trace)};
};

// Installs an assert handler that records programmer errors for the life of the guard.
class AssertRecorder {
 public:
  AssertRecorder()
      : previous_(engine::SetAssertHandler(
            [this](const std::string& message, const char*, int) { messages.push_back(message); })) {}
  ~AssertRecorder() { engine::SetAssertHandler(std::move(previous_)); }
  AssertRecorder(const AssertRecorder&) = delete;
  AssertRecorder& operator=(const AssertRecorder&) = delete;

  std::vector<std::string> messages;

 private:
  engine::AssertHandler previous_;
};

}  // namespace enginetest
