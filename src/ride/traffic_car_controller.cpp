/*
 * Adds speed to a running angle every frame and gives each tyre present the same absolute local
 * rotation.
 */
#include "ride/traffic_car_controller.h"

namespace taxi {

void TrafficCarController::OnFrame() {
  counter += speed;
  const engine::Quat spin = engine::Quat::FromEuler({static_cast<float>(counter), 0, 0});
  for (engine::ObjectRef* tyre : {&tyre_1, &tyre_2, &tyre_3, &tyre_4})
    if (engine::SceneObject* t = tyre->Get()) t->SetLocalRotation(spin);
}

}  // namespace taxi
