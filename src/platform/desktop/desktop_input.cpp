#include "platform/desktop/desktop_input.h"

#include <algorithm>
#include <cmath>

#include "platform/driving/chase_camera.h"
#include "platform/launch/game_actions.h"
#include "platform/runtime.h"

namespace engine::desktop {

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
    case Action::Handbrake:
      return 4;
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

void DrivingInput::PressReset(bool fromGamepad) {
  reset_ = true;
  resetFromPad_ = fromGamepad;
}

void DrivingInput::ReleaseAll() {
  keys_ = {};
  buttons_ = {};
  hornKey_ = hornButton_ = false;
  throttle_ = brake_ = steering_ = 0;
  reset_ = false;
}

void DrivingInput::Apply(Runtime& rt) {
  // The frame's input is cleared at every frame start: everything held goes in each frame.
  InputState& input = rt.Input();
  auto held = [](const std::array<bool, 5>& a, int i) { return a[static_cast<std::size_t>(i)] ? 1.0f : 0.0f; };
  // The brake key is the person's brake pedal: it brakes, then reverses (a negative throttle); S and W together
  // cancel out.
  input.throttle = held(keys_, 0) - held(keys_, 1);
  input.brake = held(keys_, 4);
  input.steering = held(keys_, 3) - held(keys_, 2);
  // The pad's digital buttons steer like keys; its triggers and stick are analog.
  input.gamepadThrottle = std::clamp(throttle_ - brake_ + held(buttons_, 0) - held(buttons_, 1), -1.0f, 1.0f);
  input.gamepadBrake = held(buttons_, 4);
  input.gamepadSteering = std::clamp(steering_ + held(buttons_, 3) - held(buttons_, 2), -1.0f, 1.0f);
  if (reset_) {
    input.resetVehicle = true;
    input.resetFromGamepad = resetFromPad_;
    reset_ = false;
  }
  input.horn = input.horn || hornKey_ || hornButton_;
}

bool PressPauseOrResume(Runtime& rt) { return launch::ResumeGame(rt) || launch::PauseGame(rt); }

bool PressPause(Runtime& rt) { return launch::PauseGame(rt); }

bool NextCameraView(Runtime& rt) {
  ChaseCamera* camera = rt.FindFirstActive<ChaseCamera>();
  if (!camera) return false;
  rt.Dispatch(camera, "next view", [&] { camera->NextView(); });
  return true;
}

}  // namespace engine::desktop
