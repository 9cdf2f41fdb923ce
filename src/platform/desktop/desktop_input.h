#pragma once

#include <array>

#include "platform/desktop/key_map.h"

namespace engine {
class Runtime;
}  // namespace engine

namespace engine::desktop {

// The keyboard's and the gamepads' hold on the driving: at every frame's input step it puts what the keys and the
// gamepad's buttons hold into the frame's input as the keys' source of the player vehicle's driving intent, the
// analog triggers and stick as the gamepad's, and a reset press; whether or not on-screen controls are shown.
class DrivingInput {
 public:
  // A held action's key or button went down or up.
  void SetKey(Action action, bool down);
  void SetButton(Action action, bool down);
  // Analog values of the gamepad: triggers 0..1, stick -1..1.
  void SetAnalog(float throttle, float brake, float steering);
  // A reset pressed (by a key or a gamepad button), handed over at the next Apply.
  void PressReset(bool fromGamepad);
  // Every key and button let go (focus lost).
  void ReleaseAll();
  // At frame step 5: the frame's driving input.
  void Apply(Runtime& rt);

 private:
  static int Index(Action action);
  std::array<bool, 5> keys_{};
  std::array<bool, 5> buttons_{};
  bool hornKey_ = false, hornButton_ = false;
  float throttle_ = 0, brake_ = 0, steering_ = 0;
  bool reset_ = false, resetFromPad_ = false;
};

// Escape and the gamepad's Start: the game's registered resume, else its pause (launch::GameActions); false when
// neither acted or the game registered none.
bool PressPauseOrResume(Runtime& rt);
// The game's pause alone (focus loss pauses a level being played); false when it did not act or none is registered.
bool PressPause(Runtime& rt);
// The first active chase camera's next view; false without one.
bool NextCameraView(Runtime& rt);

}  // namespace engine::desktop
