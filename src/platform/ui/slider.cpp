/*
 * Keeps a number inside a range and tells listeners when it changes. The setters that can alter
 * the value end in Store, which fits the candidate with Constrain, stops if nothing changed, and
 * only then writes and notifies. Range and whole-number setters write their own fields first, so
 * Store re-fits the current value to the new rules.
 */
#include "platform/ui/slider.h"

#include "platform/runtime.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void Slider::DescribeOperations(Operations<Slider>& ops) {
  ops.Add("SetValue", &Slider::SetValue)
      .Add("SetNormalizedValue", &Slider::SetNormalizedValue)
      .Add("SetInteractable", &Slider::SetInteractable);
}

// NaN bounds leave the default range in place, and a NaN value starts at the minimum.
Slider::Slider(float min, float max, float value, bool wholeNumbers) : wholeNumbers_(wholeNumbers) {
  if (!std::isnan(min) && !std::isnan(max)) {
    min_ = std::min(min, max);
    max_ = std::max(min, max);
  }
  value_ = Constrain(std::isnan(value) ? min_ : value);
}

float Slider::NormalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

float Slider::Constrain(float value) const {
  float lo = min_;
  float hi = max_;
  if (wholeNumbers_) {
    // Rounding can leave the range, so the clamp comes last. For 0.5 to 3.7, the limits become 1
    // and 3, and 3.6 rounds to 4 and ends at 3. A range such as 0.2 to 0.8 keeps its own bounds,
    // because std::clamp needs lo <= hi.
    value = std::round(value);
    // The whole numbers inside the range, when there are any.
    if (std::ceil(lo) <= std::floor(hi)) {
      lo = std::ceil(lo);
      hi = std::floor(hi);
    }
  }
  return std::clamp(value, lo, hi);
}

void Slider::Store(float value, bool notify) {
  const float next = Constrain(value);
  if (next == value_) return;
  value_ = next;
  if (!notify) return;
  // From copies: listeners may change the list, or the value again.
  const auto listeners = listeners_;
  const float stored = value_;
  for (const Entry& e : listeners)
    if (e.fn) RT().Dispatch(this, "value-changed listener", [&] { e.fn(stored); });
}

void Slider::SetValue(float value) {
  if (!std::isnan(value)) Store(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
  if (!std::isnan(value)) Store(value, false);
}

void Slider::SetNormalizedValue(float normalized) {
  if (std::isnan(normalized)) return;
  SetValue(min_ + (max_ - min_) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::SetRange(float min, float max) {
  if (std::isnan(min) || std::isnan(max)) return;
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  Store(value_, true);
}

void Slider::SetMin(float min) {
  if (std::isnan(min)) return;
  // Raising the other bound first keeps SetRange from swapping them: on 0 to 1, SetMin(5) gives 5
  // to 5, not 1 to 5.
  SetRange(min, std::max(min, max_));
}

void Slider::SetMax(float max) {
  if (std::isnan(max)) return;
  SetRange(std::min(min_, max), max);
}

void Slider::SetWholeNumbers(bool on) {
  wholeNumbers_ = on;
  Store(value_, true);
}

std::uint64_t Slider::AddValueChangedListener(Listener listener) {
  const std::uint64_t id = nextListenerId_++;
  listeners_.push_back({id, std::move(listener)});
  return id;
}

bool Slider::RemoveValueChangedListener(std::uint64_t id) {
  return std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }) > 0;
}

}  // namespace engine::ui
