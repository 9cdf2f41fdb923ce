/*
 * Keeps a capsule's radius, end-to-end height and axis valid, and turns them into the Bullet shape
 * for that axis. Setters store the cleaned value and report a change only when it differs.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {
namespace {

float ClampLength(float v, float fallback) { return std::isfinite(v) ? std::max(std::fabs(v), 0.001f) : fallback; }

}  // namespace

CapsuleCollider::CapsuleCollider(float radius, float height, Axis axis, const Vec3& center, bool trigger)
    : radius_(ClampLength(radius, 0.5f)), height_(ClampLength(height, 2.0f)), axis_(axis) {
  SetCenter(center);
  SetTrigger(trigger);
}

void CapsuleCollider::SetRadius(float radius) {
  const float r = ClampLength(radius, 0.5f);
  if (r == radius_) return;
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  const float h = ClampLength(height, 2.0f);
  if (h == height_) return;
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(Axis axis) {
  if (axis == axis_) return;
  axis_ = axis;
  ShapeChanged();
}

btCollisionShape* CapsuleCollider::CreateShape(const Vec3& scale) const {
  const float s[3] = {scale.x, scale.y, scale.z};
  const int a = static_cast<int>(axis_);
  // The modulo picks the two axes across the capsule: for Y (1) they are Z and X.
  const float radius = ClampLength(radius_ * std::max(s[(a + 1) % 3], s[(a + 2) % 3]), 0.5f);
  // Bullet wants the length between the cap centres: radius 0.5 and height 2 give 1. Too short a
  // height gives 0, a sphere.
  const float cylinder = std::max(0.0f, height_ * s[a] - 2 * radius);
  switch (axis_) {
    case Axis::X:
      return new btCapsuleShapeX(radius, cylinder);
    case Axis::Z:
      return new btCapsuleShapeZ(radius, cylinder);
    case Axis::Y:
      break;
  }
  // Bullet's plain capsule lies along Y.
  return new btCapsuleShape(radius, cylinder);
}

}  // namespace engine
