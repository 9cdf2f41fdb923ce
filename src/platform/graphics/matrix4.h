#pragma once

#include <array>
#include <optional>

#include "platform/math.h"

namespace engine::graphics {

// A point in homogeneous coordinates (clip space, or a plane's coefficients).
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// A 4x4 matrix of floats, stored column by column (element (row, col) at m[col * 4 + row]), acting on column vectors:
// `a * b` applies b first. View space is x right, y up, z forward (the camera looks along +z); clip space keeps
// depth in [-w, w], near at -w.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(const Vec3& t);
  static Mat4 Rotation(const Quat& q);
  static Mat4 Scale(const Vec3& s);
  // Scale first, then rotation, then translation: the placement of a scene object.
  static Mat4 TRS(const Vec3& t, const Quat& q, const Vec3& s);
  // Vertical field of view in degrees; aspect = width / height; near and far distances in metres, 0 < near < far.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  // A box of half width `halfWidth` and half height `halfHeight` (metres) from near to far.
  static Mat4 Orthographic(float halfWidth, float halfHeight, float nearPlane, float farPlane);

  float operator()(int row, int col) const { return m[col * 4 + row]; }
  float& operator()(int row, int col) { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& v) const;
  bool operator==(const Mat4&) const = default;

  // The point transformed with w = 1, then divided by the resulting w (no divide when w is 0).
  Vec3 MultiplyPoint(const Vec3& p) const;
  // The point transformed as an affine map (the bottom row ignored).
  Vec3 MultiplyPointAffine(const Vec3& p) const;
  // The direction transformed by the upper 3x3 part (no translation).
  Vec3 MultiplyVector(const Vec3& v) const;
  Mat4 Transposed() const;
  // Empty when the matrix is singular (determinant near 0).
  std::optional<Mat4> Inverse() const;
};

}  // namespace engine::graphics
