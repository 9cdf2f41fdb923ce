#pragma once

#include <array>

#include "platform/graphics/bounds.h"
#include "platform/graphics/matrix4.h"

namespace engine::graphics {

// A plane n . p + d = 0 with a unit normal n; points with n . p + d >= 0 lie on its inner side.
struct Plane {
  Vec3 normal;
  float d = 0;
  float SignedDistance(const Vec3& p) const { return Vec3::Dot(normal, p) + d; }
};

// The volume a camera sees, in world space, from its view-projection matrix.
class Frustum {
 public:
  enum Side { kLeft, kRight, kBottom, kTop, kNear, kFar };

  // An empty frustum: it contains nothing.
  Frustum() = default;
  // From a view-projection matrix in this engine's clip convention (Mat4). A singular matrix gives an empty frustum.
  explicit Frustum(const Mat4& viewProjection);

  bool Valid() const { return valid_; }
  const Plane& PlaneAt(Side side) const { return planes_[side]; }
  // The eight corners in world space: near plane first, each plane as (-x,-y), (+x,-y), (-x,+y), (+x,+y).
  const std::array<Vec3, 8>& Corners() const { return corners_; }

  bool Contains(const Vec3& p) const;
  // True when some part of the box may be inside. A box behind one plane, or one whose faces leave every corner of
  // the frustum on their outer side, is outside; boxes that pass both tests are counted as seen.
  bool Intersects(const Bounds& box) const;

 private:
  std::array<Plane, 6> planes_{};
  std::array<Vec3, 8> corners_{};
  bool valid_ = false;
};

}  // namespace engine::graphics
