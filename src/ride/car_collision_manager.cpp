/*
 * Turns a trigger entry by the second car into the CarHit event; without a vehicle hub the entry
 * is ignored.
 */
#include "ride/car_collision_manager.h"

#include "platform/physics/collider.h"
#include "state/vehicle_delegates.h"

namespace taxi {

void CarCollisionManager::OnTriggerEntered(engine::Collider& other) {
  if (other.Object().Tag() != "OtherCar_Col") return;
  if (VehicleDelegates* vehicle = VehicleDelegates::Instance()) vehicle->CarHit();
}

}  // namespace taxi
