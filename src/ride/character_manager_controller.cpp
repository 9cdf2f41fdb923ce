/*
 * Switches child 0 on at each trigger entry and off at each exit, except exits by objects with
 * either of the taxi's two tags.
 */
#include "ride/character_manager_controller.h"

#include "platform/physics/collider.h"

namespace taxi {

void CharacterManagerController::OnTriggerEntered(engine::Collider&) {
  if (engine::SceneObject* figure = Object().Child(0)) figure->SetActive(true);
}

void CharacterManagerController::OnTriggerExited(engine::Collider& other) {
  const std::string& tag = other.Object().Tag();
  if (tag == "MyCar" || tag == "MyCar_Trig") return;
  if (engine::SceneObject* figure = Object().Child(0)) figure->SetActive(false);
}

}  // namespace taxi
