/*
 * Collects the player's input in one DrivingIntent and passes the winning values to the
 * VehicleBody. OnFrame writes the key and gamepad sources, the setters write touch, and
 * OnPhysicsStep reads the result through Throttle, Brake and Steering. Those three put stop values
 * in place of the intent's while PlayerHasControl is false. The intent goes on being written
 * meanwhile, so a key still held counts again as soon as control returns.
 */
#include "platform/driving/player_vehicle_controller.h"

#include "platform/driving/on_screen_controls.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace engine {

void PlayerVehicleController::DescribeOperations(Operations<PlayerVehicleController>& ops) {
  ops.Add("SetThrottleInput", &PlayerVehicleController::SetThrottleInput)
      .Add("SetBrakeInput", &PlayerVehicleController::SetBrakeInput)
      .Add("SetSteeringInput", &PlayerVehicleController::SetSteeringInput)
      .Add("SetControlsEnabled", &PlayerVehicleController::SetControlsEnabled);
}

void PlayerVehicleController::SetThrottleInput(float throttle) {
  intent_.Set(DrivingSource::Touch, DrivingIntent::Axis::Throttle, throttle);
}
void PlayerVehicleController::SetBrakeInput(float brake) {
  intent_.Set(DrivingSource::Touch, DrivingIntent::Axis::Brake, brake);
}
void PlayerVehicleController::SetSteeringInput(float steering) {
  intent_.Set(DrivingSource::Touch, DrivingIntent::Axis::Steering, steering);
}

bool PlayerVehicleController::PlayerHasControl() const {
  if (!controlsEnabled_ || !IsActiveAndEnabled()) return false;
  const OnScreenDrivingControls* shown = OnScreenDrivingControls::Of(*this);
  // A car that no on-screen controls drive is not restricted by them; one that has them needs them
  // active and enabled.
  return !shown || shown->IsActiveAndEnabled();
}

float PlayerVehicleController::Throttle() const { return PlayerHasControl() ? intent_.Throttle() : 0.0f; }
// Brake falls back to 1 where the other two fall back to 0, so a car without control is held still
// instead of rolling on.
float PlayerVehicleController::Brake() const { return PlayerHasControl() ? intent_.Brake() : 1.0f; }
float PlayerVehicleController::Steering() const { return PlayerHasControl() ? intent_.Steering() : 0.0f; }

void PlayerVehicleController::OnFrame() {
  // The input is only valid from the frame's input step on; the physics steps of the next frame use this reading.
  const InputState& input = RT().Input();
  // Writing an unchanged value each frame is harmless to the order of sources: a key held since
  // before a touch press keeps its older stamp and does not take the axis back.
  intent_.Set(DrivingSource::Keys, input.throttle, input.brake, input.steering);
  intent_.Set(DrivingSource::Gamepad, input.gamepadThrottle, input.gamepadBrake, input.gamepadSteering);
  if (input.resetVehicle) intent_.RequestReset(input.resetFromGamepad ? DrivingSource::Gamepad : DrivingSource::Keys);
}

void PlayerVehicleController::OnPhysicsStep() {
  VehicleBody* car = Object().GetComponent<VehicleBody>();
  if (car) {
    car->SetInputs(Throttle(), Brake(), Steering());
  } else if (!warnedNoCar_) {
    // Without the flag the message would be logged at every physics step.
    warnedNoCar_ = true;
    RT().Log("PlayerVehicleController on \"" + Object().Name() + "\": no VehicleBody to drive");
  }
}

void PlayerVehicleController::OnDeactivated() {
  // Keys and gamepad are read anew by the next OnFrame, so they can be cleared. Touch is left,
  // because the on-screen controls write only on a change and would not send a value still held
  // again.
  intent_.Release(DrivingSource::Keys);
  intent_.Release(DrivingSource::Gamepad);
  // The stop inputs go straight to the car, not waiting for another physics step of this
  // component.
  if (VehicleBody* car = Object().GetComponent<VehicleBody>()) car->SetInputs(0, 1, 0);
}

}  // namespace engine
