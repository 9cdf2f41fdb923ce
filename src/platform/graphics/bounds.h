#pragma once

#include "platform/graphics/matrix4.h"
#include "platform/math.h"

namespace engine::graphics {

// An axis-aligned box in metres. A default box is empty (holds no point); Encapsulate grows it.
struct Bounds {
  Vec3 min{1, 1, 1};
  Vec3 max{-1, -1, -1};

  static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return {lo, hi}; }
  static Bounds FromCenterExtents(const Vec3& center, const Vec3& extents) {
    return {center - extents, center + extents};
  }

  // True when it holds no point (min above max on some axis).
  bool Empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  Vec3 Center() const { return (min + max) * 0.5f; }
  // Half the size on each axis.
  Vec3 Extents() const { return (max - min) * 0.5f; }
  Vec3 Size() const { return max - min; }
  bool Contains(const Vec3& p) const;
  void Encapsulate(const Vec3& p);
  void Encapsulate(const Bounds& other);
  // The smallest axis-aligned box around this box placed by `m` (an affine placement); empty stays empty.
  Bounds Transformed(const Mat4& m) const;
};

}  // namespace engine::graphics
