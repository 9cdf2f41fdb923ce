#pragma once

#include "platform/clock.h"

namespace engine {

class Runtime;

class Tweens {
 public:
  explicit Tweens(Runtime& runtime) : runtime_(runtime) {}
  // Frame step 8.
  void Advance(const Clock& clock) {}
  void Clear() {}

 private:
  Runtime& runtime_;
};

}  // namespace engine
