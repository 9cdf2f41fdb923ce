#pragma once

#include <initializer_list>
#include <vector>

#include "platform/color.h"

namespace engine::graphics {

// Colours over a parameter t in [0, 1] (the day-night cycle samples one by the fraction of the day). Keys are kept
// sorted by t; between two keys the colour is blended linearly, before the first and after the last it is held.
class ColorGradient {
 public:
  struct Key {
    float t = 0;  // in [0, 1]
    Color color;
  };
  enum class Mode {
    Blend,  // linear between neighbouring keys (default)
    Fixed,  // the colour of the first key at or after t: steps, no blending
  };

  // A gradient with no keys samples as opaque white.
  ColorGradient() = default;
  // Keys in any order; see AddKey.
  ColorGradient(std::initializer_list<Key> keys, Mode mode = Mode::Blend);

  // t is clamped to [0, 1] (NaN reads as 0). A key at the same t as an earlier one goes after it, so two keys at one
  // t make a sharp step: below t blends towards the first, at t and above starts from the second.
  void AddKey(float t, const Color& color);
  void ClearKeys() { keys_.clear(); }
  const std::vector<Key>& Keys() const { return keys_; }
  Mode GetMode() const { return mode_; }
  void SetMode(Mode mode) { mode_ = mode; }

  // The colour at t; t is clamped to [0, 1] (NaN reads as 0).
  Color Evaluate(float t) const;

 private:
  std::vector<Key> keys_;
  Mode mode_ = Mode::Blend;
};

}  // namespace engine::graphics
