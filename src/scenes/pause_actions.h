#pragma once

#include "platform/launch/game_actions.h"

namespace taxi {

// The game's pause and resume as the frame sources call them (the pause key, the gamepad's Start, a lost focus):
// a press of the gameplay's pause button, and of the pause dialog's resume button. Pause does nothing while the
// dialog is up.
engine::launch::GameActions PauseActions();

}  // namespace taxi
