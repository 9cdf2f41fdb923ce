#include "state/quantora_calls.h"

#include "mediation/quantora_gate.h"

namespace taxi::quantora_calls {

bool ControllerExists() { return quantora::Gate::Find() != nullptr; }

bool LogEvent(const std::string& eventName) {
  quantora::Gate* gate = quantora::Gate::Find();
  if (!gate) return false;
  gate->logEvent(eventName);
  return true;
}

}  // namespace taxi::quantora_calls
