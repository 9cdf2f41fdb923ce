#include "platform/graphics/bounds.h"

#include <algorithm>
#include <cmath>

namespace engine::graphics {

bool Bounds::Contains(const Vec3& p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

void Bounds::Encapsulate(const Vec3& p) {
  if (Empty()) {
    min = max = p;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Bounds::Encapsulate(const Bounds& other) {
  if (other.Empty()) return;
  Encapsulate(other.min);
  Encapsulate(other.max);
}

Bounds Bounds::Transformed(const Mat4& m) const {
  if (Empty()) return *this;
  // The new half size on each axis is the old one projected through the absolute values of the linear part.
  const Vec3 c = m.MultiplyPointAffine(Center());
  const Vec3 e = Extents();
  Vec3 ext;
  float* out[3] = {&ext.x, &ext.y, &ext.z};
  for (int row = 0; row < 3; ++row)
    *out[row] = std::fabs(m(row, 0)) * e.x + std::fabs(m(row, 1)) * e.y + std::fabs(m(row, 2)) * e.z;
  return FromCenterExtents(c, ext);
}

}  // namespace engine::graphics
