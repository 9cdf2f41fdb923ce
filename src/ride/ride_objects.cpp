/*
 * Helpers that switch, look up and place scene objects, where a null object or a missing body or
 * camera means that nothing is changed.
 */
#include "ride/ride_objects.h"

#include "platform/graphics/camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"

namespace taxi::ride {

void ShowOnlyChild(engine::SceneObject& container, int index) {
  // The comparison is made in int, so a negative index such as -1 matches no child and switches
  // them all off.
  for (std::size_t i = 0; i < container.ChildCount(); ++i) container.Child(i)->SetActive(static_cast<int>(i) == index);
}

engine::SceneObject& ColliderOwner(const engine::Collider& collider) {
  if (engine::PhysicsBody* body = collider.AttachedBody()) return body->Object();
  return collider.Object();
}

engine::PhysicsBody* BodyOf(engine::SceneObject* object) {
  return object ? object->GetComponent<engine::PhysicsBody>() : nullptr;
}

void SetKinematic(engine::SceneObject* object, bool kinematic) {
  if (engine::PhysicsBody* body = BodyOf(object)) body->SetKinematic(kinematic);
}

void SetCameraEnabled(engine::ObjectRef object, bool enabled) {
  engine::SceneObject* o = object.Get();
  if (!o) return;
  auto* camera = o->GetComponent<engine::graphics::Camera>();
  if (!camera) camera = o->GetComponentInChildren<engine::graphics::Camera>(true);
  if (camera) camera->SetEnabled(enabled);
}

}  // namespace taxi::ride

#include "platform/physics/vehicle_body.h"

namespace taxi::ride {

void PlaceAt(engine::SceneObject& object, const engine::Vec3& position, const engine::Quat& rotation) {
  // A vehicle body is moved by its own Teleport, and the return keeps the plain transform writes
  // below from also being applied to it.
  if (auto* vehicle = object.GetComponent<engine::VehicleBody>()) {
    vehicle->Teleport(position, rotation);
    return;
  }
  object.SetWorldPosition(position);
  object.SetWorldRotation(rotation);
}

}  // namespace taxi::ride
