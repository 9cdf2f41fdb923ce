#pragma once

#include "platform/physics/collider.h"

namespace engine {

// A box, `size` metres along the object's local axes (before its scale), centred on Center().
class BoxCollider final : public ComponentOf<BoxCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "BoxCollider";

  BoxCollider() = default;
  explicit BoxCollider(const Vec3& size, const Vec3& center = {}, bool trigger = false);

  // Full extents in metres; each at least 1 mm. Default (1, 1, 1).
  const Vec3& Size() const { return size_; }
  void SetSize(const Vec3& size);

 private:
  btCollisionShape* CreateShape(const Vec3& scale) const override;

  Vec3 size_{1, 1, 1};
};

}  // namespace engine
