/*
 * Runs a pickup point's arrival scene in two halves: entry switches the driving camera off and
 * holds the taxi, and a delayed call releases both. Each half looks the taxi up afresh through the
 * HUD, so no reference to it is kept in between.
 */
#include "ride/point_model.h"

#include "platform/physics/collider.h"
#include "presentation/gpui_controller.h"
#include "ride/ride_objects.h"

namespace taxi {
namespace {

engine::SceneObject* Taxi() {
  GPUIController* hud = GPUIController::instance();
  PlayerVehicleSource* vmc = hud ? hud->vmc() : nullptr;
  return vmc ? vmc->CurrentTaxi() : nullptr;
}

}  // namespace

void PointModel::OnTriggerEntered(engine::Collider& other) {
  if (!Cutscene || !DriveCamera || other.Object().Tag() != "MyCar") return;
  ride::SetCameraEnabled(DriveCamera, false);
  engine::SceneObject* taxi = Taxi();
  ride::SetKinematic(taxi, true);
  if (taxi && carposition) ride::PlaceAt(*taxi, carposition->WorldPosition(), carposition->WorldRotation());
  ride::SetShown(Cutscene, true);
  // No guard against a second entry: each one schedules its own end.
  CallLater("CutSceneOff", 5.0);
}

// CallLater finds this by name, so its string must match the one registered in DescribeOperations.
void PointModel::CutSceneOff() {
  ride::SetCameraEnabled(DriveCamera, true);
  if (GPUIController* hud = GPUIController::instance()) ride::SetShown(hud->DriveCanvas, true);
  ride::SetKinematic(Taxi(), false);
  ride::SetShown(Cutscene, false);
  if (engine::SceneObject* container = Object().Parent()) container->SetActive(false);
  ride::SetShown(dropPoint, true);
}

}  // namespace taxi
