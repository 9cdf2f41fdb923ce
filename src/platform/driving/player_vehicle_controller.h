#pragma once

#include "platform/component.h"
#include "platform/driving/driving_intent.h"

namespace engine {

// The player's hands on the VehicleBody of its object, through its one DrivingIntent (see there for how the sources
// combine). The sources write it so:
// - keys and gamepad: read from the frame's InputState at every frame (frame step 6), whether or not on-screen
//   controls are shown;
// - touch: the on-screen controls, through the setters (or the operations of the same names, for buttons); a value
//   is held until set again;
// - the autopilot (a script's `drive`), from its physics-step call.
// The intent's values (throttle and steering -1..1, brake 0..1) reach the car at the next physics step, so that a
// change made in frame N drives from the first physics step of frame N + 1.
//
// The player has control (PlayerHasControl) while its controls are switched on (SetControlsEnabled, on by default)
// and, when on-screen driving controls drive this car, while those are shown: the game shows its driving controls
// exactly when the player may drive and hides them for cut scenes, boarding, pause and dialogs. Without control, or
// with the component disabled or its object deactivated, the car gets no throttle, centred steering and full brake:
// it stops and stays; the sources' values are kept and apply again once control is back. With no VehicleBody on its
// object it drives nothing and says so once in the log ("PlayerVehicleController on \"OBJECT\": no VehicleBody to
// drive").
class PlayerVehicleController : public ComponentOf<PlayerVehicleController>,
                                public FrameCalls,
                                public PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "PlayerVehicleController";
  static void DescribeOperations(Operations<PlayerVehicleController>& ops);

  // The on-screen (touch) source's values.
  void SetThrottleInput(float throttle);
  void SetBrakeInput(float brake);
  void SetSteeringInput(float steering);
  float ThrottleInput() const { return intent_.Of(DrivingSource::Touch, DrivingIntent::Axis::Throttle); }
  float BrakeInput() const { return intent_.Of(DrivingSource::Touch, DrivingIntent::Axis::Brake); }
  float SteeringInput() const { return intent_.Of(DrivingSource::Touch, DrivingIntent::Axis::Steering); }

  DrivingIntent& Intent() { return intent_; }
  const DrivingIntent& Intent() const { return intent_; }
  // A reset (the car put back on the road) asked for by a source; a VehicleReset on the object carries it out.
  void RequestReset(DrivingSource source) { intent_.RequestReset(source); }

  bool ControlsEnabled() const { return controlsEnabled_; }
  void SetControlsEnabled(bool enabled) { controlsEnabled_ = enabled; }
  bool PlayerHasControl() const;

  // What the car is given at the next physics step.
  float Throttle() const;
  float Brake() const;
  float Steering() const;

 protected:
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnDeactivated() override;

 private:
  DrivingIntent intent_;
  bool controlsEnabled_ = true;
  bool warnedNoCar_ = false;
};

}  // namespace engine
