#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// An RGBA colour, each channel a float normally in [0, 1]. Default: opaque white.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr bool operator==(const Color&) const = default;

  // Channel-wise linear interpolation; `t` is not clamped (eases that overshoot pass through).
  static constexpr Color Lerp(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
  }
  // Every channel clamped to [0, 1]; NaN becomes 0.
  Color Clamped() const { return {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(a)}; }
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

  static float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
};

}  // namespace engine
