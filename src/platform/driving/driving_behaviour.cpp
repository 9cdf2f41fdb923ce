/*
 * Keeps one set of handling multipliers in force for a runtime. Both SetPreset forms and SetCustom
 * end in Install, which records the choice and gives VehicleBody a function that runs ApplyTo on a
 * car's handling. Of supplies the runtime pointer that Install and the logging need, so it has to
 * come first.
 */
#include "platform/driving/driving_behaviour.h"

#include <algorithm>
#include <array>

#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// CurrentName indexes this by the Preset value, so the order must match the enum.
const std::array<std::string, 3> kNames = {"Simulator", "Arcade", "Custom"};

const DrivingBehaviourValues kSimulator{};
const DrivingBehaviourValues kArcade{.gripScale = 1.4f,
                                     .maxSteerScale = 1.0f,
                                     .steerAtTopSpeedScale = 1.75f,
                                     .steerRateScale = 1.5f,
                                     .rollInfluenceScale = 0.33f,
                                     .dampingScale = 1.3f};

// Zero, negative and NaN scales become 1, which leaves the handling value as it was.
float Positive(float v) { return v > 0 ? v : 1.0f; }

}  // namespace

// Multiplies in place, so applying it twice to the same handling compounds the scales.
void DrivingBehaviourValues::ApplyTo(VehicleHandling& h) const {
  h.grip = std::clamp(h.grip * Positive(gripScale), 0.01f, 100.0f);
  h.maxSteerDeg = std::clamp(h.maxSteerDeg * Positive(maxSteerScale), 0.0f, 80.0f);
  // Capped by the maxSteerDeg just computed, so the order of these two lines matters: 24 degrees
  // times 1.75 gives 42, but a limit of 35 holds it at 35.
  h.steerAtTopSpeedDeg = std::clamp(h.steerAtTopSpeedDeg * Positive(steerAtTopSpeedScale), 0.0f, h.maxSteerDeg);
  h.steerRateDegPerSec = std::clamp(h.steerRateDegPerSec * Positive(steerRateScale), 1.0f, 3600.0f);
  h.rollInfluence = std::clamp(h.rollInfluence * Positive(rollInfluenceScale), 0.0f, 1.0f);
  h.dampingCompression *= Positive(dampingScale);
  h.dampingRelaxation *= Positive(dampingScale);
}

DrivingBehaviour& DrivingBehaviour::Of(Runtime& rt) {
  DrivingBehaviour& b = rt.Statics<DrivingBehaviour>();
  b.rt_ = &rt;
  return b;
}

const std::string& DrivingBehaviour::CurrentName() const { return kNames[static_cast<std::size_t>(preset_)]; }

// Custom also yields the simulator values here, not the ones in force; SetPreset turns Custom away
// before asking.
const DrivingBehaviourValues& DrivingBehaviour::ValuesOf(Preset preset) {
  return preset == Preset::Arcade ? kArcade : kSimulator;
}

// The match is exact and case-sensitive. "Custom" gives nullopt, so SetPreset by that name logs
// and returns false.
std::optional<DrivingBehaviour::Preset> DrivingBehaviour::PresetNamed(std::string_view name) {
  if (name == kNames[0]) return Preset::Simulator;
  if (name == kNames[1]) return Preset::Arcade;
  return std::nullopt;
}

void DrivingBehaviour::SetPreset(Preset preset) {
  if (preset == Preset::Custom) return;  // custom values come with SetCustom
  Install(preset, ValuesOf(preset));
}

bool DrivingBehaviour::SetPreset(std::string_view name) {
  const std::optional<Preset> preset = PresetNamed(name);
  if (!preset) {
    rt_->Log("Driving behaviour \"" + std::string(name) + "\" is unknown; keeping \"" + CurrentName() + "\"");
    return false;
  }
  SetPreset(*preset);
  return true;
}

void DrivingBehaviour::SetCustom(const DrivingBehaviourValues& values) { Install(Preset::Custom, values); }

void DrivingBehaviour::Install(Preset preset, const DrivingBehaviourValues& values) {
  // Must be worked out before the assignments below, which would make it true every time.
  const bool same = preset_ == preset && values_ == values;
  preset_ = preset;
  values_ = values;
  // Re-binding every car costs a walk of the world; setting the preset in force again (each level does) is free.
  if (same) return;
  if (values == kSimulator) {
    VehicleBody::SetHandlingAdjustment(*rt_, {});
  } else {
    // Captures the values by copy, because the function outlives this call and the caller's
    // reference.
    VehicleBody::SetHandlingAdjustment(*rt_, [values](VehicleHandling& h) { values.ApplyTo(h); });
  }
}

}  // namespace engine
