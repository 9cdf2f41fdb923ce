/*
 * Handles one arrival in a fixed order: the passenger handler on the taxi is switched first, then
 * the driving canvas, and the level delegate is told last. The HUD, the delegate and the handler
 * are each looked up on every entry and may be absent, which skips only their own step.
 */
#include "ride/parking_manager_controller.h"

#include "platform/driving/player_vehicle_controller.h"
#include "platform/physics/collider.h"
#include "presentation/gpui_controller.h"
#include "ride/customer_handler.h"
#include "ride/point_model.h"
#include "ride/ride_objects.h"
#include "state/level_delegates.h"

namespace taxi {

void ParkingManagerController::OnTriggerEntered(engine::Collider& other) {
  if (other.Object().Tag() != "MyCar") return;
  engine::SceneObject& taxi = ride::ColliderOwner(other);
  GPUIController* hud = GPUIController::instance();
  LevelDelegates* level = LevelDelegates::Instance();
  if (Object().GetComponent<PointModel>()) {
    if (auto* customers = taxi.GetComponent<CustomerHandler>()) customers->CustomerOn();
    if (hud) ride::SetShown(hud->DriveCanvas, false);
    // Done at pickups only; the drop-off branch leaves the throttle input alone.
    if (auto* controller = taxi.GetComponent<engine::PlayerVehicleController>()) controller->SetThrottleInput(0);
    if (level) level->ReachedCustomer();
  } else {
    if (auto* customers = taxi.GetComponent<CustomerHandler>()) customers->CustomerOff();
    if (hud) ride::SetShown(hud->DriveCanvas, true);
    if (level) level->ReachedDestination();
  }
}

}  // namespace taxi
