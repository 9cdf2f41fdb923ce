#pragma once

#include "platform/component.h"

namespace engine {

// The player's hands on the VehicleBody of its object. Two sources add up, each clamped to its range:
// - the on-screen controls, through the setters (or the operations of the same names, for buttons); a value is held
//   until set again;
// - the keys and the gamepad, read from the frame's InputState at every frame (frame step 6) while the controller
//   runs.
// The sum (throttle and steering -1..1, brake 0..1) reaches the car at the next physics step, so that a change made
// in frame N drives from the first physics step of frame N + 1.
//
// With its controls switched off (SetControlsEnabled(false)), or the component disabled or its object deactivated,
// the car gets no throttle, centred steering and full brake: it stops and stays. The held on-screen values are kept
// and apply again once the controls are back on. With no VehicleBody on its object it drives nothing and says so once
// in the log ("PlayerVehicleController on \"OBJECT\": no VehicleBody to drive").
class PlayerVehicleController : public ComponentOf<PlayerVehicleController>,
                                public FrameCalls,
                                public PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "PlayerVehicleController";
  static void DescribeOperations(Operations<PlayerVehicleController>& ops);

  // On-screen values, NaN read as 0.
  void SetThrottleInput(float throttle);
  void SetBrakeInput(float brake);
  void SetSteeringInput(float steering);
  float ThrottleInput() const { return throttle_; }
  float BrakeInput() const { return brake_; }
  float SteeringInput() const { return steering_; }

  bool ControlsEnabled() const { return controlsEnabled_; }
  void SetControlsEnabled(bool enabled) { controlsEnabled_ = enabled; }

  // What the car is given at the next physics step, on-screen and keys together.
  float Throttle() const;
  float Brake() const;
  float Steering() const;

 protected:
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnDeactivated() override;

 private:
  float throttle_ = 0, brake_ = 0, steering_ = 0;
  float keyThrottle_ = 0, keyBrake_ = 0, keySteering_ = 0;  // as read at the last frame
  bool controlsEnabled_ = true;
  bool warnedNoCar_ = false;
};

}  // namespace engine
