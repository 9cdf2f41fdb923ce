/*
 * Holds a body's settings and passes them to the physics world while it is registered. Setters
 * clean and store values, then report the change; velocities and impulses go straight to the
 * Bullet body, while forces and torques add up in pending fields. Without a record, velocities are
 * read from and written to the stored fields.
 */
#include "platform/physics/physics_body.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {
namespace {

// Zero is refused too, since Bullet treats a body of zero mass as static.
float ClampMass(float kg) { return std::isfinite(kg) && kg > 0 ? kg : 1.0f; }
// The finite check comes first because std::clamp would let NaN through.
float ClampDamping(float d) { return std::isfinite(d) ? std::clamp(d, 0.0f, 1.0f) : 0.0f; }
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

PhysicsBody::PhysicsBody(float mass, bool kinematic) : mass_(ClampMass(mass)), kinematic_(kinematic) {}

// Velocities are read through the getters, so a copy of a simulated body takes its current motion.
// Pending forces and the record are not copied.
PhysicsBody::PhysicsBody(const PhysicsBody& other)
    : ComponentOf<PhysicsBody>(other),
      mass_(other.mass_),
      kinematic_(other.kinematic_),
      useGravity_(other.useGravity_),
      linearDamping_(other.linearDamping_),
      angularDamping_(other.angularDamping_),
      velocity_(other.Velocity()),
      angularVelocity_(other.AngularVelocity()) {}

PhysicsBody::~PhysicsBody() {
  if (rec_ && world_) world_->impl_->RemoveBody(*this);
}

void PhysicsBody::Changed() {
  if (rec_ && world_) world_->impl_->BodyChanged(*this);
}

void PhysicsBody::SetMass(float kg) {
  const float m = ClampMass(kg);
  if (m == mass_) return;
  mass_ = m;
  Changed();
}

void PhysicsBody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  Changed();
}

void PhysicsBody::SetUseGravity(bool useGravity) {
  if (useGravity == useGravity_) return;
  useGravity_ = useGravity;
  Changed();
}

void PhysicsBody::SetDamping(float linear, float angular) {
  linearDamping_ = ClampDamping(linear);
  angularDamping_ = ClampDamping(angular);
  Changed();
}

// While there is a record Bullet owns the velocity, and the stored field may be out of date.
Vec3 PhysicsBody::Velocity() const { return rec_ ? physics_detail::FromBt(rec_->rb->getLinearVelocity()) : velocity_; }

Vec3 PhysicsBody::AngularVelocity() const {
  return rec_ ? physics_detail::FromBt(rec_->rb->getAngularVelocity()) : angularVelocity_;
}

void PhysicsBody::SetVelocity(const Vec3& velocity) {
  if (!Finite(velocity) || kinematic_) return;
  velocity_ = velocity;
  if (rec_) {
    rec_->rb->setLinearVelocity(physics_detail::ToBt(velocity));
    // Setting a velocity does not wake a sleeping Bullet body, so it is woken here.
    rec_->rb->activate(true);
  }
}

void PhysicsBody::SetAngularVelocity(const Vec3& angularVelocity) {
  if (!Finite(angularVelocity) || kinematic_) return;
  angularVelocity_ = angularVelocity;
  if (rec_) {
    rec_->rb->setAngularVelocity(physics_detail::ToBt(angularVelocity));
    rec_->rb->activate(true);
  }
}

void PhysicsBody::AddForce(const Vec3& force) {
  // Calls add up: two of 5 N along one axis leave 10 N pending.
  if (rec_ && !kinematic_ && Finite(force)) pendingForce_ += force;
}

void PhysicsBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPosition) {
  if (!rec_ || kinematic_ || !Finite(force) || !Finite(worldPosition)) return;
  pendingForce_ += force;
  // The lever arm starts at the object's origin: 10 N along Z applied 2 m out on X adds a torque
  // of -20 about Y.
  pendingTorque_ += Vec3::Cross(worldPosition - Object().WorldPosition(), force);
}

void PhysicsBody::AddTorque(const Vec3& torque) {
  if (rec_ && !kinematic_ && Finite(torque)) pendingTorque_ += torque;
}

void PhysicsBody::AddImpulse(const Vec3& impulse) {
  if (!rec_ || kinematic_ || !Finite(impulse)) return;
  // Changes the velocity at once by impulse over mass: 6 N·s on 2 kg adds 3 m/s.
  rec_->rb->applyCentralImpulse(physics_detail::ToBt(impulse));
  rec_->rb->activate(true);
}

// A body with a record but not in the Bullet world does not count as asleep.
bool PhysicsBody::IsSleeping() const { return rec_ && rec_->inWorld && !rec_->rb->isActive(); }

void PhysicsBody::WakeUp() {
  if (rec_) rec_->rb->activate(true);
}

void PhysicsBody::OnActivated() {
  world_ = &PhysicsWorld::Of(RT());
  world_->impl_->AddBody(*this);
}

void PhysicsBody::OnDeactivated() {
  if (world_) world_->impl_->RemoveBody(*this);
}

}  // namespace engine
