#pragma once

namespace engine {
class Runtime;
}

namespace taxi {

class MainMenuController;
class ModeSelectionHandler;
class LevelSelectionController;

// What the menu scene's builder made, for tests and the scene's own wiring.
struct MainMenuParts {
  MainMenuController* menu = nullptr;
  ModeSelectionHandler* modes = nullptr;
  LevelSelectionController* ride = nullptr;
  LevelSelectionController* parking = nullptr;
  LevelSelectionController* offroad = nullptr;
};

// The menu screens of "MainMenu" in the current scene: the main menu (shown) with its about-us panel, the garage,
// the mode screen and the three level selections (hidden), and the shared loading overlay when none exists yet.
MainMenuParts BuildMainMenu(engine::Runtime& rt);

}  // namespace taxi
