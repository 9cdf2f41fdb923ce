/*
 * Forwards the game's advertising, analytics and rating calls to the mediation gate and turns each
 * outcome into a result the caller can act on. Advertising calls first pass through AdGate, which
 * checks the remote switch and then looks for the gate. Analytics and the rating dialog look up
 * the gate directly, so the switch does not affect them. The gate is looked up again on each call
 * and no pointer to it is kept here.
 */
#include "state/quantora_calls.h"

#include <utility>

#include "analytics/orbisk_remote_config.h"
#include "mediation/quantora_gate.h"

namespace taxi::quantora_calls {
namespace {

// The gate when an advertising call may go through it, else why not.
quantora::Gate* AdGate(Reach& why) {
  // The switch is tested before the gate, so with ads off and no controller the answer is AdsOff.
  // `why` is written only when nullptr is returned; callers must not read it otherwise, since its
  // initial value equals AdsOff.
  if (!AdsOn()) {
    why = Reach::AdsOff;
    return nullptr;
  }
  quantora::Gate* gate = quantora::Gate::Find();
  if (!gate) why = Reach::NoController;
  return gate;
}

Reach Result(bool taken) { return taken ? Reach::Taken : Reach::NotOffered; }

}  // namespace

bool AdsOn() {
  const quantora::OrbiskRemoteConfig* config = quantora::OrbiskRemoteConfig::instance();
  // Without a configuration the answer comes from a default-constructed General_Values, which
  // keeps the default in one place.
  return config ? config->Default_Values.EnableAds : quantora::General_Values{}.EnableAds;
}

bool ControllerExists() { return quantora::Gate::Find() != nullptr; }

bool logEvent(const std::string& eventName) {
  quantora::Gate* gate = quantora::Gate::Find();
  if (!gate) return false;
  gate->logEvent(eventName);
  return true;
}

Reach ShowBanner(quantora::Placeholders placement) {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(gate->GateShowBanner(placement, engine::services::AdSizeA::Banner(), engine::services::AdPositionA::Top,
                                     engine::services::BannerPositionB::TopCenter));
}

Reach hideBigBanner() {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(gate->GateHideBigBanner());
}

Reach showBigBanner(quantora::Placeholders placement) {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(gate->GateShowBigBanner(placement, engine::services::AdPositionA::BottomLeft,
                                        engine::services::BannerPositionB::BottomLeft));
}

// On AdsOff or NoController the callback is dropped without being run, so a caller that must
// continue after the ad has to check the result.
Reach ShowInterestitial(quantora::Placeholders placement, Callback interAdClosed) {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(gate->GateShowInterestitial(placement, std::move(interAdClosed)));
}

// Neither callback runs when the gate is not reached; the returned value is then the only signal,
// and granting or refusing the reward is up to the caller.
Reach showRewardedVideoAds(quantora::Placeholders placement, Callback rewardedAdCompleted,
                           Callback rewardedFailedCallback) {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(
      gate->GateShowRewardedVideo(placement, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback)));
}

Reach showRVInter(quantora::Placeholders placement, Callback rewardedAdCompleted, Callback rewardedFailedCallback) {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(gate->GateShowRVInter(placement, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback)));
}

Reach ShowRewardedInterStitialHandler(Callback reward, const std::string& msg, bool NoThanksAd, bool isBigBanner) {
  Reach why{};
  quantora::Gate* gate = AdGate(why);
  if (!gate) return why;
  return Result(gate->GateShowRewardedInterstitialOffer(std::move(reward), msg, NoThanksAd, isBigBanner));
}

Reach ShowRateUsDialog(int level) {
  quantora::Gate* gate = quantora::Gate::Find();
  if (!gate) return Reach::NoController;
  return Result(gate->GateShowRateUsDialog(level));
}

}  // namespace taxi::quantora_calls
