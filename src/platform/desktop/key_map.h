#pragma once

#include <optional>

#include <SDL.h>

namespace engine::desktop {

// What a key or a gamepad button does in the desktop game.
enum class Action {
  Throttle,     // held: the throttle
  Brake,        // held: the brake, then reverse once the car has stopped
  Handbrake,    // held: the brake alone
  SteerLeft,    // held
  SteerRight,   // held
  CameraView,   // pressed: the chase camera's next view
  Pause,        // pressed: the pause button, or resume when the pause dialog is up
  Diagnostics,  // pressed: the diagnostics overlay on or off
  Settings,     // pressed: the sound settings panel on or off
  Fullscreen,   // pressed: fullscreen on or off
  AdInspector,  // pressed: the ad inspector on or off
  Reset,        // pressed: the player's car put back on the road
  Horn,         // held: the car's horn
};

// Held actions follow the key (down and up); the others act once per press.
constexpr bool IsHeld(Action action) {
  return action == Action::Throttle || action == Action::Brake || action == Action::Handbrake ||
         action == Action::SteerLeft || action == Action::SteerRight || action == Action::Horn;
}

// W/Up throttle, S/Down brake and reverse, Space brake, A/Left and D/Right steering, H horn, R reset, C camera,
// Escape pause, F2 settings, F3 diagnostics, F4 ad inspector, F11 fullscreen; nullopt for any other key.
std::optional<Action> ActionForKey(SDL_Keycode key);
// A camera, Y reset, Start pause, Back diagnostics, left shoulder horn, the pad's left and right steering; the
// triggers and the left stick are analog and read apart.
std::optional<Action> ActionForControllerButton(SDL_GameControllerButton button);

}  // namespace engine::desktop
