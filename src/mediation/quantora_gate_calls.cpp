// The controller's side of the gate that game code calls through: each operation forwards to the controller's own.
#include <string>
#include <utility>

#include "mediation/quantora.h"

namespace quantora {
namespace {

// A game callback as the package may call it: through the dispatcher under the controller's name for it, so that a
// throw in game code is logged and never unwinds into a format manager's bookkeeping; dropped once the controller
// is gone, as then nothing of the package that asked for it is left to report to.
Callback Guarded(Quantora& controller, const char* name, Callback callback) {
  if (!callback) return {};
  return [self = engine::Ref<Quantora>(&controller), name, callback = std::move(callback)] {
    Quantora* q = self.Get();
    if (!q || q->IsDestroyed()) return;
    q->RT().Dispatch(*q, name, callback);
  };
}

}  // namespace

bool Quantora::GateShowBanner(Placeholders placement, engine::services::AdSizeA networkASize,
                              engine::services::AdPositionA networkAPosition,
                              engine::services::BannerPositionB networkBPosition) {
  ShowBanner(placement, networkASize, networkAPosition, networkBPosition);
  return true;
}

bool Quantora::GateShowBigBanner(Placeholders placement, engine::services::AdPositionA networkAPosition,
                                 engine::services::BannerPositionB networkBPosition) {
  showBigBanner(placement, networkAPosition, networkBPosition);
  return true;
}

bool Quantora::GateHideBigBanner() {
  hideBigBanner();
  return true;
}

bool Quantora::GateShowInterestitial(Placeholders placement, Callback closed) {
  return ShowInterestitial(placement, Guarded(*this, "interAdClosed", std::move(closed)));
}

bool Quantora::GateShowRewardedVideo(Placeholders placement, Callback completed, Callback failed) {
  showRewardedVideoAds(placement, Guarded(*this, "rewardedAdCompleted", std::move(completed)),
                       Guarded(*this, "rewardedFailedCallback", std::move(failed)));
  return true;
}

bool Quantora::GateShowRVInter(Placeholders placement, Callback completed, Callback failed) {
  showRVInter(placement, Guarded(*this, "rewardedAdCompleted", std::move(completed)),
              Guarded(*this, "rewardedFailedCallback", std::move(failed)));
  return true;
}

bool Quantora::GateShowRewardedInterstitialOffer(Callback reward, const std::string& message, bool noThanksAd,
                                                 bool isBigBanner) {
  ShowRewardedInterStitialHandler(Guarded(*this, "Reward", std::move(reward)), message, noThanksAd, isBigBanner);
  return true;
}

bool Quantora::GateShowRateUsDialog(int currentGameLevel) { return ShowRateUsDialog(currentGameLevel); }

}  // namespace quantora
