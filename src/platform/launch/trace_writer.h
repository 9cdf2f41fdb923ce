#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/trace.h"

namespace engine::launch {

// Writes trace records as JSON Lines: {"t": real seconds (3 decimals), "f": frame, "kind": ..., fields...}.
// Keeps the records of the current frame so the runner can match `until` against them. Records reach the file only
// at Flush (the frame's trace flush), never part-way through a frame: whatever a record reports was saved by then.
class TraceWriter : public TraceSink {
 public:
  // `out` is not owned; `fps` turns frame numbers into real time exactly.
  TraceWriter(std::FILE* out, int fps) : out_(out), fps_(fps) {}

  void SetFrame(std::int64_t frame) { frame_ = frame; }
  // A real-time frame source: records carry this time instead of the frame's at `fps`.
  void SetRealTime(double seconds) { realTime_ = seconds; }
  void Record(std::string_view kind, nlohmann::ordered_json fields) override;
  void Flush();
  // Records after Close are dropped: the trace ends with its final record.
  void Close();

  const std::vector<nlohmann::ordered_json>& Recent() const { return recent_; }
  void ClearRecent() { recent_.clear(); }
  bool WriteFailed() const { return failed_; }

 private:
  std::FILE* out_;
  int fps_;
  std::int64_t frame_ = 0;
  std::optional<double> realTime_;
  bool closed_ = false;
  bool failed_ = false;
  std::vector<nlohmann::ordered_json> recent_;
  std::string pending_;  // written lines not yet handed to `out_`
};

}  // namespace engine::launch
