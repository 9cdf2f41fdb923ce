#pragma once

#include <functional>

namespace engine {
class Runtime;
}

namespace engine::launch {

// What a frame source may do to the game for the player without naming any of the game's operations: the game
// registers these, and the pause key, the gamepad's Start and a lost focus call them. Each returns whether it acted.
struct GameActions {
  // Pauses the level being played; false when nothing is being played or it is paused already.
  std::function<bool(Runtime&)> pause;
  // Resumes the paused game; false when it is not paused.
  std::function<bool(Runtime&)> resume;
};

// Registers the game's actions with the runtime, in place of any registered before (empty ones: none).
void RegisterGameActions(Runtime& rt, GameActions actions);

// The registered action, run through the runtime's dispatcher; false when none is registered, it did not act or it
// threw (the throw is logged).
bool PauseGame(Runtime& rt);
bool ResumeGame(Runtime& rt);

}  // namespace engine::launch
