#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/handle.h"

namespace engine {

class ChaseCamera;
class PlayerVehicleController;

// The on-screen driving controls: four held controls (throttle, brake, left, right) that drive the
// PlayerVehicleController of the car the controls are given, or else of the player car of the chase camera they are
// given. While the controls' object is active they hand throttle 1 or 0, brake 1 or 0 and steering (right - left) to
// that car's on-screen inputs: at once when a control is held or released, and at each frame (step 6) when the car
// they drive has changed while a control is held (the camera follows another car), the old car's inputs then being
// set to 0. They write nothing while no control changes, so that something else driving through the same inputs (an
// autopilot) is not overridden by controls nobody touches. Hiding the controls releases every control and sets the
// inputs that held ones drove to 0.
//
// Operations for buttons: "Hold" and "Release" with the control's name; an unknown name is logged
// ("OnScreenDrivingControls on \"OBJECT\": no control named \"NAME\"") and changes nothing.
class OnScreenDrivingControls : public ComponentOf<OnScreenDrivingControls>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "OnScreenDrivingControls";
  static void DescribeOperations(Operations<OnScreenDrivingControls>& ops);

  enum class Control { Throttle, Brake, Left, Right };
  // "throttle", "brake", "left", "right"; nullopt for anything else.
  static std::optional<Control> ControlByName(std::string_view name);

  OnScreenDrivingControls() = default;
  // A copy drives the same car or camera; nothing is held in it.
  OnScreenDrivingControls(const OnScreenDrivingControls& other);

  // Holding reaches the car's inputs at once and the car at its next physics step (the next frame's when held in a
  // frame's input step); false (nothing held) when the controls are not active and enabled.
  bool SetHeld(Control control, bool held);
  bool Held(Control control) const;

  // The car given by SetCar; null when none was given (or it was destroyed).
  SceneObject* Car() const;
  void SetCar(SceneObject* car);
  void SetCamera(ChaseCamera* camera);
  // The controller being driven now: the given car's, else the camera's player car's; null when neither has one.
  PlayerVehicleController* Driven() const;

  void VisitRefs(RefVisitor& v) override;

 protected:
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  void HoldOperation(const std::string& name);
  void ReleaseOperation(const std::string& name);
  void ByName(const std::string& name, bool held);
  // Hands the held values to `to`.
  void Apply(PlayerVehicleController& to) const;
  bool AnyHeld() const;
  static void Zero(PlayerVehicleController& controller);

  bool held_[4] = {false, false, false, false};
  ObjectRef car_;
  ComponentRefBase camera_;
  ComponentRefBase driven_;  // the controller last written to
};

}  // namespace engine
