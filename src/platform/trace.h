#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Receives what the game did (scene loads, stored-settings writes, events, log lines...). The headless runner
// writes each record as a line of its trace; the desktop may keep none.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // `fields` are the record's own fields in order; the sink adds time, frame and kind.
  virtual void Record(std::string_view kind, nlohmann::ordered_json fields) = 0;
};

// The trace form of a float: the shortest decimal text that reads back as the same float, so 0.1f is written
// 0.1 and not 0.10000000149011612. NaN and the infinities, which JSON cannot hold, are written as null.
// Every float the trace holds (stored-settings writes, event arguments, the final values) goes through this.
nlohmann::ordered_json TraceFloat(float value);

}  // namespace engine
