#include "presentation/map_camera_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/camera.h"
#include "platform/stored_settings.h"
#include "presentation/gpui_controller.h"
#include "presentation/player_vehicle_source.h"
#include "state/mode_traits.h"
#include "state/vehicle_delegates.h"

namespace taxi {

void MapCameraController::DescribeOperations(engine::Operations<MapCameraController>& ops) {
  ops.Add("MapTouchStart", &MapCameraController::MapTouchStart);
}

void MapCameraController::OnFirstFrame() {
  if (VehicleDelegates* vehicles = VehicleDelegates::Instance())
    vehicles->VehicleHasSet.Add(this, &MapCameraController::VehicleSet);
}

void MapCameraController::VehicleSet(engine::ObjectRef vehicleGO) {
  target = vehicleGO;
  hasTargetSet = true;
}

void MapCameraController::ShowArea(float areaMinX, float areaMaxX, float areaMinZ, float areaMaxZ) {
  constexpr float kScreenAspect = 16.0f / 9.0f;
  constexpr float kMargin = 1.05f;
  minX = areaMinX;
  maxX = areaMaxX;
  minZ = areaMinZ;
  maxZ = areaMaxZ;
  fullViewX = (areaMinX + areaMaxX) / 2;
  fullViewZ = (areaMinZ + areaMaxZ) / 2;
  fullViewSize = std::max((areaMaxZ - areaMinZ) / 2, (areaMaxX - areaMinX) / 2 / kScreenAspect) * kMargin;
}

void MapCameraController::updateCameraParameters(float posX, float posY, float posZ, float orthSize, float rectX,
                                                 float rectY, float rectWidth, float rectHeight) {
  Object().SetWorldPosition({posX, posY, posZ});
  if (auto* camera = Object().GetComponent<engine::graphics::Camera>()) {
    camera->SetOrthographicSize(orthSize);
    camera->SetViewport({rectX, rectY, rectWidth, rectHeight});
  }
}

std::string MapCameraController::DistrictName(float x, float z) const {
  for (const District& d : districts) {
    if (x < d.minX || x > d.maxX || z < d.minZ || z > d.maxZ) continue;
    std::string name = d.name;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
  }
  return "";
}

engine::SceneObject* MapCameraController::FollowedTaxi() const {
  if (hasTargetSet) return target.Get();
  // Free mode announces no vehicle, so there the corner view follows the vehicle manager's taxi, or its map would
  // show nothing but the ground off the city.
  if (StoredModeTraits(RT().Settings()).play != ModePlay::FreeDrive) return nullptr;
  GPUIController* hud = GPUIController::instance();
  PlayerVehicleSource* vehicles = hud ? hud->vmc() : nullptr;
  return vehicles ? vehicles->CurrentTaxi() : nullptr;
}

void MapCameraController::OnLateFrame() {
  isZoom = touchOn;
  if (isZoom)
    updateCameraParameters(fullViewX, 1017, fullViewZ, fullViewSize, 0, 0, 1, 1);
  else
    updateCameraParameters(-1050, 1017, -912, camSize, 0.026f, 0.63f, 0.16f, 0.18f);
  // A taxi that is gone leaves the corner view where the line above put it.
  engine::SceneObject* taxi = FollowedTaxi();
  float yaw = 0;
  if (taxi && !isZoom) {
    engine::Vec3 at = taxi->WorldPosition();
    at.y += 350;
    at.x = std::max(std::min(at.x, maxX), minX);
    at.z = std::max(std::min(at.z, maxZ), minZ);
    Object().SetWorldPosition(at);
    const engine::Vec3 f = taxi->Forward();
    // A taxi on its nose or its back has no heading: the map keeps its last turn rather than spin.
    if (turnsWithTaxi && (std::fabs(f.x) > 1e-4f || std::fabs(f.z) > 1e-4f))
      yaw = std::atan2(f.x, f.z) * 180.0f / std::numbers::pi_v<float>;
    else if (turnsWithTaxi)
      yaw = lastYaw_;
  }
  lastYaw_ = yaw;
  Object().SetWorldRotation(engine::Quat::FromEuler({90, yaw, 0}));
  if (engine::ui::Label* label = districtLabel.Get()) {
    // The chip belongs under the corner window; the whole city held full-screen has no one district.
    const std::string name = taxi && !isZoom ? DistrictName(taxi->WorldPosition().x, taxi->WorldPosition().z) : "";
    if (label->Text() != name) label->SetText(name);
    // An empty chip reads as a fault: the label's object shows only with a name on it.
    if (label->Object().ActiveSelf() != !name.empty()) label->Object().SetActive(!name.empty());
  }
}

}  // namespace taxi
