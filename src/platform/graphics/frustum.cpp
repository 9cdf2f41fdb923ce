#include "platform/graphics/frustum.h"

#include <cmath>

namespace engine::graphics {
namespace {

Plane MakePlane(const Mat4& m, int row, float sign) {
  // Gribb and Hartmann: each plane is the last row plus or minus one of the others.
  Vec3 n{m(3, 0) + sign * m(row, 0), m(3, 1) + sign * m(row, 1), m(3, 2) + sign * m(row, 2)};
  float d = m(3, 3) + sign * m(row, 3);
  const float len = n.Length();
  if (len > 0) {
    n = n * (1.0f / len);
    d /= len;
  }
  return {n, d};
}

}  // namespace

Frustum::Frustum(const Mat4& vp) {
  const auto inverse = vp.Inverse();
  if (!inverse) return;
  planes_[kLeft] = MakePlane(vp, 0, 1);
  planes_[kRight] = MakePlane(vp, 0, -1);
  planes_[kBottom] = MakePlane(vp, 1, 1);
  planes_[kTop] = MakePlane(vp, 1, -1);
  planes_[kNear] = MakePlane(vp, 2, 1);
  planes_[kFar] = MakePlane(vp, 2, -1);
  int i = 0;
  for (float z : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float x : {-1.0f, 1.0f}) corners_[i++] = inverse->MultiplyPoint({x, y, z});
  valid_ = true;
  for (const Vec3& c : corners_) valid_ = valid_ && std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

bool Frustum::Contains(const Vec3& p) const {
  if (!valid_) return false;
  for (const Plane& plane : planes_)
    if (plane.SignedDistance(p) < 0) return false;
  return true;
}

bool Frustum::Intersects(const Bounds& box) const {
  if (!valid_ || box.Empty()) return false;
  for (const Plane& plane : planes_) {
    // The box corner furthest along the plane's normal.
    const Vec3 far{plane.normal.x >= 0 ? box.max.x : box.min.x, plane.normal.y >= 0 ? box.max.y : box.min.y,
                   plane.normal.z >= 0 ? box.max.z : box.min.z};
    if (plane.SignedDistance(far) < 0) return false;
  }
  // The plane test alone passes boxes that sit outside near an edge of the frustum; the box's own faces catch those.
  int outside[6] = {};
  for (const Vec3& c : corners_) {
    outside[0] += c.x < box.min.x;
    outside[1] += c.x > box.max.x;
    outside[2] += c.y < box.min.y;
    outside[3] += c.y > box.max.y;
    outside[4] += c.z < box.min.z;
    outside[5] += c.z > box.max.z;
  }
  for (int n : outside)
    if (n == 8) return false;
  return true;
}

}  // namespace engine::graphics
