/*
 * Runs a ring of puffs whose slots pair an object in the pool with its age, drift and size. A
 * frame first ages and moves the puffs in the air, then works out from the car's speed how many
 * new ones are due and throws them from the rear wheels. The running count of thrown puffs picks
 * the wheel and seeds the jitter. Deactivation frees all slots and drops the fraction still due.
 */
#include "ride/dust_trail.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"

namespace taxi {
namespace {

constexpr float kRise = 0.9f;           // metres a second
constexpr float kBackFraction = 0.25f;  // of the car's speed, the puff's drift backwards
constexpr float kStartSize = 0.16f;
constexpr float kGrowth = 0.55f;  // metres of size gained over a life

// A number in [-1, 1] from a counter: jitter that is the same on every run.
float Jitter(unsigned n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  // The remainder runs from 0 to 2000, so 500 gives -0.5 and 2000 gives 1.
  return static_cast<float>(n % 2001u) / 1000.0f - 1.0f;
}

}  // namespace

int DustTrail::Airborne() const {
  return static_cast<int>(std::count_if(state_.begin(), state_.end(), [](const Puff& p) { return p.age >= 0; }));
}

void DustTrail::Throw(const engine::Vec3& at, const engine::Vec3& back) {
  engine::SceneObject* puff = puffs[next_].Get();
  Puff& p = state_[next_];
  // At 60 km/h, 30 puffs a second living 0.8 seconds fill the 24 slots; above that speed a slot is
  // taken again while its puff is still in the air.
  next_ = (next_ + 1) % kPuffs;
  if (!puff) return;
  ++thrown_;
  p.age = 0;
  p.size = kStartSize * (1 + 0.3f * Jitter(thrown_ * 3));
  p.drift = back + engine::Vec3{0.6f * Jitter(thrown_ * 3 + 1), kRise, 0.6f * Jitter(thrown_ * 3 + 2)};
  // Raised by half its size so that the puff rests on the contact point instead of being centred
  // in the ground.
  puff->SetWorldPosition(at + engine::Vec3{0, p.size / 2, 0});
  puff->SetWorldRotation(
      engine::Quat::FromEuler({45 * Jitter(thrown_ + 7), 180 * Jitter(thrown_), 45 * Jitter(thrown_ + 11)}));
  puff->SetLocalScale({p.size, p.size, p.size});
  puff->SetActive(true);
}

void DustTrail::OnFrame() {
  const float dt = static_cast<float>(RT().Time().deltaTime);
  if (dt <= 0) return;
  for (std::size_t i = 0; i < kPuffs; ++i) {
    Puff& p = state_[i];
    if (p.age < 0) continue;
    engine::SceneObject* puff = puffs[i].Get();
    p.age += dt;
    if (!puff || p.age >= kLifeSeconds) {
      p.age = -1;
      if (puff) puff->SetActive(false);
      continue;
    }
    const float t = p.age / kLifeSeconds;
    // Growth is linear and the second factor brings the size to 0 at the end of life: from 0.16,
    // half way through gives (0.16 + 0.275) * 0.75, about 0.33.
    const float size = (p.size + kGrowth * t) * (1 - t * t);
    puff->SetWorldPosition(puff->WorldPosition() + p.drift * dt);
    puff->SetLocalScale({size, size, size});
  }

  const auto* body = Object().GetComponent<engine::VehicleBody>();
  const auto* physics = Object().GetComponent<engine::PhysicsBody>();
  const float kmh = body ? std::fabs(body->SpeedKmh()) : 0;
  // Checked after the ageing loop, so puffs already thrown finish their life when the car stops or
  // is held.
  if (!body || (physics && physics->IsKinematic()) || kmh < kMinKmh) {
    owed_ = 0;
    return;
  }
  // At 40 km/h this adds 20 a second, or 0.4 in a frame of 0.02 seconds; the fraction carries
  // over, which keeps the rate independent of the frame rate.
  owed_ += kmh * kPuffsPerKmhSecond * dt;
  const engine::Vec3 back = body->Velocity() * -kBackFraction;
  while (owed_ >= 1) {
    // Paid even when the wheel is off the ground, so a landing does not release a burst of
    // saved-up puffs.
    owed_ -= 1;
    const int wheel = 2 + static_cast<int>(thrown_ % 2);  // the rear wheels in turn
    const engine::VehicleBody::WheelState state = body->Wheel(wheel);
    if (state.onGround) Throw(state.contactPoint, back);
  }
}

void DustTrail::OnDeactivated() {
  for (std::size_t i = 0; i < kPuffs; ++i) {
    state_[i].age = -1;
    if (engine::SceneObject* puff = puffs[i].Get()) puff->SetActive(false);
  }
  owed_ = 0;
}

}  // namespace taxi
