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

// Parts of the above, defined beside the managers they add (fullscreen_objects.cpp): the rewarded-interstitial
// objects under the controller's root, "RVInterPanel" (inactive; the offer panel with its labels "msg" and
// "RewardMsg" and its decline button "NoThanks") and "RVInterObj" (inactive until the controller turns the format
// on), wired into the controller; and the interstitial and rewarded-video managers on their objects
// "InterestitialsManager" and "RVManager".
void AddRewardedInterstitialObjects(engine::Runtime& rt, engine::SceneObject& root, Quantora& q);
void AddFullScreenManagers(engine::SceneObject& root);

}  // namespace quantora
