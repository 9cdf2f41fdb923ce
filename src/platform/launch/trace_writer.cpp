/*
 * Formats trace records as JSON lines, gathering them in memory until Flush writes them out, while
 * a parsed copy stays in `recent_` until it is cleared separately.
 */
#include <nlohmann/json.hpp>

#include "platform/launch/trace_writer.h"

#include <cmath>

namespace engine::launch {

void TraceWriter::Record(std::string_view kind, nlohmann::ordered_json fields) {
  if (closed_) return;
  nlohmann::ordered_json record;
  // Rounded to milliseconds: frame 1 at 60 fps is 16.67 ms, stored as 0.017.
  record["t"] = realTime_ ? std::round(*realTime_ * 1000.0) / 1000.0
                          : std::round(static_cast<double>(frame_) * 1000.0 / fps_) / 1000.0;
  record["f"] = frame_;
  record["kind"] = std::string(kind);
  if (fields.is_object())
    for (auto& [key, value] : fields.items()) record[key] = std::move(value);
  // Invalid UTF-8 in a log line must not end the run: replace it.
  std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  line += '\n';
  pending_ += line;
  recent_.push_back(std::move(record));
}

void TraceWriter::Flush() {
  if (!pending_.empty()) {
    // A failure stays recorded, and the buffer is cleared regardless, so lost lines are not
    // retried.
    if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size()) failed_ = true;
    pending_.clear();
  }
  if (std::fflush(out_) != 0) failed_ = true;
}

void TraceWriter::Close() {
  Flush();
  closed_ = true;
}

}  // namespace engine::launch
