#include "platform/graphics/color_gradient.h"

#include <algorithm>

namespace engine::graphics {

ColorGradient::ColorGradient(std::initializer_list<Key> keys, Mode mode) : mode_(mode) {
  for (const Key& k : keys) AddKey(k.t, k.color);
}

void ColorGradient::AddKey(float t, const Color& color) {
  t = Color::Clamp01(t);
  auto at = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Key& k) { return v < k.t; });
  keys_.insert(at, Key{t, color});
}

Color ColorGradient::Evaluate(float t) const {
  if (keys_.empty()) return Color::White();
  t = Color::Clamp01(t);
  // The first key strictly after t; the one before it is the last key at or below t.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Key& k) { return v < k.t; });
  if (next == keys_.begin()) return keys_.front().color;
  auto prev = std::prev(next);
  if (next == keys_.end() || prev->t == t) return prev->color;
  if (mode_ == Mode::Fixed) return next->color;
  const float span = next->t - prev->t;
  return Color::Lerp(prev->color, next->color, (t - prev->t) / span);
}

}  // namespace engine::graphics
