#pragma once

namespace engine {
class Runtime;
}

namespace taxi {

inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kMainMenuScene = "MainMenu";

// The app's first scene: the mediation package's persistent objects (controller, managers, second analytics
// service, remote switches, attribution, dialogs) and the splash video's object.
void BuildSplashScene(engine::Runtime& rt);

// The main menu: every menu screen (scenes/main_menu_scene.h) and the ad start-up helper's object "inilizationads".
void BuildMainMenuScene(engine::Runtime& rt);

}  // namespace taxi
