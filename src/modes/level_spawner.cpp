/*
 * Creates the player's taxi for one parking level and connects it to the camera and the physics,
 * all in a single pass at creation. Without a matching template it stops early and
 * `currentVehicle` stays empty, which Level_ParkingController::CurrentTaxi then passes on as
 * nullptr.
 */
#include "modes/level_spawner.h"

#include "modes/level_parking_controller.h"
#include "platform/driving/chase_camera.h"
#include "platform/driving/driving_behaviour.h"
#include "platform/driving/vehicle_camera_config.h"
#include "platform/physics/physics_body.h"
#include "platform/stored_settings.h"
#include "ride/ride_objects.h"
#include "state/stored_keys.h"

namespace taxi {

void LevelSpawner::OnCreated() {
  engine::StoredSettings& prefs = RT().Settings();
  currentLevel = prefs.GetInt(stored_keys::kCurrentLevel, 1);
  currentTaxi = prefs.GetInt(stored_keys::kCurrentTaxi, 1);
  SpawnPosition = Object().ChildCount() > 0 ? Object().Child(0) : nullptr;

  engine::SceneObject* parent = Object().Parent();
  auto* root = parent ? parent->GetComponent<Level_ParkingController>() : nullptr;
  // The stored number counts from 0 and the template names from 1: a stored 0 picks "Taxi_1", and
  // with nothing stored the default 1 picks "Taxi_2".
  const std::string wanted = "Taxi_" + std::to_string(currentTaxi + 1);
  engine::SceneObject* original = nullptr;
  if (root)
    for (const engine::ObjectRef& entry : root->vehicles)
      if (engine::SceneObject* t = entry.Get(); t && t->Name() == wanted) {
        original = t;
        break;
      }
  if (!original) {
    RT().Log("LevelSpawner: no vehicle template named " + wanted);
    return;
  }

  engine::SceneObject& copy = RT().Copy(*original);
  // The copy is placed before it is activated, so it never becomes active at another spot and then
  // jumps.
  if (engine::SceneObject* at = SpawnPosition.Get()) ride::PlaceAt(copy, at->WorldPosition(), at->WorldRotation());
  copy.SetActive(true);
  currentVehicle = &copy;

  auto* view = copy.GetComponent<engine::VehicleCameraConfig>();
  if (!view) view = &copy.AddComponent<engine::VehicleCameraConfig>();
  view->SetHeight(kCameraHeight);
  // `root` cannot be null here, because a template is found only through it.
  if (engine::SceneObject* rig = root->DriveMainCamera.Get())
    if (auto* chase = rig->GetComponent<engine::ChaseCamera>()) chase->SetPlayerCar(&copy);
  engine::DrivingBehaviour::Of(RT()).SetPreset(engine::DrivingBehaviour::Preset::Simulator);
  if (auto* body = copy.GetComponent<engine::PhysicsBody>()) body->SetKinematic(false);
}

}  // namespace taxi
