#pragma once

#include <cmath>

namespace engine {

// Positions in metres, angles in degrees where a function says so.
struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  constexpr bool operator==(const Vec3&) const = default;

  static constexpr Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
  float Length() const { return std::sqrt(Dot(*this, *this)); }
  static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Length(); }
  Vec3 Normalized() const {
    float len = Length();
    return len > 1e-12f ? *this * (1.0f / len) : Vec3{};
  }
};

// Unit quaternion rotation.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat Identity() { return {}; }
  // Rotation by Euler angles in degrees, applied z, then x, then y (roll, pitch, yaw) about the parent's axes.
  static Quat FromEuler(const Vec3& degrees);
  static Quat AngleAxis(float degrees, const Vec3& axis);
  // Euler angles in degrees, each in [0, 360).
  Vec3 ToEuler() const;

  Quat operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 operator*(const Vec3& v) const {
    Vec3 q{x, y, z};
    Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
  }
  Quat Inverse() const { return {-x, -y, -z, w}; }
  static Quat Slerp(const Quat& a, const Quat& b, float t);
  static constexpr float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Unit length; four zeros (or anything too short or not finite) gives the identity, never NaN.
  Quat Normalized() const;
  // Angle between two rotations in degrees, in [0, 180].
  static float Angle(const Quat& a, const Quat& b);
  // The rotation whose forward (+z) points along `forward` and whose up (+y) is as close to `up` as it can be. A zero
  // forward gives the identity; an up parallel to forward is replaced by another axis.
  static Quat LookRotation(const Vec3& forward, const Vec3& up = {0, 1, 0});
};

}  // namespace engine
