/*
 * Combines on-screen values with a per-frame reading of the input state and feeds the sum to the
 * car on each physics step. OnFrame only stores the reading; OnPhysicsStep takes it up through
 * Throttle, Brake and Steering, where the controls switch is applied.
 */
#include "platform/driving/player_vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// NaN would pass through std::clamp, since its comparisons are false, so it is turned into 0
// first.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); }

}  // namespace

void PlayerVehicleController::DescribeOperations(Operations<PlayerVehicleController>& ops) {
  ops.Add("SetThrottleInput", &PlayerVehicleController::SetThrottleInput)
      .Add("SetBrakeInput", &PlayerVehicleController::SetBrakeInput)
      .Add("SetSteeringInput", &PlayerVehicleController::SetSteeringInput)
      .Add("SetControlsEnabled", &PlayerVehicleController::SetControlsEnabled);
}

void PlayerVehicleController::SetThrottleInput(float throttle) { throttle_ = Clamp(throttle, -1, 1); }
void PlayerVehicleController::SetBrakeInput(float brake) { brake_ = Clamp(brake, 0, 1); }
void PlayerVehicleController::SetSteeringInput(float steering) { steering_ = Clamp(steering, -1, 1); }

// Clamped again after adding: 1 from the screen plus 0.5 from the keys gives 1, while 1 and -1
// cancel to 0.
float PlayerVehicleController::Throttle() const {
  return controlsEnabled_ ? Clamp(throttle_ + keyThrottle_, -1, 1) : 0.0f;
}
float PlayerVehicleController::Brake() const { return controlsEnabled_ ? Clamp(brake_ + keyBrake_, 0, 1) : 1.0f; }
float PlayerVehicleController::Steering() const {
  return controlsEnabled_ ? Clamp(steering_ + keySteering_, -1, 1) : 0.0f;
}

void PlayerVehicleController::OnFrame() {
  // The input is only valid from the frame's input step on; the physics steps of the next frame use this reading.
  const InputState& input = RT().Input();
  keyThrottle_ = Clamp(input.throttle, -1, 1);
  keyBrake_ = Clamp(input.brake, 0, 1);
  keySteering_ = Clamp(input.steering, -1, 1);
}

void PlayerVehicleController::OnPhysicsStep() {
  VehicleBody* car = Object().GetComponent<VehicleBody>();
  if (car) {
    car->SetInputs(Throttle(), Brake(), Steering());
  } else if (!warnedNoCar_) {
    warnedNoCar_ = true;
    RT().Log("PlayerVehicleController on \"" + Object().Name() + "\": no VehicleBody to drive");
  }
}

void PlayerVehicleController::OnDeactivated() {
  // The key reading is dropped so that a stale one cannot drive the car after reactivation, before
  // the next frame; the on-screen values stay.
  keyThrottle_ = keyBrake_ = keySteering_ = 0;
  if (VehicleBody* car = Object().GetComponent<VehicleBody>()) car->SetInputs(0, 1, 0);
}

}  // namespace engine
