/*
 * Turns held buttons into throttle, brake and steering for the car being driven. Named operations
 * and direct calls meet in SetHeld, which records the flag and pushes the whole set of inputs
 * through Apply. The controller last written to is remembered in driven_, from which OnFrame and
 * OnDeactivated know whose inputs have to go back to 0.
 */
#include "platform/driving/on_screen_controls.h"

#include "platform/driving/chase_camera.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine {
namespace {

// The enum's order is the layout of held_, which has four slots, so a further Control needs a
// larger array.
std::size_t Index(OnScreenDrivingControls::Control control) { return static_cast<std::size_t>(control); }

}  // namespace

void OnScreenDrivingControls::DescribeOperations(Operations<OnScreenDrivingControls>& ops) {
  ops.Add("Hold", &OnScreenDrivingControls::HoldOperation).Add("Release", &OnScreenDrivingControls::ReleaseOperation);
}

std::optional<OnScreenDrivingControls::Control> OnScreenDrivingControls::ControlByName(std::string_view name) {
  if (name == "throttle") return Control::Throttle;
  if (name == "brake") return Control::Brake;
  if (name == "left") return Control::Left;
  if (name == "right") return Control::Right;
  return std::nullopt;
}

// held_ and driven_ are left out of the list and start at their defaults, so a copy does not count
// the original's controller as one it wrote to.
OnScreenDrivingControls::OnScreenDrivingControls(const OnScreenDrivingControls& other)
    : ComponentOf<OnScreenDrivingControls>(other), car_(other.car_), camera_(other.camera_) {}

void OnScreenDrivingControls::VisitRefs(RefVisitor& v) {
  v.Visit(car_);
  v.Visit(camera_);
  v.Visit(driven_);
}

SceneObject* OnScreenDrivingControls::Car() const { return car_.Get(); }
void OnScreenDrivingControls::SetCar(SceneObject* car) { car_ = car; }
void OnScreenDrivingControls::SetCamera(ChaseCamera* camera) { camera_ = camera; }

// Looked up anew on each call, so a camera that switches cars is noticed. A given car takes
// precedence even when it has no controller: the result is then null and the camera is not asked.
PlayerVehicleController* OnScreenDrivingControls::Driven() const {
  SceneObject* car = car_.Get();
  if (!car) {
    if (auto* camera = dynamic_cast<ChaseCamera*>(camera_.GetComponent())) car = camera->PlayerCar();
  }
  return car ? car->GetComponent<PlayerVehicleController>() : nullptr;
}

bool OnScreenDrivingControls::SetHeld(Control control, bool held) {
  if (!IsActiveAndEnabled()) return false;
  if (held_[Index(control)] == held) return true;
  held_[Index(control)] = held;
  if (PlayerVehicleController* to = Driven()) {
    driven_ = to;
    Apply(*to);
  }
  return true;
}

bool OnScreenDrivingControls::Held(Control control) const { return held_[Index(control)]; }

void OnScreenDrivingControls::Apply(PlayerVehicleController& to) const {
  to.SetThrottleInput(held_[Index(Control::Throttle)] ? 1.0f : 0.0f);
  to.SetBrakeInput(held_[Index(Control::Brake)] ? 1.0f : 0.0f);
  // Left and right together cancel: 1 - 1 = 0. Left alone gives 0 - 1 = -1.
  to.SetSteeringInput((held_[Index(Control::Right)] ? 1.0f : 0.0f) - (held_[Index(Control::Left)] ? 1.0f : 0.0f));
}

void OnScreenDrivingControls::Zero(PlayerVehicleController& controller) {
  controller.SetThrottleInput(0);
  controller.SetBrakeInput(0);
  controller.SetSteeringInput(0);
}

void OnScreenDrivingControls::OnFrame() {
  PlayerVehicleController* now = Driven();
  auto* before = static_cast<PlayerVehicleController*>(driven_.GetComponent());
  if (now == before) return;
  driven_ = now;
  if (!AnyHeld()) return;
  // The car changed under held controls: the new one gets them, the old one is let go.
  if (before) Zero(*before);
  if (now) Apply(*now);
}

void OnScreenDrivingControls::OnDeactivated() {
  // Both the last written controller and the present one are zeroed, as the car may have changed
  // since the last frame. The flags are cleared afterwards because AnyHeld reads them.
  if (AnyHeld()) {
    if (auto* before = static_cast<PlayerVehicleController*>(driven_.GetComponent())) Zero(*before);
    if (PlayerVehicleController* now = Driven()) Zero(*now);
  }
  for (bool& held : held_) held = false;
  driven_ = nullptr;
}

bool OnScreenDrivingControls::AnyHeld() const {
  for (bool held : held_)
    if (held) return true;
  return false;
}

void OnScreenDrivingControls::ByName(const std::string& name, bool held) {
  const std::optional<Control> control = ControlByName(name);
  if (!control) {
    RT().Log("OnScreenDrivingControls on \"" + Object().Name() + "\": no control named \"" + name + "\"");
    return;
  }
  SetHeld(*control, held);
}

void OnScreenDrivingControls::HoldOperation(const std::string& name) { ByName(name, true); }
void OnScreenDrivingControls::ReleaseOperation(const std::string& name) { ByName(name, false); }

}  // namespace engine
