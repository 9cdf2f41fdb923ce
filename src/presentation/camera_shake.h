#pragma once

#include "platform/math.h"
#include "platform/runtime.h"

namespace taxi {

// On the driving camera (a child of the chase camera's rig): a hard hit shakes the view. A hit is the followed car's
// velocity changing by more than kHardHitMps within one frame (more than any brake or turn can do: a crash into a
// car, a wall or a building); the shake's strength grows with the change, up to kMaxShakeMetres, and dies away over
// kShakeSeconds. The car put somewhere else (a reset, a warp: more than kTeleportMetres in a frame) or held for a cut
// scene (kinematic) is no hit. The
// offset is the camera's local position, so the rig's own motion is untouched; the sway is a sum of sines, the same
// on every run.
class CameraShake : public engine::ComponentOf<CameraShake>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "CameraShake";
  static constexpr float kHardHitMps = 4.0f;
  static constexpr float kMaxShakeMetres = 0.35f;
  static constexpr float kShakeSeconds = 0.6f;
  static constexpr float kTeleportMetres = 5.0f;

  // Starts a shake of `metres` (clamped to kMaxShakeMetres); a stronger one replaces a weaker one under way.
  void Shake(float metres);
  float Strength() const { return strength_; }  // metres, now

 protected:
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  bool known_ = false;  // the car's last position and velocity are known
  engine::Vec3 lastAt_, lastVelocity_;
  float strength_ = 0;
  float time_ = 0;
};

}  // namespace taxi
