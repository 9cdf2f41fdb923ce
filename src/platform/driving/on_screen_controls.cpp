/*
 * Turns four held flags into the touch values of whichever car is being driven. SetHeld writes at
 * once through Apply, while OnFrame moves held values across when Driven gives another controller
 * than driven_, the one last recorded. Deactivation takes the values back and forgets both the
 * flags and driven_. A registry in the runtime's statics lets a controller find the controls that
 * drive it, which is how hidden controls can withhold the player's control.
 */
#include "platform/driving/on_screen_controls.h"

#include <vector>

#include "platform/driving/chase_camera.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine {
namespace {

std::size_t Index(OnScreenDrivingControls::Control control) { return static_cast<std::size_t>(control); }

// Every on-screen driving controls of a runtime that were given a car or a camera, shown or not.
struct OnScreenControlsRegistry {
  std::vector<Ref<OnScreenDrivingControls>> all;
};

}  // namespace

void OnScreenDrivingControls::DescribeOperations(Operations<OnScreenDrivingControls>& ops) {
  ops.Add("Hold", &OnScreenDrivingControls::HoldOperation)
      .Add("Release", &OnScreenDrivingControls::ReleaseOperation)
      .Add("Reset", &OnScreenDrivingControls::ResetOperation);
}

std::optional<OnScreenDrivingControls::Control> OnScreenDrivingControls::ControlByName(std::string_view name) {
  if (name == "throttle") return Control::Throttle;
  if (name == "brake") return Control::Brake;
  if (name == "left") return Control::Left;
  if (name == "right") return Control::Right;
  return std::nullopt;
}

// The held flags and driven_ are left at their defaults, so the copy does not take itself for the
// writer of values that the original wrote.
OnScreenDrivingControls::OnScreenDrivingControls(const OnScreenDrivingControls& other)
    : ComponentOf<OnScreenDrivingControls>(other), car_(other.car_), camera_(other.camera_) {}

void OnScreenDrivingControls::VisitRefs(RefVisitor& v) {
  v.Visit(car_);
  v.Visit(camera_);
  v.Visit(driven_);
}

SceneObject* OnScreenDrivingControls::Car() const { return car_.Get(); }
void OnScreenDrivingControls::SetCar(SceneObject* car) {
  car_ = car;
  Register();
}
void OnScreenDrivingControls::SetCamera(ChaseCamera* camera) {
  camera_ = camera;
  Register();
}

void OnScreenDrivingControls::Register() {
  auto& registry = RT().Statics<OnScreenControlsRegistry>();
  // Dead references are dropped before the search, so the list does not grow with controls that
  // are gone. The search then keeps an object given both a car and a camera from being listed
  // twice.
  std::erase_if(registry.all, [](const Ref<OnScreenDrivingControls>& r) { return !r.Get(); });
  for (const Ref<OnScreenDrivingControls>& r : registry.all)
    if (r.Get() == this) return;
  registry.all.emplace_back(this);
}

OnScreenDrivingControls* OnScreenDrivingControls::Of(const PlayerVehicleController& car) {
  auto& registry = car.RT().Statics<OnScreenControlsRegistry>();
  for (const Ref<OnScreenDrivingControls>& r : registry.all) {
    // Driven is worked out afresh for each entry, so when a camera moves to another car the answer
    // changes without registering again. Among several matches the earliest registered wins.
    OnScreenDrivingControls* controls = r.Get();
    if (controls && !controls->IsDestroyed() && controls->Driven() == &car) return controls;
  }
  return nullptr;
}

PlayerVehicleController* OnScreenDrivingControls::Driven() const {
  SceneObject* car = car_.Get();
  if (!car) {
    // The camera is asked only when car_ gives no object, so a given car takes precedence over the
    // one the camera follows.
    if (auto* camera = dynamic_cast<ChaseCamera*>(camera_.GetComponent())) car = camera->PlayerCar();
  }
  return car ? car->GetComponent<PlayerVehicleController>() : nullptr;
}

bool OnScreenDrivingControls::SetHeld(Control control, bool held) {
  if (!IsActiveAndEnabled()) return false;
  if (held_[Index(control)] == held) return true;
  // The flag is stored even when there is no car to drive; OnFrame hands it over once one appears,
  // since driven_ then differs from Driven.
  held_[Index(control)] = held;
  if (PlayerVehicleController* to = Driven()) {
    driven_ = to;
    Apply(*to);
  }
  return true;
}

bool OnScreenDrivingControls::Held(Control control) const { return held_[Index(control)]; }

void OnScreenDrivingControls::Apply(PlayerVehicleController& to) const {
  // Brake is sent as negative throttle, and the brake axis itself gets 0. Throttle and brake held
  // together give 1 - 1 = 0, which makes touch inactive on that axis and leaves it to another
  // active source. Left alone gives 0 - 1 = -1 for steering.
  const float throttle = (held_[Index(Control::Throttle)] ? 1.0f : 0.0f) - (held_[Index(Control::Brake)] ? 1.0f : 0.0f);
  const float steering = (held_[Index(Control::Right)] ? 1.0f : 0.0f) - (held_[Index(Control::Left)] ? 1.0f : 0.0f);
  to.Intent().Set(DrivingSource::Touch, throttle, 0, steering);
}

void OnScreenDrivingControls::Zero(PlayerVehicleController& controller) {
  controller.Intent().Release(DrivingSource::Touch);
}

void OnScreenDrivingControls::OnFrame() {
  PlayerVehicleController* now = Driven();
  // The static_cast relies on driven_ being assigned only from PlayerVehicleController pointers;
  // keep it so.
  auto* before = static_cast<PlayerVehicleController*>(driven_.GetComponent());
  if (now == before) return;
  driven_ = now;
  // With nothing held there is nothing to hand over, so driven_ is updated and neither car's touch
  // values are written.
  if (!AnyHeld()) return;
  // The car changed under held controls: the new one gets them, the old one is let go.
  if (before) Zero(*before);
  if (now) Apply(*now);
}

void OnScreenDrivingControls::OnDeactivated() {
  // This must come before the flags are cleared, as AnyHeld would then be false and the touch
  // values would stay in the intent. Both controllers are released because the driven car may have
  // changed since the last OnFrame.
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
  // The result is dropped: a hold on inactive controls is ignored without a log line.
  SetHeld(*control, held);
}

void OnScreenDrivingControls::HoldOperation(const std::string& name) { ByName(name, true); }
void OnScreenDrivingControls::ReleaseOperation(const std::string& name) { ByName(name, false); }

void OnScreenDrivingControls::ResetOperation() {
  // The request waits in the driven car's intent until it is taken; with no car driven, nothing is
  // recorded.
  if (PlayerVehicleController* car = Driven()) car->RequestReset(DrivingSource::Touch);
}

}  // namespace engine
