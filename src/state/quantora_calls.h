#pragma once

#include <functional>
#include <string>

#include "mediation/ads_config.h"

namespace taxi {

// Game-side calls into the mediation package, through its typed gate. Each advertising call runs only while the
// remote switch `EnableAds` is on and the package's controller is there; otherwise it does nothing and says so, so
// that the caller can grant a reward at once when ads are switched off.
namespace quantora_calls {

using Callback = std::function<void()>;

// How a call went.
enum class Reach {
  AdsOff,        // the remote switch is off: nothing was asked
  NoController,  // no controller: nothing was asked
  NotOffered,    // the controller was asked and did not take it
  Taken,         // the controller took it
};

// The remote switch `EnableAds`; on when no remote configuration exists (its default).
bool AdsOn();
// True when the mediation controller's gate is open.
bool ControllerExists();

// Sends an analytics event through the controller's `logEvent`; false when no controller exists. Not switched by
// `EnableAds`.
bool logEvent(const std::string& eventName);

// The small banner: network A at the top in the standard size, network B at the top centre.
Reach ShowBanner(quantora::Placeholders placement);
Reach hideBigBanner();
// The large banner: network A and B at the bottom left.
Reach showBigBanner(quantora::Placeholders placement);
Reach ShowInterestitial(quantora::Placeholders placement, Callback interAdClosed = {});
// `rewardedAdCompleted` runs when the reward is earned; `rewardedFailedCallback` (when given) when it is not.
Reach showRewardedVideoAds(quantora::Placeholders placement, Callback rewardedAdCompleted,
                           Callback rewardedFailedCallback = {});
// A rewarded interstitial straight away (no offer panel); callbacks as for the rewarded video.
Reach showRVInter(quantora::Placeholders placement, Callback rewardedAdCompleted, Callback rewardedFailedCallback = {});
Reach ShowRewardedInterStitialHandler(Callback reward, const std::string& msg, bool NoThanksAd, bool isBigBanner);
// Not switched by `EnableAds`: a review prompt is no advertisement.
Reach ShowRateUsDialog(int level);

}  // namespace quantora_calls
}  // namespace taxi
