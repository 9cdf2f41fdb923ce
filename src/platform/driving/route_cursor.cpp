/*
 * Follows a planned route with a cursor made of a leg index and a fraction of that leg, and
 * derives steering and speed limits for the car. Set stores the points and rewinds the cursor, and
 * Track moves it to match the car. PointAhead, Remaining and CornerLimitKmh measure from wherever
 * the last Track left it, so Track has to run first for the current position. The two free
 * functions hold no state: one is the braking formula CornerLimitKmh uses, the other turns an aim
 * point into a steering value.
 */
#include "platform/driving/route_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/physics/vehicle_body.h"

namespace engine {
namespace {

constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }

// Turn between two legs, degrees 0..180.
float TurnDeg(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u = Flat(b - a).Normalized();
  const Vec3 v = Flat(c - b).Normalized();
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp.
  return std::acos(std::clamp(Vec3::Dot(u, v), -1.0f, 1.0f)) * kRadToDeg;
}

}  // namespace

float ReachableKmh(float endKmh, float metres, float decelMps2) {
  const float end = endKmh / 3.6f;
  // Uses v² = end² + 2·a·d in m/s. Stopping within 10 m at 5 m/s² gives sqrt(100) = 10 m/s, so 36
  // km/h. A negative distance counts as 0 and returns endKmh.
  return std::sqrt(end * end + 2 * decelMps2 * std::max(metres, 0.0f)) * 3.6f;
}

float PursuitSteering(const VehicleBody& car, const Vec3& aim, bool* behind) {
  const Vec3 local = car.Rotation().Inverse() * (aim - car.Position());
  // The 0.5 m floor keeps the division below finite when the aim is on top of the car.
  const float distance = std::max(std::sqrt(local.x * local.x + local.z * local.z), 0.5f);
  const float alpha = std::atan2(local.x, local.z);
  const float wheelbase = car.Handling().frontAxleZ - car.Handling().rearAxleZ;
  // The arc through the aim has curvature 2·sin(alpha)/distance, and the wheelbase times that is
  // the tangent of the wheel angle. With a 2.5 m wheelbase and an aim 10 m off at 30 degrees,
  // atan(0.25) is about 14 degrees, half lock if the maximum is 28.
  const float angleDeg = std::atan(2 * wheelbase * std::sin(alpha) / distance) * kRadToDeg;
  const float maxDeg = std::max(car.MaxSteeringAngleDeg(), 1.0f);
  if (behind) *behind = local.z < 0;
  // Behind the car the sine shrinks again, so the formula would steer almost straight for an aim
  // directly at the back.
  if (local.z < 0) return alpha >= 0 ? 1.0f : -1.0f;
  return std::clamp(angleDeg / maxDeg, -1.0f, 1.0f);
}

void RouteCursor::Set(std::vector<Vec3> points) {
  points_ = std::move(points);
  segment_ = 0;
  t_ = 0;
}

float RouteCursor::Track(const Vec3& p) {
  if (points_.size() < 2) {
    segment_ = 0;
    t_ = 1;
    return points_.empty() ? 0 : Vec3::Distance(Flat(points_[0]), Flat(p));
  }
  float best = std::numeric_limits<float>::infinity();
  std::size_t bestSegment = segment_;
  float bestT = t_;
  // Looks at the current leg and up to three more, so a route that later crosses or passes close
  // to itself cannot pull the cursor far ahead.
  const std::size_t last = std::min(segment_ + 3, points_.size() - 2);
  for (std::size_t i = segment_; i <= last; ++i) {
    const Vec3 a = Flat(points_[i]);
    const Vec3 ab = Flat(points_[i + 1]) - a;
    const float len2 = Vec3::Dot(ab, ab);
    // A leg of no length counts as finished, which avoids dividing 0 by 0.
    const float t = len2 > 0 ? std::clamp(Vec3::Dot(Flat(p) - a, ab) / len2, 0.0f, 1.0f) : 1.0f;
    const float d = Vec3::Distance(a + ab * t, Flat(p));
    // A later leg must be nearer by more than 1 cm, so at a shared corner, where both legs are
    // equally far, the earlier one is kept.
    if (d < best - 0.01f) {
      best = d;
      bestSegment = i;
      bestT = t;
    }
  }
  segment_ = bestSegment;
  t_ = bestT;
  // The end of a leg becomes the start of the next one, except on the last leg, where t_ stays at
  // 1 for AtEnd to see.
  if (t_ >= 1 && segment_ + 2 < points_.size()) {
    ++segment_;
    t_ = 0;
  }
  return best;
}

Vec3 RouteCursor::PointAhead(float metres) const {
  if (points_.empty()) return {};
  if (points_.size() == 1) return points_[0];
  Vec3 at = Vec3::Lerp(points_[segment_], points_[segment_ + 1], t_);
  for (std::size_t i = segment_ + 1; i < points_.size(); ++i) {
    const float leg = Vec3::Distance(at, points_[i]);
    // With the cursor 4 m before a corner and 10 m asked for, the first leg uses up 4 and the
    // result lies 6 m into the next.
    if (leg >= metres) return Vec3::Lerp(at, points_[i], leg > 0 ? metres / leg : 0);
    metres -= leg;
    at = points_[i];
  }
  return points_.back();
}

float RouteCursor::Remaining() const {
  if (points_.size() < 2) return 0;
  float total = Vec3::Distance(Vec3::Lerp(points_[segment_], points_[segment_ + 1], t_), points_[segment_ + 1]);
  for (std::size_t i = segment_ + 2; i < points_.size(); ++i) total += Vec3::Distance(points_[i - 1], points_[i]);
  return total;
}

float RouteCursor::CornerLimitKmh(float cruiseKmh, float cornerKmh, float brakingMps2) const {
  float limit = cruiseKmh;
  if (points_.size() < 3) return limit;
  float distance = Vec3::Distance(Vec3::Lerp(points_[segment_], points_[segment_ + 1], t_), points_[segment_ + 1]);
  // Corners farther than the stopping distance from cruise speed do not limit it yet.
  const float horizon = cruiseKmh * cruiseKmh / (3.6f * 3.6f * 2 * brakingMps2) + 10;
  // The final point has no leg after it and so is no corner: the route's end sets no limit here.
  for (std::size_t i = segment_ + 1; i + 1 < points_.size() && distance < horizon; ++i) {
    const float turn = TurnDeg(points_[i - 1], points_[i], points_[i + 1]);
    if (turn > 10) {
      // Bends up to 10 degrees are free and 90 or more count in full. A 50 degree bend has share
      // 0.5, so cruise 60 and corner 20 give 40 km/h at the bend.
      const float share = std::clamp((turn - 10) / 80, 0.0f, 1.0f);
      const float corner = cruiseKmh + (cornerKmh - cruiseKmh) * share;
      limit = std::min(limit, ReachableKmh(std::min(corner, cruiseKmh), distance, brakingMps2));
    }
    distance += Vec3::Distance(points_[i], points_[i + 1]);
  }
  return limit;
}

}  // namespace engine
