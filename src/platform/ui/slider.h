#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/component.h"

namespace engine::ui {

// A value picked on a range [min, max]. The value is always inside the range and, with whole numbers on, a whole
// number; every change of the value (by SetValue, a range change or the whole-numbers flag) runs the value-changed
// listeners with the new value, in the order they were added.
class Slider : public ComponentOf<Slider> {
 public:
  static constexpr const char* kTypeName = "Slider";
  static void DescribeOperations(Operations<Slider>& ops);

  using Listener = std::function<void(float value)>;

  Slider() = default;
  Slider(float min, float max, float value = 0, bool wholeNumbers = false);
  // A copy (template copy) carries the settings and value, not the listeners: they were added by code and may point
  // at the original.
  Slider(const Slider& other)
      : ComponentOf<Slider>(other),
        min_(other.min_),
        max_(other.max_),
        value_(other.value_),
        wholeNumbers_(other.wholeNumbers_),
        interactable_(other.interactable_) {}

  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }
  bool WholeNumbers() const { return wholeNumbers_; }
  bool Interactable() const { return interactable_; }
  // Value mapped to [0, 1] over the range (0 for an empty range).
  float NormalizedValue() const;

  // Clamped (and rounded with whole numbers on); listeners run when the stored value changes. NaN is ignored.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  void SetNormalizedValue(float normalized);
  // A reversed range is swapped. Re-clamps the value. NaN bounds are ignored.
  void SetRange(float min, float max);
  // Moves the other bound too when needed to keep min <= max.
  void SetMin(float min);
  void SetMax(float max);
  void SetWholeNumbers(bool on);
  // Only stops user dragging; SetValue still works.
  void SetInteractable(bool on) { interactable_ = on; }

  // Returns an id for RemoveValueChangedListener. Listeners may add or remove listeners while running; such changes
  // apply from the next change on.
  std::uint64_t AddValueChangedListener(Listener listener);
  bool RemoveValueChangedListener(std::uint64_t id);
  void ClearValueChangedListeners() { listeners_.clear(); }
  std::size_t ValueChangedListenerCount() const { return listeners_.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    Listener fn;
  };
  float Constrain(float value) const;
  void Store(float value, bool notify);

  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
  bool interactable_ = true;
  std::vector<Entry> listeners_;
  std::uint64_t nextListenerId_ = 1;
};

}  // namespace engine::ui
