#pragma once

#include <nlohmann/json.hpp>

namespace engine {

// Behaviour of the simulated outside services (fill, latency, failures, answers...), one JSON object for all of
// them; each service reads its own member. Empty: every service succeeds promptly. Kept in the runtime's statics.
struct ServiceConfig {
  nlohmann::json values = nlohmann::json::object();
  // The run was given a configuration (taxi-sim or taxi --config): a configured simulation, whose package logs are on.
  bool given = false;
};

}  // namespace engine
