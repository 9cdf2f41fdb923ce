/*
 * Converts axis and angle, Euler angles or a viewing direction into quaternions and back, and
 * blends or compares rotations. Degrees become radians on the way in and degrees again on the way
 * out. No function keeps state between calls. The special cases guard inputs where a formula would
 * divide by almost zero or leave the range of asin or acos.
 */
#include "platform/math.h"

#include <algorithm>
#include <numbers>

namespace engine {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative angle can round up to a full turn: -0.000001 + 360 is 360 in float, which
  // becomes 0 here.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
  Vec3 n = axis.Normalized();
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::FromEuler(const Vec3& degrees) {
  return AngleAxis(degrees.y, {0, 1, 0}) * AngleAxis(degrees.x, {1, 0, 0}) * AngleAxis(degrees.z, {0, 0, 1});
}

Vec3 Quat::ToEuler() const {
  // Inverse of FromEuler's y-x-z order.
  float sinX = 2.0f * (w * x - y * z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex = std::asin(sinX);
  float ey, ez;
  if (std::fabs(sinX) < 0.9999f) {
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis, so z is fixed at 0 and y
    // takes the whole turn: (90, 30, 10) comes back as (90, 20, 0).
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0.0f;
  }
  return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

Quat Quat::Normalized() const {
  const float lengthSquared = Dot(*this, *this);
  if (!std::isfinite(lengthSquared) || lengthSquared < 1e-12f) return Identity();
  const float inv = 1.0f / std::sqrt(lengthSquared);
  return {x * inv, y * inv, z * inv, w * inv};
}

float Quat::Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value; the cap keeps rounding from pushing
  // acos into NaN.
  const float d = std::min(1.0f, std::fabs(Dot(a.Normalized(), b.Normalized())));
  return 2.0f * std::acos(d) * kRadToDeg;
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = forward.Normalized();
  if (f == Vec3{}) return Identity();
  Vec3 r = Vec3::Cross(up, f).Normalized();
  if (r == Vec3{}) r = Vec3::Cross(std::fabs(f.y) < 0.99f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, f).Normalized();
  const Vec3 u = Vec3::Cross(f, r);
  // Columns r, u, f of the rotation matrix, turned into a quaternion.
  const float trace = r.x + u.y + f.z;
  Quat q;
  // The branch is picked so that s, the divisor, stays well away from zero. Looking along -z gives
  // trace -1 and u.y = 1, so the third branch runs with s = 4 and yields (0, 1, 0, 0), a half turn
  // about y.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (r.x > u.y && r.x > f.z) {
    const float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    const float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    const float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.Normalized();
}

Quat Quat::Slerp(const Quat& a, const Quat& b0, float t) {
  Quat b = b0;
  float cosTheta = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // Negating b keeps its rotation but makes the blend go the short way round.
  if (cosTheta < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa, wb;
  // Nearly equal rotations would divide by a sine close to 0, so the weights turn linear; the
  // division by len below restores unit length.
  if (cosTheta > 0.9995f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    float theta = std::acos(cosTheta);
    float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  Quat r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  return {r.x / len, r.y / len, r.z / len, r.w / len};
}

}  // namespace engine
