/*
 * Reports one corner's state to the parking spot's handler.
 */
#include "modes/parking_checker.h"

#include "platform/physics/collider.h"

namespace taxi {

void ParkingChecker::OnTriggerStayed(engine::Collider& other) {
  if (other.Object().Tag() != "MyCar") return;
  if (LevelCompleteHandler* handler = levelComplete.Get()) handler->SetCheck(check, true);
}

// If the taxi is still inside when something else leaves, its next stay callback sets the flag
// again.
void ParkingChecker::OnTriggerExited(engine::Collider&) {
  if (LevelCompleteHandler* handler = levelComplete.Get()) handler->SetCheck(check, false);
}

}  // namespace taxi
