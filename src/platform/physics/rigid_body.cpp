/*
 * Keeps a body's settings in the component and passes them to the simulation while the body has a
 * record there. OnActivated joins the world, and OnDeactivated or the destructor leaves it.
 * Setters of mass, mode, gravity and damping store the value and report it through Changed,
 * whereas velocities and impulses go straight to the Bullet body. Forces and torques are only
 * summed in pending totals here.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {
namespace {

// Zero, negative, infinite and NaN masses all become 1 kg.
float ClampMass(float kg) { return std::isfinite(kg) && kg > 0 ? kg : 1.0f; }
float ClampDamping(float d) { return std::isfinite(d) ? std::clamp(d, 0.0f, 1.0f) : 0.0f; }
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

RigidBody::RigidBody(float mass, bool kinematic) : mass_(ClampMass(mass)), kinematic_(kinematic) {}

// Takes the velocities through the getters, so a copy of a simulated body starts with its live
// motion and not the last stored values. The record and world are not taken over; the copy joins
// through its own OnActivated.
RigidBody::RigidBody(const RigidBody& other)
    : ComponentOf<RigidBody>(other),
      mass_(other.mass_),
      kinematic_(other.kinematic_),
      useGravity_(other.useGravity_),
      linearDamping_(other.linearDamping_),
      angularDamping_(other.angularDamping_),
      velocity_(other.Velocity()),
      angularVelocity_(other.AngularVelocity()) {}

RigidBody::~RigidBody() {
  if (rec_ && world_) world_->impl_->RemoveBody(*this);
}

void RigidBody::Changed() {
  // Before the body has joined there is nothing to tell: the stored settings are enough.
  if (rec_ && world_) world_->impl_->BodyChanged(*this);
}

void RigidBody::SetMass(float kg) {
  const float m = ClampMass(kg);
  if (m == mass_) return;
  mass_ = m;
  Changed();
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  Changed();
}

void RigidBody::SetUseGravity(bool useGravity) {
  if (useGravity == useGravity_) return;
  useGravity_ = useGravity;
  Changed();
}

void RigidBody::SetDamping(float linear, float angular) {
  linearDamping_ = ClampDamping(linear);
  angularDamping_ = ClampDamping(angular);
  Changed();
}

Vec3 RigidBody::Velocity() const {
  // While a record exists Bullet's value is the current one; velocity_ only stands in for it
  // outside the simulation.
  return rec_ ? physics_detail::FromBt(rec_->rb->getLinearVelocity()) : velocity_;
}

Vec3 RigidBody::AngularVelocity() const {
  return rec_ ? physics_detail::FromBt(rec_->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetVelocity(const Vec3& velocity) {
  if (!Finite(velocity) || kinematic_) return;
  velocity_ = velocity;
  if (rec_) {
    rec_->rb->setLinearVelocity(physics_detail::ToBt(velocity));
    // Setting a velocity does not wake a sleeping Bullet body, so it is woken explicitly.
    rec_->rb->activate(true);
  }
}

void RigidBody::SetAngularVelocity(const Vec3& angularVelocity) {
  if (!Finite(angularVelocity) || kinematic_) return;
  angularVelocity_ = angularVelocity;
  if (rec_) {
    rec_->rb->setAngularVelocity(physics_detail::ToBt(angularVelocity));
    rec_->rb->activate(true);
  }
}

void RigidBody::AddForce(const Vec3& force) {
  if (rec_ && !kinematic_ && Finite(force)) pendingForce_ += force;
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& worldPosition) {
  if (!rec_ || kinematic_ || !Finite(force) || !Finite(worldPosition)) return;
  pendingForce_ += force;
  // The lever arm runs from the object's position: 10 N along z applied 2 m out on x adds a torque
  // of (0, -20, 0).
  pendingTorque_ += Vec3::Cross(worldPosition - Object().WorldPosition(), force);
}

void RigidBody::AddTorque(const Vec3& torque) {
  if (rec_ && !kinematic_ && Finite(torque)) pendingTorque_ += torque;
}

void RigidBody::AddImpulse(const Vec3& impulse) {
  if (!rec_ || kinematic_ || !Finite(impulse)) return;
  // Acts at once, unlike the pending forces: 10 N·s on a 2 kg body changes Velocity() by 5 m/s
  // straight away.
  rec_->rb->applyCentralImpulse(physics_detail::ToBt(impulse));
  rec_->rb->activate(true);
}

bool RigidBody::IsSleeping() const { return rec_ && rec_->inWorld && !rec_->rb->isActive(); }

void RigidBody::WakeUp() {
  if (rec_) rec_->rb->activate(true);
}

void RigidBody::OnActivated() {
  world_ = &PhysicsWorld::Of(RT());
  world_->impl_->AddBody(*this);
}

void RigidBody::OnDeactivated() {
  if (world_) world_->impl_->RemoveBody(*this);
}

}  // namespace engine
