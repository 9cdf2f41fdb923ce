/*
 * Links a collider's settings to the physics world. Activation finds the world and registers the
 * collider; later setting changes are passed on while it has a record, and deactivation takes it
 * out.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_internal.h"

namespace engine {

Collider::~Collider() {
  // Normally gone already (deactivation comes before destruction); kept for a collider freed some other way.
  if (rec_ && world_) world_->impl_->RemoveCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const Vec3& center) {
  if (center_ == center) return;
  center_ = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  // Without a record, as in a subclass constructor, the new setting is just stored.
  if (rec_ && world_) world_->impl_->ColliderChanged(*this);
}

bool Collider::InSimulation() const { return rec_ && !rec_->parked && !rec_->failed; }

PhysicsBody* Collider::AttachedBody() const {
  // A parked collider reports no body, even if its record names one.
  return rec_ && rec_->body && !rec_->parked ? rec_->body->component : nullptr;
}

void Collider::OnActivated() {
  world_ = &PhysicsWorld::Of(RT());
  world_->impl_->AddCollider(*this);
}

void Collider::OnDeactivated() {
  if (world_) world_->impl_->RemoveCollider(*this);
}

}  // namespace engine
