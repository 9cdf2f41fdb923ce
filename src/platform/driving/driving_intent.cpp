/*
 * Keeps one slot per source and axis and derives each axis's value from the slot that became
 * active last. Set stamps a slot from the shared counter clock_ when its value leaves 0, and
 * Winner compares those stamps. Value looks the winner up at each call, so letting go of a control
 * shows at the next read. A reset request is held apart from the slots, and releasing sources does
 * not drop it.
 */
#include "platform/driving/driving_intent.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float Clamp(DrivingIntent::Axis axis, float v) {
  // NaN has to be caught first: std::clamp would pass it through, and as NaN is not equal to 0 the
  // slot would count as active.
  if (std::isnan(v)) return 0;
  return axis == DrivingIntent::Axis::Brake ? std::clamp(v, 0.0f, 1.0f) : std::clamp(v, -1.0f, 1.0f);
}

std::size_t Index(DrivingSource source) { return static_cast<std::size_t>(source); }
std::size_t Index(DrivingIntent::Axis axis) { return static_cast<std::size_t>(axis); }

}  // namespace

const char* DrivingSourceName(DrivingSource source) {
  switch (source) {
    case DrivingSource::Keys:
      return "keys";
    case DrivingSource::Touch:
      return "touch";
    case DrivingSource::Gamepad:
      return "gamepad";
    case DrivingSource::Autopilot:
      return "autopilot";
  }
  return "?";
}

void DrivingIntent::Set(DrivingSource source, Axis axis, float value) {
  Slot& slot = slots_[Index(source)][Index(axis)];
  const float v = Clamp(axis, value);
  if (v == 0) {
    // Clearing the stamp along with the value gives the source a new, later stamp when it is next
    // pressed.
    slot = {};
    return;
  }
  // Only becoming active makes a source the latest; changing an active value keeps its place.
  if (slot.since == 0) slot.since = ++clock_;
  slot.value = v;
}

void DrivingIntent::Set(DrivingSource source, float throttle, float brake, float steering) {
  Set(source, Axis::Throttle, throttle);
  Set(source, Axis::Brake, brake);
  Set(source, Axis::Steering, steering);
}

void DrivingIntent::Release(DrivingSource source) { slots_[Index(source)] = {}; }

void DrivingIntent::ReleaseAll() {
  for (auto& source : slots_) source = {};
}

std::optional<DrivingSource> DrivingIntent::Winner(Axis axis) const {
  std::optional<DrivingSource> best;
  std::uint64_t latest = 0;
  for (int s = 0; s < kDrivingSourceCount; ++s) {
    const Slot& slot = slots_[static_cast<std::size_t>(s)][Index(axis)];
    // Inactive slots have stamp 0 and never pass this test. With Keys stamped 1 and Touch stamped
    // 2, Touch wins; once Touch is cleared, Keys wins again with its old stamp.
    if (slot.since > latest) {
      latest = slot.since;
      best = static_cast<DrivingSource>(s);
    }
  }
  return best;
}

float DrivingIntent::Value(Axis axis) const {
  const std::optional<DrivingSource> winner = Winner(axis);
  return winner ? slots_[Index(*winner)][Index(axis)].value : 0.0f;
}

float DrivingIntent::Of(DrivingSource source, Axis axis) const { return slots_[Index(source)][Index(axis)].value; }

// One request is kept at most: a second one before it is taken replaces the first one's source.
void DrivingIntent::RequestReset(DrivingSource source) { reset_ = source; }

std::optional<DrivingSource> DrivingIntent::TakeResetRequest() {
  std::optional<DrivingSource> taken = reset_;
  reset_.reset();
  return taken;
}

}  // namespace engine
