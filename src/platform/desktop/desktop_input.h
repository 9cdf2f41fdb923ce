#pragma once

#include <array>

#include "platform/desktop/key_map.h"
#include "platform/handle.h"

namespace engine {
class Runtime;
class OnScreenDrivingControls;
}  // namespace engine

namespace engine::desktop {

// The keyboard's and the gamepads' hold on the driving: hands each change to the first active on-screen driving
// controls (never writing while nothing changes, so an autopilot or a script's `control` is not overridden), and the
// gamepads' analog triggers and stick to the frame's input.
class DrivingInput {
 public:
  // A held action's key or button went down or up.
  void SetKey(Action action, bool down);
  void SetButton(Action action, bool down);
  // Analog values of the gamepad: triggers 0..1, stick -1..1.
  void SetAnalog(float throttle, float brake, float steering);
  // Every key and button let go (focus lost).
  void ReleaseAll();
  // At frame step 5: applies what changed since the last frame.
  void Apply(Runtime& rt);

 private:
  static int Index(Action action);
  std::array<bool, 4> keys_{};
  std::array<bool, 4> buttons_{};
  std::array<bool, 4> applied_{};
  bool hornKey_ = false, hornButton_ = false;
  Ref<OnScreenDrivingControls> controls_;
  float throttle_ = 0, brake_ = 0, steering_ = 0;
};

// Escape and the gamepad's Start: presses the pause dialog's resume button when the dialog is up, else the pause
// button; false when neither is pressable.
bool PressPauseOrResume(Runtime& rt);
// The pause button alone (focus loss pauses a level being played); false when there is none to press.
bool PressPause(Runtime& rt);
// The first active chase camera's next view; false without one.
bool NextCameraView(Runtime& rt);

}  // namespace engine::desktop
