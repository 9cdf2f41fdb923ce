#pragma once

#include <optional>
#include <string_view>

#include "platform/component.h"
#include "platform/handle.h"

namespace engine {

class ChaseCamera;

// The on-screen driving controls: four held controls (throttle, brake, left, right) that drive the
// PlayerVehicleController of the car the controls are given, or else of the player car of the chase camera they are
// given. While the controls' object is active, each frame hands throttle 1 or 0, brake 1 or 0 and steering
// (right - left) to the car's on-screen inputs; hiding the controls releases every control and sets those inputs to 0.
class OnScreenDrivingControls : public ComponentOf<OnScreenDrivingControls>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "OnScreenDrivingControls";
  static void DescribeOperations(Operations<OnScreenDrivingControls>& ops);

  enum class Control { Throttle, Brake, Left, Right };
  // "throttle", "brake", "left", "right"; nullopt for anything else.
  static std::optional<Control> ControlByName(std::string_view name);

  // Holding takes effect at the next frame; false (nothing held) when the controls are not active in the hierarchy.
  bool SetHeld(Control control, bool held);
  bool Held(Control control) const;

  SceneObject* Car() const;
  void SetCar(SceneObject* car);
  void SetCamera(ChaseCamera* camera);

  void VisitRefs(RefVisitor& v) override;

 protected:
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  bool held_[4] = {false, false, false, false};
  ObjectRef car_;
  ComponentRefBase camera_;
};

}  // namespace engine
