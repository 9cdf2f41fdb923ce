#pragma once

#include <functional>
#include <string>

#include "platform/handle.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace quantora {

class Quantora;

// What the scene sets on the package's objects.
struct PackageSceneValues {
  std::string SplashSceneName = "Splash";
  std::string MainMenuSceneName = "MainMenu";
  bool EnableOrbisk = true;
  bool EnableBannerOnInit = false;
  bool isChildDirected = false;
  bool EnableAds = true;  // OrbiskRemoteConfig's initial General_Values
  // Runs on the controller before any of the package's objects is created (after the deployment values are in).
  std::function<void(Quantora&)> configure;
};

// The package's persistent objects, as a scene builder makes them:
//   "Quantora"            the controller, with its children: "OrbiskHelper" (inactive until the controller turns
//                         the second service on), "NoInternetDialog" (inactive; "landscape", "portrait"),
//                         "RateUsDialog", "OpenAdBG" and "RVInterPanel" (inactive), and one object per format
//                         manager: "InterestitialsManager", "RVManager", "RVInterObj", "NetworkABanners",
//                         "NetworkBBanners", "NetworkAOpenAds", "NetworkBOpenAds", "StorefrontReviewManager";
//   "OrbiskRemoteConfig"  the game's remote switches;
//   "Quantora_Trailmark"  the attribution wrapper.
// Unit identifiers and keys come from the deployment settings. Returns the controller.
Quantora& BuildPackageObjects(engine::Runtime& rt, const PackageSceneValues& values = {});

}  // namespace quantora
