#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Runtime;
struct VehicleHandling;

// How forgiving every car of a runtime is, as factors over each car's own handling record.
struct DrivingBehaviourValues {
  float gripScale = 1;             // tyre grip
  float maxSteerScale = 1;         // front wheel angle standing still
  float steerAtTopSpeedScale = 1;  // front wheel angle at top speed (steering kept at speed)
  float steerRateScale = 1;        // how fast the wheels turn
  float rollInfluenceScale = 1;    // body roll in corners; below 1 the car stays flatter and rolls over less
  float dampingScale = 1;          // suspension dampers; above 1 the car settles sooner after bumps

  bool operator==(const DrivingBehaviourValues&) const = default;
  // Applies the factors to `handling`, keeping every field within the range a handling record allows.
  void ApplyTo(VehicleHandling& handling) const;
};

// The global driving behaviour: one preset per runtime (kept in its statics) that every VehicleBody drives with, the
// cars already driving from the moment it is set and later ones from their creation. Presets, by name:
//
// | preset      | what it does                                                                       |
// |-------------|------------------------------------------------------------------------------------|
// | "Simulator" | the handling records as written (the default: nothing is changed until a preset is |
// |             | set)                                                                               |
// | "Arcade"    | 40% more grip, sharper steering at speed, quicker wheels, a third of the body roll  |
// |             | and firmer dampers: hard to spin or roll                                           |
//
// Custom values (SetCustom) report the preset name "Custom".
class DrivingBehaviour {
 public:
  enum class Preset { Simulator, Arcade, Custom };

  static DrivingBehaviour& Of(Runtime& rt);

  Preset Current() const { return preset_; }
  const std::string& CurrentName() const;
  const DrivingBehaviourValues& Values() const { return values_; }

  // Preset::Custom changes nothing: custom values come with SetCustom.
  void SetPreset(Preset preset);
  // By name, case-sensitive as in the table; an unknown name is logged ("Driving behaviour \"NAME\" is unknown;
  // keeping \"CURRENT\"") and changes nothing.
  bool SetPreset(std::string_view name);
  void SetCustom(const DrivingBehaviourValues& values);

  static const DrivingBehaviourValues& ValuesOf(Preset preset);
  static std::optional<Preset> PresetNamed(std::string_view name);

 private:
  void Install(Preset preset, const DrivingBehaviourValues& values);

  Runtime* rt_ = nullptr;
  Preset preset_ = Preset::Simulator;
  DrivingBehaviourValues values_;
};

}  // namespace engine
