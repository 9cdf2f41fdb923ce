#include "state/quantora_calls.h"

#include "platform/runtime.h"

namespace taxi::quantora_calls {

bool ControllerExists() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return rt && rt->FindFirstActiveByTypeName(kControllerType) != nullptr;
}

bool LogEvent(const std::string& eventName) {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return false;
  engine::Component* controller = rt->FindFirstActiveByTypeName(kControllerType);
  return controller && controller->CallOperation("logEvent", eventName);
}

}  // namespace taxi::quantora_calls
