/*
 * Keeps a box's full extents valid and builds its Bullet shape from them at a given scale.
 */
#include "platform/physics/box_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {
namespace {

constexpr float kMinExtent = 0.001f;

Vec3 ClampSize(const Vec3& s) {
  // The sign is dropped, and NaN or infinity becomes 1 m.
  auto one = [](float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : 1.0f; };
  return {one(s.x), one(s.y), one(s.z)};
}

}  // namespace

BoxCollider::BoxCollider(const Vec3& size, const Vec3& center, bool trigger) : size_(ClampSize(size)) {
  SetCenter(center);
  SetTrigger(trigger);
}

void BoxCollider::SetSize(const Vec3& size) {
  const Vec3 clamped = ClampSize(size);
  if (clamped == size_) return;
  size_ = clamped;
  ShapeChanged();
}

btCollisionShape* BoxCollider::CreateShape(const Vec3& scale) const {
  // Clamped again because scale can shrink a valid size: a scale of 0 still leaves 1 mm. Bullet
  // takes half extents.
  const Vec3 half = ClampSize(Vec3::Scale(size_, scale)) * 0.5f;
  auto* box = new btBoxShape(physics_detail::ToBt(half));
  // Bullet keeps its margin inside the box: a small box needs a smaller one.
  box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
  return box;
}

}  // namespace engine
