#pragma once

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
struct WorldImpl;
}  // namespace physics_detail

// A body the simulation moves: its colliders are the ones on its object and on its descendants, down to the next
// PhysicsBody (see PhysicsWorld). It is in the simulation while it is active and enabled on an object active in the
// hierarchy; a body with no solid collider still falls and moves, but meets nothing.
//
// Dynamic bodies are moved by forces, contacts and gravity, and write their pose into their object after each step;
// kinematic ones follow their object and push dynamic bodies out of the way without being pushed. The body's origin
// (and centre of mass) is its object's origin. Settings may change at any time; mass, kinematic, gravity and damping
// changes reach the simulation at the next step. Velocities are kept while the body is out of the simulation and
// apply again when it comes back. A body at rest long enough sleeps (costs nothing, reports its stays) until touched,
// moved, pushed or woken.
class PhysicsBody final : public ComponentOf<PhysicsBody> {
 public:
  static constexpr const char* kTypeName = "PhysicsBody";

  PhysicsBody() = default;
  explicit PhysicsBody(float mass, bool kinematic = false);
  PhysicsBody(const PhysicsBody& other);
  ~PhysicsBody() override;

  // Kilograms, more than 0. Default 1.
  float Mass() const { return mass_; }
  void SetMass(float kg);
  // Default false.
  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  // Default true.
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool useGravity);
  // Fraction of the linear and angular velocity lost per second, 0..1. Defaults 0 and 0.05.
  float LinearDamping() const { return linearDamping_; }
  float AngularDamping() const { return angularDamping_; }
  void SetDamping(float linear, float angular);

  // World velocity of the origin, m/s. A kinematic body reads the speed of its last move and ignores writes.
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& velocity);
  // World angular velocity, radians per second about each axis; as Velocity for kinematic bodies.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(const Vec3& angularVelocity);

  // Force (newtons) or torque (newton metres) for the next step only, in world space; ignored by kinematic bodies
  // and by bodies out of the simulation.
  void AddForce(const Vec3& force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition);
  void AddTorque(const Vec3& torque);
  // An instant change of momentum (N·s), applied now.
  void AddImpulse(const Vec3& impulse);

  bool InSimulation() const { return rec_ != nullptr; }
  bool IsSleeping() const;
  void WakeUp();

 protected:
  void OnActivated() override;
  void OnDeactivated() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::WorldImpl;
  void Changed();

  float mass_ = 1.0f;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  Vec3 velocity_;         // kept while out of the simulation
  Vec3 angularVelocity_;  // likewise
  Vec3 pendingForce_;
  Vec3 pendingTorque_;
  physics_detail::BodyRec* rec_ = nullptr;  // set while in the simulation; never copied
  PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
