#pragma once

#include <functional>
#include <string>

#include "mediation/ads_config.h"
#include "platform/component.h"
#include "platform/runtime.h"
#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"

namespace quantora {

// The one gate through which game code reaches the mediation package: the operations of its controller that the
// game calls. The controller implements it and opens the gate while it lives; game code asks Find() and skips the
// call when no gate is open. The package never calls game code through here, except for the callbacks a call hands
// over.
//
// Each operation below but logEvent has a body meaning "not offered" (false, nothing done, no callback run), so a
// gate that does not offer an operation needs no code for it. The names carry a `Gate` prefix so that they never
// collide with the controller's own operations of the same purpose.
class Gate {
 public:
  using Callback = std::function<void()>;

  virtual ~Gate() = default;

  // Sends an analytics event with no parameters.
  virtual void logEvent(const std::string& eventName) = 0;

  // The small banner; false when not offered.
  virtual bool GateShowBanner(Placeholders placement, engine::services::AdSizeA networkASize,
                              engine::services::AdPositionA networkAPosition,
                              engine::services::BannerPositionB networkBPosition) {
    return false;
  }
  // The large banner (medium rectangle); false when not offered.
  virtual bool GateShowBigBanner(Placeholders placement, engine::services::AdPositionA networkAPosition,
                                 engine::services::BannerPositionB networkBPosition) {
    return false;
  }
  virtual bool GateHideBigBanner() { return false; }
  // True when an interstitial was shown; `closed` runs when it closes.
  virtual bool GateShowInterestitial(Placeholders placement, Callback closed) { return false; }
  // True when the request was taken; then `completed` runs once the reward is earned, `failed` (when given) when
  // the ad fails or is closed early.
  virtual bool GateShowRewardedVideo(Placeholders placement, Callback completed, Callback failed) { return false; }
  // A rewarded interstitial for `placement`; `completed` runs once it is earned, `failed` (when given) when it is
  // not. True when the request was taken.
  virtual bool GateShowRVInter(Placeholders placement, Callback completed, Callback failed) { return false; }
  // The rewarded-interstitial offer; `reward` runs once it is earned. With `noThanksAd` declining shows an
  // interstitial. True when the offer was taken.
  virtual bool GateShowRewardedInterstitialOffer(Callback reward, const std::string& message, bool noThanksAd,
                                                 bool isBigBanner) {
    return false;
  }
  // True when a review prompt was opened for this level.
  virtual bool GateShowRateUsDialog(int currentGameLevel) { return false; }

  // The open gate of the current runtime while its owner is active and enabled; nullptr otherwise.
  static Gate* Find();
  // Opens `gate` for the life of `owner` (the controller component), replacing any other.
  static void Open(engine::Component& owner, Gate& gate);
  // Closes the gate if `gate` is the open one.
  static void Close(engine::Runtime& rt, const Gate& gate);
};

}  // namespace quantora
