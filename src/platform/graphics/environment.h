#pragma once

#include "platform/color.h"

namespace engine {
class Runtime;
}

namespace engine::graphics {

// How fog thickens with distance from the camera.
enum class FogMode {
  Linear,              // none at `start`, full at `end`
  Exponential,         // 1 - e^(-density * distance)
  ExponentialSquared,  // 1 - e^(-(density * distance)^2)
};

struct FogSettings {
  bool enabled = false;
  Color color{0.5f, 0.5f, 0.5f, 1.0f};
  FogMode mode = FogMode::ExponentialSquared;
  float density = 0.01f;  // per metre, for the exponential modes
  float start = 0.0f;     // metres, for linear fog
  float end = 300.0f;     // metres, for linear fog

  // How much fog covers a point `distance` metres from the camera: 0 none, 1 only fog. 0 when fog is off; a linear
  // fog whose end is not beyond its start is full from `start` on.
  float Amount(float distance) const;
};

// The lighting around a scene: its ambient light and its fog. One per runtime (they outlive scene loads, so a scene
// that wants its own sets them when it is built); the desktop reads them each frame.
struct Environment {
  Color ambientColor{0.2f, 0.2f, 0.2f, 1.0f};  // light that reaches every surface, added to the lights'
  FogSettings fog;
  // The sky's colour overhead in perspective views (the horizon takes the fog's); an alpha of 0, the default, leaves
  // each camera's clear colour there.
  Color skyColor{0.0f, 0.0f, 0.0f, 0.0f};

  // The runtime's environment.
  static Environment& Of(Runtime& rt);
};

}  // namespace engine::graphics
