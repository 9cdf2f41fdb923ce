#pragma once

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace quantora {

class Quantora;

// The rewarded-interstitial objects under the controller's root: "RVInterPanel" (inactive; the offer panel with
// its labels "msg" and "RewardMsg" and its decline button "NoThanks") and "RVInterObj" (inactive until the
// controller turns the format on), wired into the controller.
void AddRewardedInterstitialObjects(engine::Runtime& rt, engine::SceneObject& root, Quantora& q);

// The interstitial and rewarded-video managers on their objects "InterestitialsManager" and "RVManager" under the
// controller's root.
void AddFullScreenManagers(engine::SceneObject& root);

}  // namespace quantora
