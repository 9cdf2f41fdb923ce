/*
 * Acts as the meeting point of a parking level: other code finds this root through SceneRefs and
 * asks it for the taxi or the result. The taxi is reached by a chain from the level object to its
 * spawner to the spawned vehicle, and a missing link anywhere gives nullptr. The result leaves
 * None at most once.
 */
#include "modes/level_parking_controller.h"

#include <string>

#include "modes/level_spawner.h"
#include "platform/graphics/camera.h"
#include "platform/stored_settings.h"
#include "state/scene_refs.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

// Searches depth first: a child is tested before its own subtree, and that subtree before the next
// sibling. `object` itself is not tested.
engine::graphics::Camera* CameraBelow(engine::SceneObject& object) {
  for (std::size_t i = 0; i < object.ChildCount(); ++i) {
    engine::SceneObject* child = object.Child(i);
    if (auto* camera = child->GetComponent<engine::graphics::Camera>()) return camera;
    if (auto* camera = CameraBelow(*child)) return camera;
  }
  return nullptr;
}

}  // namespace

Level_ParkingController* Level_ParkingController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<Level_ParkingController>() : nullptr;
}

void Level_ParkingController::OnCreated() {
  // Registration comes before the level is switched on, so that whatever the level starts can
  // already reach this root through instance().
  SceneRefs::Of(RT()).Register(*this);
  currentLevel = RT().Settings().GetInt(stored_keys::kCurrentLevel, 1);
  // A stored level the chapter does not have leaves every level off (no child to read past).
  if (currentLevel >= 1 && static_cast<std::size_t>(currentLevel) <= Object().ChildCount())
    Object().Child(static_cast<std::size_t>(currentLevel - 1))->SetActive(true);
  else
    RT().Log("Level_ParkingController: no parking level " + std::to_string(currentLevel));
  engine::SceneObject* rig = DriveMainCamera.Get();
  engine::graphics::Camera* camera = rig ? CameraBelow(*rig) : nullptr;
  if (camera) {
    camera->SetNearClipPlane(kNearClip);
    camera->SetFarClipPlane(kFarClip);
  }
}

void Level_ParkingController::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

// This reads LevelsArray, while OnCreated activates a child by position. Level 3 is entry 2 here
// and child 2 there, so the array must keep the order of the children.
engine::SceneObject* Level_ParkingController::CurrentLevelObject() const {
  if (currentLevel < 1 || static_cast<std::size_t>(currentLevel) > LevelsArray.size()) return nullptr;
  return LevelsArray[static_cast<std::size_t>(currentLevel - 1)].Get();
}

LevelSpawner* Level_ParkingController::CurrentSpawner() const {
  engine::SceneObject* level = CurrentLevelObject();
  return level ? level->GetComponent<LevelSpawner>() : nullptr;
}

engine::SceneObject* Level_ParkingController::CurrentTaxi() const {
  LevelSpawner* spawner = CurrentSpawner();
  return spawner ? spawner->currentVehicle.Get() : nullptr;
}

bool Level_ParkingController::DecideResult(Result result) {
  // None is refused as an argument, so a result cannot be reset. After Failed, a call with
  // Complete returns false and Failed stays.
  if (result == Result::None || result_ != Result::None) return false;
  result_ = result;
  return true;
}

}  // namespace taxi
