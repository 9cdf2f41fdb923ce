/*
 * Searches the object first and then its descendants, inactive ones included, and changes only the
 * camera component's enabled state, not the object's.
 */
#include "presentation/camera_switch.h"

#include "platform/graphics/camera.h"
#include "platform/scene_object.h"

namespace taxi {

bool SwitchCamera(const engine::ObjectRef& object, bool on) {
  engine::SceneObject* o = object.Get();
  if (!o) return false;
  auto* camera = o->GetComponent<engine::graphics::Camera>();
  if (!camera) camera = o->GetComponentInChildren<engine::graphics::Camera>(true);
  if (!camera) return false;
  camera->SetEnabled(on);
  return true;
}

}  // namespace taxi
