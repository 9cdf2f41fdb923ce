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
// given, as the touch source of its DrivingIntent: throttle 1 while the throttle is held, -1 while the brake is
// (the person's brake pedal: it brakes while the car rolls forward, then reverses; both held cancel out), steering
// right - left. At once when a control is held or released, and at each frame (step 6) when the car they drive has
// changed while a control is held (the camera follows another car), the old car's touch source then being let go.
// They write nothing while no control changes. Hiding the controls releases every control.
//
// Shown or hidden, they tell the car they drive whether the player has control (see PlayerVehicleController): the
// game shows them exactly when the player may drive. To hide them from view while keys drive, hide their buttons,
// not this object.
//
// Operations for buttons: "Hold" and "Release" with the control's name; an unknown name is logged
// ("OnScreenDrivingControls on \"OBJECT\": no control named \"NAME\"") and changes nothing. "Reset" asks for the
// driven car to be put back on the road (a VehicleReset on the car does it).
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
  // Either registers the controls with their runtime, so that the car they drive knows them while they are hidden.
  void SetCar(SceneObject* car);
  void SetCamera(ChaseCamera* camera);
  // The controller being driven now: the given car's, else the camera's player car's; null when neither has one.
  PlayerVehicleController* Driven() const;
  // The controls, shown or not, that drive `car` (the first made of those that do); null when none do.
  static OnScreenDrivingControls* Of(const PlayerVehicleController& car);

  void VisitRefs(RefVisitor& v) override;

 protected:
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  void HoldOperation(const std::string& name);
  void ReleaseOperation(const std::string& name);
  void ResetOperation();
  void Register();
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
