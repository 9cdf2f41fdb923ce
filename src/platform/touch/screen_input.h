#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "platform/driving/on_screen_controls.h"
#include "platform/handle.h"
#include "platform/ui/button.h"

namespace engine {
class Runtime;
}

namespace engine::touch {

// Fingers, a mouse and keys on the game's screen, as a person uses them on a phone or in a browser. A finger (or
// the pointer) that goes down on one of the on-screen driving controls holds that control while it stays down;
// sliding onto another control of the same set moves the hold there, sliding off every control keeps it (a thumb
// wanders). Several fingers hold several controls at once: steer and throttle together. Anywhere else a press and a
// release on the same button click it, as a tap does. A driving control is a button named "Throttle", "Brake",
// "Left" or "Right" whose parent carries the OnScreenDrivingControls. Keys hold the same controls; a control is held
// while any finger or key holds it, and the controls are written only when that changes, so that an autopilot or a
// script's `control` is not overridden by controls nobody touches.
class ScreenInput {
 public:
  enum class Phase { Down, Move, Up, Cancel };
  using Control = OnScreenDrivingControls::Control;

  // Queued as the events come (coordinates in drawable pixels, origin top left); applied in the frame's input step.
  // `id` tells fingers apart (any value; the mouse takes one of its own).
  void Pointer(int id, Phase phase, float x, float y);
  void Key(Control control, bool down);
  // Every finger and key let go (the page hidden, focus lost); nothing is clicked.
  void ReleaseAll();

  // Frame step 5: applies what came since the last frame to a screen of that size in drawable pixels. Every finger
  // that went down counts as a touch that began (the runtime's touchesBegan).
  void Apply(Runtime& rt, int width, int height);

  // What the fingers and keys hold now (after the last Apply), by Control's order.
  std::array<bool, 4> Held() const { return applied_; }
  // Fingers down now.
  std::size_t Fingers() const { return fingers_.size(); }

 private:
  struct Event {
    int id;
    Phase phase;
    float x, y;
  };
  struct Finger {
    std::optional<Control> control;  // holding a driving control
    Ref<ui::Button> button;          // else the button it went down on, clicked if it comes up there
  };

  // The driving control under a point and the controls it belongs to; nullopt when the point is on none.
  std::optional<Control> ControlAt(Runtime& rt, float x, float y, int width, int height,
                                   OnScreenDrivingControls** owner) const;
  void Handle(Runtime& rt, const Event& e, int width, int height);

  std::vector<Event> queued_;
  std::map<int, Finger> fingers_;
  std::array<bool, 4> keys_{};
  std::array<bool, 4> applied_{};
  bool releaseAll_ = false;
  Ref<OnScreenDrivingControls> controls_;
};

}  // namespace engine::touch
