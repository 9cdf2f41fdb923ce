#pragma once

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace quantora {

class Quantora;

// The banner, app-open and review managers on their named children of the controller's object ("NetworkABanners",
// "NetworkBBanners", "NetworkAOpenAds", "NetworkBOpenAds", "StorefrontReviewManager"), and the in-game rate dialog
// on the controller's RateUsDialog object.
void AddBannerAndPromptManagers(engine::Runtime& rt, engine::SceneObject& root, Quantora& q);

}  // namespace quantora
