#include "scenes/package_scenes.h"

#include "frontend/splash/splash_video.h"
#include "platform/runtime.h"
#include "scenes/main_menu_scene.h"
#include "scenes/package_composition.h"

namespace taxi {

void BuildSplashScene(engine::Runtime& rt) {
  ComposePackageObjects(rt, kSplashScene, kMainMenuScene);
  // The studio video. GameSplash only plays it: the controller's own preload brings in "MainMenu" once, held back
  // until the video is over (SplashVideo would load the menu a second time).
  rt.CreateObject("SplashVideo").AddComponent<GameSplash>().videoName = kSplashVideoFile;
}

void BuildMainMenuScene(engine::Runtime& rt) {
  // Before the menu's screens: their creation may read the deployment's values.
  ComposeDeploymentValues(rt);
  BuildMainMenu(rt);
  ComposeMenuAdStartUp(rt);
}

}  // namespace taxi
