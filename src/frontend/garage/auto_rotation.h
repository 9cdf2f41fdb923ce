#pragma once

#include "platform/component.h"

namespace taxi {

// Turns its object about the world's up axis at a steady rate, on real time so that it keeps turning while the game
// is paused. Disabling the component stops it where it is.
class AutoRotation : public engine::ComponentOf<AutoRotation>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "AutoRotation";

  float degreesPerSecond = 12;

 protected:
  void OnFrame() override;
};

}  // namespace taxi
