/*
 * Builds a Bullet sphere from a radius kept finite and at least 1 mm, and reports a changed radius
 * through ShapeChanged.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {
namespace {

float ClampRadius(float r) { return std::isfinite(r) ? std::max(std::fabs(r), 0.001f) : 0.5f; }

}  // namespace

SphereCollider::SphereCollider(float radius, const Vec3& center, bool trigger) : radius_(ClampRadius(radius)) {
  SetCenter(center);
  SetTrigger(trigger);
}

void SphereCollider::SetRadius(float radius) {
  const float r = ClampRadius(radius);
  if (r == radius_) return;
  radius_ = r;
  ShapeChanged();
}

btCollisionShape* SphereCollider::CreateShape(const Vec3& scale) const {
  // Radius 0.5 at scale (1, 3, 2) gives 1.5; clamping again keeps a zero scale from making an
  // empty sphere.
  return new btSphereShape(ClampRadius(radius_ * std::max({scale.x, scale.y, scale.z})));
}

}  // namespace engine
