/*
 * Turns SDL key codes and gamepad buttons into one shared set of actions through two stateless
 * switches, so a caller can treat both devices alike. An input without a case gives nullopt, and
 * `IsHeld` tells whether the resulting action also follows the release.
 */
#include "platform/desktop/key_map.h"

namespace engine::desktop {

// SDL key codes follow the keyboard layout: W is the key that types w, wherever it sits.
std::optional<Action> ActionForKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_w:
    case SDLK_UP:
      return Action::Throttle;
    case SDLK_s:
    case SDLK_DOWN:
      return Action::Brake;
    case SDLK_SPACE:
      return Action::Handbrake;
    case SDLK_r:
      return Action::Reset;
    case SDLK_a:
    case SDLK_LEFT:
      return Action::SteerLeft;
    case SDLK_d:
    case SDLK_RIGHT:
      return Action::SteerRight;
    case SDLK_c:
      return Action::CameraView;
    case SDLK_h:
      return Action::Horn;
    case SDLK_ESCAPE:
      return Action::Pause;
    case SDLK_F2:
      return Action::Settings;
    case SDLK_F3:
      return Action::Diagnostics;
    case SDLK_F4:
      return Action::AdInspector;
    case SDLK_F11:
      return Action::Fullscreen;
    default:
      return std::nullopt;
  }
}

// No button yields Throttle, Brake or Handbrake here, so code that needs those from a gamepad
// cannot rely on this lookup.
std::optional<Action> ActionForControllerButton(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Action::CameraView;
    case SDL_CONTROLLER_BUTTON_Y:
      return Action::Reset;
    case SDL_CONTROLLER_BUTTON_START:
      return Action::Pause;
    case SDL_CONTROLLER_BUTTON_BACK:
      return Action::Diagnostics;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return Action::Horn;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return Action::SteerLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return Action::SteerRight;
    default:
      return std::nullopt;
  }
}

}  // namespace engine::desktop
