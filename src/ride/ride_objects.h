#pragma once

#include <string>

#include "platform/runtime.h"

namespace engine {
class Collider;
class PhysicsBody;
}  // namespace engine

namespace taxi::ride {

// Small helpers the ride components share.

inline void SetShown(engine::ObjectRef object, bool shown) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(shown);
}

// Activates only child `index` of `container` (every child when `index` is out of range stays off).
void ShowOnlyChild(engine::SceneObject& container, int index);

// The body whose object carries `collider`: its own object when it has none.
engine::SceneObject& ColliderOwner(const engine::Collider& collider);

// The physics body on `object`; nullptr when it has none.
engine::PhysicsBody* BodyOf(engine::SceneObject* object);
void SetKinematic(engine::SceneObject* object, bool kinematic);

// Switches the camera component on `object` (or, failing that, on its first descendant that has one).
void SetCameraEnabled(engine::ObjectRef object, bool enabled);

}  // namespace taxi::ride

namespace taxi::ride {
// Puts a vehicle (or any object) at a world pose, at rest when it is a vehicle.
void PlaceAt(engine::SceneObject& object, const engine::Vec3& position, const engine::Quat& rotation);
}  // namespace taxi::ride
