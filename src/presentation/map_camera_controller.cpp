#include "presentation/map_camera_controller.h"

#include <algorithm>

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

void MapCameraController::OnLateFrame() {
  if (touchOn) {
    isZoom = true;
    updateCameraParameters(fullViewX, 1017, fullViewZ, fullViewSize, 0, 0, 1, 1);
  } else {
    isZoom = false;
    updateCameraParameters(-1050, 1017, -912, camSize, 0.026f, 0.63f, 0.16f, 0.18f);
  }
  // A taxi that is gone leaves the corner view where the line above put it. Free mode announces no vehicle, so there
  // the corner view follows the vehicle manager's taxi, or its map would show nothing but the ground off the city.
  engine::SceneObject* taxi = target.Get();
  if (!hasTargetSet && StoredModeTraits(RT().Settings()).play == ModePlay::FreeDrive) {
    GPUIController* hud = GPUIController::instance();
    PlayerVehicleSource* vehicles = hud ? hud->vmc() : nullptr;
    taxi = vehicles ? vehicles->CurrentTaxi() : nullptr;
    if (taxi && !isZoom) {
      engine::Vec3 at = taxi->WorldPosition();
      at.y += 350;
      at.x = std::max(std::min(at.x, maxX), minX);
      at.z = std::max(std::min(at.z, maxZ), minZ);
      Object().SetWorldPosition(at);
    }
    return;
  }
  if (!hasTargetSet || isZoom || !taxi) return;
  engine::Vec3 at = taxi->WorldPosition();
  at.y += 350;
  at.x = std::max(std::min(at.x, maxX), minX);
  at.z = std::max(std::min(at.z, maxZ), minZ);
  Object().SetWorldPosition(at);
}

}  // namespace taxi
