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

}  // namespace engine
