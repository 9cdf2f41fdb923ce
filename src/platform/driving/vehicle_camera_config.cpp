/*
 * Stores the chase camera's framing through checked setters, which the constructor shares with the
 * operations exposed by name; a constructor argument that is not finite leaves the member's
 * default in place.
 */
#include "platform/driving/vehicle_camera_config.h"

#include <algorithm>
#include <cmath>

namespace engine {

void VehicleCameraConfig::DescribeOperations(Operations<VehicleCameraConfig>& ops) {
  ops.Add("SetHeight", &VehicleCameraConfig::SetHeight).Add("SetDistance", &VehicleCameraConfig::SetDistance);
}

VehicleCameraConfig::VehicleCameraConfig(float height, float distance) {
  SetHeight(height);
  SetDistance(distance);
}

void VehicleCameraConfig::SetHeight(float metres) {
  if (std::isfinite(metres)) height_ = metres;
}

void VehicleCameraConfig::SetDistance(float metres) {
  if (std::isfinite(metres)) distance_ = std::max(metres, 0.5f);
}

}  // namespace engine
