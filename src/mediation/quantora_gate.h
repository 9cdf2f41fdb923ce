#pragma once

#include <string>

#include "platform/component.h"
#include "platform/runtime.h"

namespace quantora {

// The one gate through which game code reaches the mediation package: the operations of its controller that the
// game calls. The controller implements it and opens the gate while it lives; game code asks Find() and skips the
// call when no gate is open. The package never calls game code through here.
class Gate {
 public:
  virtual ~Gate() = default;

  // Sends an analytics event with no parameters.
  virtual void logEvent(const std::string& eventName) = 0;

  // The open gate of the current runtime while its owner is active and enabled; nullptr otherwise.
  static Gate* Find();
  // Opens `gate` for the life of `owner` (the controller component), replacing any other.
  static void Open(engine::Component& owner, Gate& gate);
  // Closes the gate if `gate` is the open one.
  static void Close(engine::Runtime& rt, const Gate& gate);
};

}  // namespace quantora
