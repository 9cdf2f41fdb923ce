#include "platform/desktop/desktop_input.h"

#include <cmath>

#include "platform/driving/chase_camera.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"

namespace engine::desktop {
namespace {

constexpr const char* kPauseOperation = "GPUIController.ShowPauseDialog";
constexpr const char* kResumeOperation = "GPUIController.ResumeGame";

constexpr OnScreenDrivingControls::Control kControls[4] = {
    OnScreenDrivingControls::Control::Throttle, OnScreenDrivingControls::Control::Brake,
    OnScreenDrivingControls::Control::Left, OnScreenDrivingControls::Control::Right};

bool Press(Runtime& rt, const char* operation) {
  ui::Button* button = ui::FindPressable(rt, operation, std::nullopt);
  if (!button) return false;
  bool clicked = false;
  rt.Dispatch(button, "key press", [&] { clicked = button->Click(); });
  return clicked;
}

}  // namespace

int DrivingInput::Index(Action action) {
  switch (action) {
    case Action::Throttle:
      return 0;
    case Action::Brake:
      return 1;
    case Action::SteerLeft:
      return 2;
    case Action::SteerRight:
      return 3;
    default:
      return -1;
  }
}

void DrivingInput::SetKey(Action action, bool down) {
  if (action == Action::Horn) hornKey_ = down;
  if (int i = Index(action); i >= 0) keys_[static_cast<std::size_t>(i)] = down;
}

void DrivingInput::SetButton(Action action, bool down) {
  if (action == Action::Horn) hornButton_ = down;
  if (int i = Index(action); i >= 0) buttons_[static_cast<std::size_t>(i)] = down;
}

void DrivingInput::SetAnalog(float throttle, float brake, float steering) {
  throttle_ = throttle;
  brake_ = brake;
  steering_ = steering;
}

void DrivingInput::ReleaseAll() {
  keys_ = {};
  buttons_ = {};
  hornKey_ = hornButton_ = false;
  throttle_ = brake_ = steering_ = 0;
}

void DrivingInput::Apply(Runtime& rt) {
  // The frame's input is cleared at every frame start: the analog values go in each frame.
  InputState& input = rt.Input();
  if (std::fabs(throttle_) > std::fabs(input.throttle)) input.throttle = throttle_;
  if (brake_ > input.brake) input.brake = brake_;
  if (std::fabs(steering_) > std::fabs(input.steering)) input.steering = steering_;
  input.horn = input.horn || hornKey_ || hornButton_;

  OnScreenDrivingControls* controls = rt.FindFirstActive<OnScreenDrivingControls>();
  if (controls != controls_.Get()) {
    // Other controls (a new scene): what these keys held there is gone with them; hold it anew here.
    controls_ = controls;
    applied_ = {};
  }
  if (!controls) return;
  for (std::size_t i = 0; i < 4; ++i) {
    const bool want = keys_[i] || buttons_[i];
    if (want == applied_[i]) continue;
    bool taken = false;
    rt.Dispatch(controls, "key hold", [&] { taken = controls->SetHeld(kControls[i], want); });
    // Controls that refused (inactive) are asked again at the next change.
    applied_[i] = taken ? want : applied_[i];
  }
}

bool PressPauseOrResume(Runtime& rt) { return Press(rt, kResumeOperation) || Press(rt, kPauseOperation); }

bool PressPause(Runtime& rt) {
  if (ui::FindPressable(rt, kResumeOperation, std::nullopt)) return false;  // already paused
  return Press(rt, kPauseOperation);
}

bool NextCameraView(Runtime& rt) {
  ChaseCamera* camera = rt.FindFirstActive<ChaseCamera>();
  if (!camera) return false;
  rt.Dispatch(camera, "next view", [&] { camera->NextView(); });
  return true;
}

}  // namespace engine::desktop
