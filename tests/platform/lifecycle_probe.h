#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

namespace enginetest {

// Records every callback it receives as "<label>:<callback>" into a shared log.
class Probe : public engine::ComponentOf<Probe> {
 public:
  static constexpr const char* kTypeName = "Probe";
  static void DescribeOperations(engine::Operations<Probe>& ops) {
    ops.Add("Ping", &Probe::Ping).Add("Count", &Probe::Count).Add("Name", &Probe::Name);
  }

  Probe(std::vector<std::string>* log, std::string label) : log_(log), label_(std::move(label)) {}

  void Ping() { Note("Ping"); }
  void Count(int n) { Note("Count(" + std::to_string(n) + ")"); }
  void Name(const std::string& s) { Note("Name(" + s + ")"); }
  const std::string& Label() const { return label_; }

  std::function<void(Probe&, const std::string&)> hook;  // runs after each note, to act from inside a callback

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
  void Note(const std::string& what) {
    if (log_) log_->push_back(label_ + ":" + what);
    if (hook) hook(*this, what);
  }
  std::vector<std::string>* log_;
  std::string label_;
};

}  // namespace enginetest
