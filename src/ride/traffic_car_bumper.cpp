/*
 * Filters a pool car's collisions by tag and passes its slot on as a hit.
 */
#include "ride/traffic_car_bumper.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "ride/ride_objects.h"
#include "ride/traffic_system.h"

namespace taxi {

void TrafficCarBumper::OnCollisionStarted(const engine::Collision& collision) {
  if (!collision.collider) return;
  // The tag counts on either the body's object or the collider's own.
  if (ride::ColliderOwner(*collision.collider).Tag() != "MyCar" && collision.collider->Object().Tag() != "MyCar")
    return;
  if (engine::SceneObject* o = traffic.Get())
    if (auto* system = o->GetComponent<TrafficSystem>()) system->CarHit(slot);
}

}  // namespace taxi
