#pragma once

#include "platform/physics/collider.h"

namespace engine {

// A capsule along one of the object's local axes, centred on Center(): a cylinder with a half sphere at each end.
class CapsuleCollider final : public ComponentOf<CapsuleCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  enum class Axis { X = 0, Y = 1, Z = 2 };

  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, Axis axis = Axis::Y, const Vec3& center = {}, bool trigger = false);

  // Metres, at least 1 mm. Default 0.5; scaled by the larger of the two other axes' scales.
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  // End to end, caps included, metres; never less than two radii. Default 2; scaled by its axis' scale.
  float Height() const { return height_; }
  void SetHeight(float height);
  // Default Y.
  Axis Direction() const { return axis_; }
  void SetDirection(Axis axis);

 private:
  btCollisionShape* CreateShape(const Vec3& scale) const override;

  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis axis_ = Axis::Y;
};

}  // namespace engine
