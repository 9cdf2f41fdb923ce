#pragma once

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

// How a chase camera frames the car it sits on (read from the followed car at every late frame, so changes show at
// once). Metres, in the car's frame: height above its origin and distance behind it for the behind view (the far view
// and the top view scale them), and the hood view's eye position.
class VehicleCameraConfig : public ComponentOf<VehicleCameraConfig> {
 public:
  static constexpr const char* kTypeName = "VehicleCameraConfig";
  static void DescribeOperations(Operations<VehicleCameraConfig>& ops);

  VehicleCameraConfig() = default;
  VehicleCameraConfig(float height, float distance);

  // Default 2.2; NaN and infinities keep the old value.
  float Height() const { return height_; }
  void SetHeight(float metres);
  // Default 6; at least 0.5.
  float Distance() const { return distance_; }
  void SetDistance(float metres);
  // Default (0, 1.3, 0.4): above the front seats, a little ahead of the origin.
  const Vec3& HoodPosition() const { return hood_; }
  void SetHoodPosition(const Vec3& local) { hood_ = local; }

 private:
  float height_ = 2.2f;
  float distance_ = 6;
  Vec3 hood_{0, 1.3f, 0.4f};
};

}  // namespace engine
