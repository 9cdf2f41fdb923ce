#pragma once

#include <cstddef>
#include <vector>

#include "platform/math.h"

namespace engine {

class VehicleBody;

// A route being driven (world points) and where along it the car is: the pieces the AI driver and the autopilot
// share to follow a planned route. Distances are metres on the ground plane (y ignored).
class RouteCursor {
 public:
  const std::vector<Vec3>& Points() const { return points_; }
  bool Empty() const { return points_.empty(); }
  std::size_t Size() const { return points_.size(); }
  // Replaces the route; the cursor goes back to its start.
  void Set(std::vector<Vec3> points);
  void Clear() { Set({}); }

  // The car is on Points()[Segment()] -> Points()[Segment() + 1], SegmentT() of the way along (0..1).
  std::size_t Segment() const { return segment_; }
  float SegmentT() const { return t_; }
  // True on the last leg's end (or with fewer than two points).
  bool AtEnd() const { return points_.size() < 2 || (segment_ + 2 >= points_.size() && t_ >= 0.999f); }

  // Moves the cursor to the point nearest `position` among the next few legs, never going back; returns the
  // distance from `position` to it.
  float Track(const Vec3& position);
  // The point `metres` farther along the route than the cursor (the route's end at most).
  Vec3 PointAhead(float metres) const;
  // Metres from the cursor to the route's end.
  float Remaining() const;
  // The highest speed from which the corners ahead can be taken: a right-angle corner at `cornerKmh`, gentler bends
  // in proportion, braking at `brakingMps2`; `cruiseKmh` when no corner is near.
  float CornerLimitKmh(float cruiseKmh, float cornerKmh, float brakingMps2) const;

 private:
  std::vector<Vec3> points_;
  std::size_t segment_ = 0;
  float t_ = 0;
};

// Highest speed (km/h) from which `metres` of braking at `decelMps2` ends at `endKmh`.
float ReachableKmh(float endKmh, float metres, float decelMps2);

// Pure pursuit: the steering (-1..1) whose arc takes the car through `aim`. `behind` is set when `aim` lies behind
// the car, where the answer is full lock towards it.
float PursuitSteering(const VehicleBody& car, const Vec3& aim, bool* behind);

}  // namespace engine
