#pragma once

#include <string>

#include "platform/scene_manager.h"

namespace taxi {

// The scene the app starts in.
inline constexpr const char* kFirstScene = "Splash";

// Registers the builder of every scene of the game.
void RegisterGameScenes(engine::SceneManager& scenes);

// Builds the gameplay scene into the runtime (the registered "GamePlay" builder).
void BuildGamePlayScene(engine::Runtime& rt);

}  // namespace taxi
