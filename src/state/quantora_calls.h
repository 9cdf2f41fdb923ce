#pragma once

#include <string>

namespace taxi {

// Game-side calls into the mediation package, through its typed gate. Each call does nothing when the package's
// controller is not there, so game code never needs to test for it.
namespace quantora_calls {

// True when the mediation controller's gate is open.
bool ControllerExists();

// Sends an analytics event through the controller's `logEvent`; false when no controller exists.
bool LogEvent(const std::string& eventName);

}  // namespace quantora_calls
}  // namespace taxi
