#pragma once

#include <functional>

#include "platform/runtime.h"

namespace quantora {

// The first loads of the full-screen formats, which the app-open controllers start once each ad network has
// initialised. The managers that own those formats fill their entries in when they are created; an entry left
// empty is logged and skipped. One per runtime.
struct FirstLoads {
  std::function<void()> loadNetworkAInterAd;      // network A's interstitial
  std::function<void()> loadNetworkBAd;           // network B's first (and double-ad) interstitial units
  std::function<void()> loadNetworkARewardedAds;  // network A's rewarded video
  std::function<void()> enabelRVInterAds;         // brings the rewarded-interstitial manager to life
  std::function<void()> loadNetworkARVInter;      // network A's rewarded interstitial

  static FirstLoads& Of(engine::Runtime& rt) { return rt.Statics<FirstLoads>(); }
};

}  // namespace quantora
