/*
 * Shows one random passenger figure at pickup and hides it at drop-off. The index drawn in
 * CustomerOn is what Shown uses later for the animation and the hiding.
 */
#include "ride/customer_handler.h"

#include "platform/media/animation.h"
#include "presentation/gpui_controller.h"
#include "ride/ride_objects.h"

namespace taxi {

void CustomerHandler::CustomerOn() {
  if (Customers.empty()) return;
  // The upper bound is exclusive: three figures give an index from 0 to 2.
  i = RT().Rng().Range(0, static_cast<int>(Customers.size()));
  ride::SetShown(Customers[static_cast<std::size_t>(i)], true);
}

engine::SceneObject* CustomerHandler::Shown() const {
  // The index is 0 before any draw, so an empty list has to be caught here.
  if (i < 0 || static_cast<std::size_t>(i) >= Customers.size()) return nullptr;
  return Customers[static_cast<std::size_t>(i)].Get();
}

void CustomerHandler::CustomerOff() {
  if (GPUIController* hud = GPUIController::instance()) ride::SetShown(hud->DriveCanvas, true);
  if (engine::SceneObject* figure = Shown()) figure->SetActive(false);
}

void CustomerHandler::Entering_Car() {
  engine::SceneObject* figure = Shown();
  if (auto* anim = figure ? figure->GetComponent<engine::media::Animation>() : nullptr) anim->Play("entering_car");
}

}  // namespace taxi
