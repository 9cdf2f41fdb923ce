/*
 * Puts the banner, app-open and review managers on children that already exist under the
 * controller's root. A child that is not found is skipped without a message, and its manager is
 * then not added here.
 */
#include "mediation/format_objects.h"

#include "mediation/networks/network_a_banners.h"
#include "mediation/networks/network_a_open_ads.h"
#include "mediation/networks/network_b_banners.h"
#include "mediation/networks/network_b_open_ads.h"
#include "mediation/quantora.h"
#include "mediation/rate_us_manager.h"
#include "mediation/review.h"
#include "platform/runtime.h"

namespace quantora {

void AddBannerAndPromptManagers(engine::Runtime& rt, engine::SceneObject& root, Quantora& q) {
  if (engine::SceneObject* o = root.FindChild("NetworkABanners")) o->AddComponent<NetworkABanners>();
  if (engine::SceneObject* o = root.FindChild("NetworkBBanners")) o->AddComponent<NetworkBBanners>();
  if (engine::SceneObject* o = root.FindChild("NetworkAOpenAds")) o->AddComponent<NetworkAOpenAds>();
  if (engine::SceneObject* o = root.FindChild("NetworkBOpenAds")) o->AddComponent<NetworkBOpenAds>();
  if (engine::SceneObject* o = root.FindChild("StorefrontReviewManager")) o->AddComponent<StorefrontReviewManager>();
  // The controller's RateUsDialog must be set before this call, since it is looked at only here;
  // without it no dialog is built.
  if (q.RateUsDialog) BuildRateUsDialog(rt, *q.RateUsDialog);
}

}  // namespace quantora
