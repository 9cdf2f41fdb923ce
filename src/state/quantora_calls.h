#pragma once

#include <string>

namespace taxi {

// Game-side calls into the mediation package. Each call first looks for the package's controller in the loaded
// scenes and does nothing when there is none, so game code never needs to test for it.
namespace quantora_calls {

// Name of the controller component the calls look for.
inline constexpr const char* kControllerType = "Quantora";

// True when an active mediation controller exists.
bool ControllerExists();

// Sends an analytics event through the controller's `logEvent`; false when no controller exists.
bool LogEvent(const std::string& eventName);

}  // namespace quantora_calls
}  // namespace taxi
