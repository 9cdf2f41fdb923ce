/*
 * Turns sudden jumps in the followed car's velocity into a decaying sway of this object's local
 * position. Each frame finds the car through the parent rig's chase camera, compares its velocity
 * with the last one recorded and passes a hit to Shake. The same frame then lowers the strength
 * and writes the offset.
 */
#include "presentation/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "platform/driving/chase_camera.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"

namespace taxi {
namespace {

// How much of the hit's change of velocity (m/s) becomes shake (metres).
constexpr float kMetresPerMps = 0.03f;

}  // namespace

void CameraShake::Shake(float metres) {
  const float wanted = std::clamp(metres, 0.0f, kMaxShakeMetres);
  if (wanted > strength_) strength_ = wanted;
}

void CameraShake::OnFrame() {
  const float dt = static_cast<float>(RT().Time().deltaTime);
  engine::SceneObject* rig = Object().Parent();
  auto* chase = rig ? rig->GetComponent<engine::ChaseCamera>() : nullptr;
  engine::SceneObject* car = chase ? chase->PlayerCar() : nullptr;
  auto* body = car ? car->GetComponent<engine::VehicleBody>() : nullptr;
  // A car held for a cut scene stops dead by design: no hit.
  const auto* physics = car ? car->GetComponent<engine::PhysicsBody>() : nullptr;
  // This also clears known_ below, so the first frame after the hold only records a baseline.
  if (physics && physics->IsKinematic()) body = nullptr;
  if (body && dt > 0) {
    const engine::Vec3 at = car->WorldPosition(), velocity = body->Velocity();
    if (known_ && engine::Vec3::Distance(at, lastAt_) < kTeleportMetres) {
      const float change = (velocity - lastVelocity_).Length();
      // A change of 6 m/s asks for 0.18 m; from about 11.7 m/s the clamp holds.
      if (change > kHardHitMps) Shake(change * kMetresPerMps);
    }
    known_ = true;
    lastAt_ = at;
    lastVelocity_ = velocity;
  } else if (!body) {
    known_ = false;
  }

  if (strength_ <= 0) return;
  time_ += dt;
  // The last step reaches exactly 0 and so writes a zero offset.
  strength_ = std::max(0.0f, strength_ - kMaxShakeMetres * dt / kShakeSeconds);
  const float k = strength_;
  Object().SetLocalPosition(
      {k * std::sin(time_ * 53.0f), k * 0.6f * std::sin(time_ * 71.0f + 1.3f), k * 0.3f * std::sin(time_ * 37.0f)});
}

void CameraShake::OnDeactivated() {
  strength_ = 0;
  known_ = false;
  Object().SetLocalPosition({});
}

}  // namespace taxi
