#include "scenes/package_scenes.h"

#include "frontend/splash/splash_video.h"
#include "mediation/adloader.h"
#include "mediation/package_objects.h"
#include "platform/runtime.h"
#include "scenes/main_menu_scene.h"

namespace taxi {

void BuildSplashScene(engine::Runtime& rt) {
  quantora::PackageSceneValues values;
  values.SplashSceneName = kSplashScene;
  values.MainMenuSceneName = kMainMenuScene;
  values.EnableOrbisk = true;
  values.EnableBannerOnInit = false;
  values.isChildDirected = false;
  values.EnableAds = true;
  quantora::BuildPackageObjects(rt, values);
  // The studio video. GameSplash only plays it: the controller's own preload brings in "MainMenu" once, held back
  // until the video is over (SplashVideo would load the menu a second time).
  rt.CreateObject("SplashVideo").AddComponent<GameSplash>().videoName = kSplashVideoFile;
}

void BuildMainMenuScene(engine::Runtime& rt) {
  BuildMainMenu(rt);
  // The game-side ad start-up helper: initQuantora on its first frame, then the menu banner.
  rt.CreateObject("inilizationads").AddComponent<quantora::inilizationads>();
}

}  // namespace taxi
