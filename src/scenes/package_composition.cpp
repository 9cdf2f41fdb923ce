/*
 * Hands the game's own values over to the mediation package. The deployment values are installed
 * first, then the package's objects are built from the scene names and fixed switches; the menu's
 * ad helper is added separately.
 */
#include "scenes/package_composition.h"

#include "mediation/adloader.h"
#include "mediation/deployment_settings.h"
#include "mediation/package_objects.h"
#include "platform/runtime.h"
#include "state/deployment_values.h"

namespace taxi {

void ComposeDeploymentValues(engine::Runtime& rt) {
  if (DeploymentValues::Installed(rt)) return;
  // The installed reader keeps this pointer and uses it at every lookup, so the runtime must
  // outlive it.
  engine::Runtime* runtime = &rt;
  DeploymentValues::Install(
      rt, [runtime](const std::string& key) { return quantora::DeploymentSettings::Of(*runtime).Get(key); });
}

void ComposePackageObjects(engine::Runtime& rt, const char* splashScene, const char* mainMenuScene) {
  ComposeDeploymentValues(rt);
  quantora::PackageSceneValues values;
  values.SplashSceneName = splashScene;
  values.MainMenuSceneName = mainMenuScene;
  values.EnableOrbisk = true;
  values.EnableBannerOnInit = false;
  values.isChildDirected = false;
  values.EnableAds = true;
  quantora::BuildPackageObjects(rt, values);
}

void ComposeMenuAdStartUp(engine::Runtime& rt) {
  rt.CreateObject("inilizationads").AddComponent<quantora::inilizationads>();
}

}  // namespace taxi
