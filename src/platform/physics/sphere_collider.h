#pragma once

#include "platform/physics/collider.h"

namespace engine {

// A sphere centred on Center(); its radius grows with the largest axis of the object's scale.
class SphereCollider final : public ComponentOf<SphereCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "SphereCollider";

  SphereCollider() = default;
  explicit SphereCollider(float radius, const Vec3& center = {}, bool trigger = false);

  // Metres, at least 1 mm. Default 0.5.
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  btCollisionShape* CreateShape(const Vec3& scale) const override;

  float radius_ = 0.5f;
};

}  // namespace engine
