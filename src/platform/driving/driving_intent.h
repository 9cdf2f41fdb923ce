#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace engine {

// Who writes a player vehicle's driving intent.
enum class DrivingSource : std::uint8_t { Keys, Touch, Gamepad, Autopilot };
inline constexpr int kDrivingSourceCount = 4;
const char* DrivingSourceName(DrivingSource source);

// A player vehicle's one driving intent: what every source (keys, the on-screen controls, a gamepad, the autopilot)
// asks of the car, and the rule that makes one value per axis of it:
//
//   per axis, the source that became active most recently wins; a source is active on an axis while its value
//   there is not 0, and one that goes back to 0 (a key let go) gives the axis back to the source active before it,
//   or to 0 when none is.
//
// Axes: throttle -1..1 (below 0 the car brakes while it still rolls forward, then reverses: the person's brake
// pedal), brake 0..1 (brakes only), steering -1 (left) .. 1 (right). Values are clamped to their ranges; NaN is 0.
// A reset request (put the car back on the road) is kept until taken.
class DrivingIntent {
 public:
  enum class Axis : std::uint8_t { Throttle, Brake, Steering };

  void Set(DrivingSource source, Axis axis, float value);
  void Set(DrivingSource source, float throttle, float brake, float steering);
  // Every axis of `source` back to 0.
  void Release(DrivingSource source);
  void ReleaseAll();

  // The winning value of an axis.
  float Value(Axis axis) const;
  float Throttle() const { return Value(Axis::Throttle); }
  float Brake() const { return Value(Axis::Brake); }
  float Steering() const { return Value(Axis::Steering); }
  // What one source holds on an axis, winning or not.
  float Of(DrivingSource source, Axis axis) const;
  // The source whose value an axis has now; nothing when no source is active on it.
  std::optional<DrivingSource> Winner(Axis axis) const;

  void RequestReset(DrivingSource source);
  // The pending request's source, cleared by the call.
  std::optional<DrivingSource> TakeResetRequest();
  bool ResetRequested() const { return reset_.has_value(); }

 private:
  struct Slot {
    float value = 0;
    std::uint64_t since = 0;  // when it last became active; 0 while inactive
  };
  std::array<std::array<Slot, 3>, kDrivingSourceCount> slots_{};
  std::uint64_t clock_ = 0;
  std::optional<DrivingSource> reset_;
};

}  // namespace engine
