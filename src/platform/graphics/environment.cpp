/*
 * Computes the share of fog over a distance, from 0 (none) to 1 (full), and gives access to the
 * Environment held by each runtime.
 */
#include "platform/graphics/environment.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace engine::graphics {

float FogSettings::Amount(float distance) const {
  if (!enabled || !(distance > 0)) return 0.0f;
  switch (mode) {
    case FogMode::Linear:
      // With no room between start and end the ramp becomes a step, which avoids dividing by zero.
      if (end <= start) return distance >= start ? 1.0f : 0.0f;
      return std::clamp((distance - start) / (end - start), 0.0f, 1.0f);
    case FogMode::Exponential:
      return std::clamp(1.0f - std::exp(-density * distance), 0.0f, 1.0f);
    case FogMode::ExponentialSquared: {
      const float k = density * distance;
      return std::clamp(1.0f - std::exp(-k * k), 0.0f, 1.0f);
    }
  }
  return 0.0f;
}

Environment& Environment::Of(Runtime& rt) { return rt.Statics<Environment>(); }

}  // namespace engine::graphics
