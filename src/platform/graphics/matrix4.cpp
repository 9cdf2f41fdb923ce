/*
 * Builds and combines the transforms that place objects and project them into clip space. The
 * builders start from a default Mat4, which is the identity, and write only the elements that
 * differ, so each relies on that default. Points go through MultiplyPoint when a projection may be
 * involved, since it divides by w, and through MultiplyPointAffine for plain placements. Inverse
 * reports failure through an empty optional, which callers have to test.
 */
#include "platform/graphics/matrix4.h"

#include <cmath>
#include <numbers>

namespace engine::graphics {

Mat4 Mat4::Translation(const Vec3& t) {
  Mat4 r;
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

// Expects a unit quaternion; any other length skews the result. For a quarter turn about z, z and
// w are both about 0.707, so zz and wz are 0.5: element (0, 0) becomes 0 and (1, 0) becomes 1,
// which sends +x to +y.
Mat4 Mat4::Rotation(const Quat& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 r;
  r(0, 0) = 1 - 2 * (yy + zz);
  r(0, 1) = 2 * (xy - wz);
  r(0, 2) = 2 * (xz + wy);
  r(1, 0) = 2 * (xy + wz);
  r(1, 1) = 1 - 2 * (xx + zz);
  r(1, 2) = 2 * (yz - wx);
  r(2, 0) = 2 * (xz - wy);
  r(2, 1) = 2 * (yz + wx);
  r(2, 2) = 1 - 2 * (xx + yy);
  return r;
}

Mat4 Mat4::Scale(const Vec3& s) {
  Mat4 r;
  r(0, 0) = s.x;
  r(1, 1) = s.y;
  r(2, 2) = s.z;
  return r;
}

Mat4 Mat4::TRS(const Vec3& t, const Quat& q, const Vec3& s) {
  Mat4 r = Rotation(q);
  // Scaling the rotation's columns gives the same result as Rotation * Scale without a full matrix
  // product.
  for (int row = 0; row < 3; ++row) {
    r(row, 0) *= s.x;
    r(row, 1) *= s.y;
    r(row, 2) *= s.z;
  }
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  // Dividing by 360 halves the angle while turning it into radians: 90 degrees gives tan(pi / 4) =
  // 1, so f is 1.
  const float f = 1.0f / std::tan(fovYDegrees * std::numbers::pi_v<float> / 360.0f);
  Mat4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  // With near 1 and far 3 these two elements are 2 and -3: z = 1 gives -1 over w = 1, and z = 3
  // gives 3 over w = 3, so depth runs from -1 to 1 after the divide.
  r(2, 2) = (farPlane + nearPlane) / (farPlane - nearPlane);
  r(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  // Copies view depth into w for the later divide; the identity's 1 at (3, 3) must be cleared or
  // it would be added to that depth.
  r(3, 2) = 1.0f;
  r(3, 3) = 0.0f;
  return r;
}

Mat4 Mat4::Orthographic(float halfWidth, float halfHeight, float nearPlane, float farPlane) {
  Mat4 r;
  r(0, 0) = 1.0f / halfWidth;
  r(1, 1) = 1.0f / halfHeight;
  // With near 1 and far 3 these are 1 and -2, so z = 1 lands on -1 and z = 3 on 1; w stays 1.
  r(2, 2) = 2.0f / (farPlane - nearPlane);
  r(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, col);
      r(row, col) = sum;
    }
  return r;
}

Vec4 Mat4::operator*(const Vec4& v) const {
  const Mat4& a = *this;
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
          a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
          a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
  Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
  if (r.w == 0.0f) return {r.x, r.y, r.z};
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Elements 12 to 14 are the top of the last column, which holds the translation.
Vec3 Mat4::MultiplyPointAffine(const Vec3& p) const { return MultiplyVector(p) + Vec3{m[12], m[13], m[14]}; }

Vec3 Mat4::MultiplyVector(const Vec3& v) const {
  const Mat4& a = *this;
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Mat4 Mat4::Transposed() const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
  return r;
}

std::optional<Mat4> Mat4::Inverse() const {
  // Cofactor expansion through 2x2 sub-determinants of the top and bottom row pairs.
  const Mat4& a = *this;
  const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  // Each s takes two columns from rows 0 and 1, and the c multiplied with it takes the other two
  // columns from rows 2 and 3.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // The finite test comes on its own because a NaN determinant would pass the size comparison. The
  // limit is absolute, not relative to the size of the elements.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return std::nullopt;
  const float inv = 1.0f / det;
  Mat4 r;
  r(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * inv;
  r(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * inv;
  r(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * inv;
  r(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * inv;
  r(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * inv;
  r(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * inv;
  r(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * inv;
  r(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * inv;
  r(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * inv;
  r(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * inv;
  r(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * inv;
  r(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * inv;
  r(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * inv;
  r(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * inv;
  r(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * inv;
  r(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * inv;
  return r;
}

}  // namespace engine::graphics
