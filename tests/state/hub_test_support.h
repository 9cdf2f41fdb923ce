/*
 * Shared helpers that turn hub activity into data a test can compare. Listener writes what its
 * handlers hear as label:text lines into a log the test owns, and RecordingSink stores trace
 * records in arrival order. TracingTo connects such a sink to a runtime through its options.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"
#include "platform/stored_settings.h"  // Runtime owns one; its destructor needs the full type
#include "platform/trace.h"

namespace taxitest {

// A subscriber whose member operations note what they heard into a shared log.
class Listener : public engine::ComponentOf<Listener> {
 public:
  static constexpr const char* kTypeName = "Listener";

  Listener(std::vector<std::string>* log, std::string label) : log_(log), label_(std::move(label)) {}

  void Note(const std::string& what) { log_->push_back(label_ + ":" + what); }
  void OnCutScene(const std::string& type, bool isEnter) { Note("cut " + type + (isEnter ? " enter" : " leave")); }
  void OnCoins(int val) { Note("coins " + std::to_string(val)); }
  std::string Kind() const {
    log_->push_back(label_ + ":kind");
    return kind;
  }

  std::string kind;

 private:
  // Not owned: the vector must outlive the listener, so fixtures declare it before the runtime.
  std::vector<std::string>* log_;
  std::string label_;
};

// Keeps every trace record.
class RecordingSink : public engine::TraceSink {
 public:
  struct Entry {
    std::string kind;
    nlohmann::ordered_json fields;
  };

  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    entries.push_back({std::string(kind), std::move(fields)});
  }

  // Returns copies, so the result stays valid after entries is cleared.
  std::vector<nlohmann::ordered_json> HubRecords() const {
    std::vector<nlohmann::ordered_json> out;
    for (const Entry& e : entries)
      if (e.kind == "hub") out.push_back(e.fields);
    return out;
  }

  std::vector<Entry> entries;
};

// Only the sink's address is stored, so the sink must outlive the runtime built from these
// options.
inline engine::Runtime::Options TracingTo(RecordingSink& sink) {
  engine::Runtime::Options options;
  options.trace = &sink;
  return options;
}

}  // namespace taxitest
