// The controller's side of the analytics facade: what the facade reads and the steps of a fetch that are the
// controller's.
#include <sstream>

#include "mediation/deployment_settings.h"
#include "mediation/quantora.h"
#include "platform/services/service_hub.h"

namespace quantora {

Placeholders Quantora::HostPlacement(TelemetraManager::AdFormats format) const {
  using F = TelemetraManager::AdFormats;
  switch (format) {
    case F::Banner:
      return Placeholder_Banner;
    case F::MedRect:
      return Placeholder_BigBanner;
    case F::OpenAd:
      return Placeholder_OpenAd;
    case F::Interestitial:
      return Placeholder_Inter;
    case F::RewardedVideo:
      return Placeholder_RV;
    case F::RewardedInterestitial:
      return Placeholder_RVInter;
  }
  // Reached only by a format value outside the cases above, as each of those returns.
  return Placeholders::Default;
}

void Quantora::HostFullScreenAdPaid() {
  // Marks an ad as on screen and stamps the time. The rewarded manager's close handlers later
  // clear the flag and stamp the time again, so the interval then counts from the close.
  lastAdShownTime = engine::services::ServiceHub::Of(RT()).UtcClock().UtcNow();
  AdShowingAtTheMoment = true;
}

void Quantora::HostStartOpenAds() {
  // Only logs when the start-up decision has already been taken, for example by the backup timer,
  // whose routine calls the same method.
  StartOpenAdLogic("Call from Default");
  isInternetAvailable();
}

void Quantora::HostStoreRemoteSwitches() {
  RT().Settings().SetInt("EnableNoInternetCheck", EnableNoInternetCheck ? 1 : 0);
  RT().Settings().Save();
}

void Quantora::HostRemoteValuesApplied(bool logAdRequests, bool logBannerAdData) {
  std::ostringstream line;
  line << std::boolalpha << "Remote Values Applied: EnableLogs " << EnableLogs << ", DoubleBannerAds "
       << DoubleBannerAds << ", EnableQualityControl " << EnableQualityControl << ", adTimerInter " << adTimerInter
       << ", enableTelemetraLogs " << enableTelemetraLogs << ", maxWaitToShowOpenAd " << maxWaitToShowOpenAd
       << ", UserReviewLevelNo " << UserReviewLevelNo << ", isTestModeEnabled " << isTestModeEnabled
       << ", EnableNoInternetCheck " << EnableNoInternetCheck << ", LogTrailmarkExtraEvents " << LogTrailmarkExtraEvents
       << ", logAdRequests " << logAdRequests << ", logBannerAdData " << logBannerAdData << ", EnableAdBreak "
       << EnableAdBreak << ", AdBreakTimer " << AdBreakTimer << ", byPassCutomRateUsDialog " << byPassCutomRateUsDialog
       << ", EnableForceUpdate " << EnableForceUpdate;
  log(line.str());

  // Test mode replaces the network A unit IDs and leaves those of network B as they are. Both
  // banner sizes share one test unit.
  if (isTestModeEnabled) {
    const DeploymentSettings& deployment = DeploymentSettings::Of(RT());
    NetworkAOpenAdID = deployment.Get("networkA.test.appOpen");
    NetworkABannerID = deployment.Get("networkA.test.banner");
    NetworkABigBannerID = deployment.Get("networkA.test.banner");
    NetworkAInterID = deployment.Get("networkA.test.interstitial");
    NetworkARVideoID = deployment.Get("networkA.test.rewarded");
    NetworkARVInterID = deployment.Get("networkA.test.rewardedInterstitial");
    log("Test Mode is Enabled: NetworkA test units are used.");
  }
  // Moves the last-shown time back by one interval, so the full wait counts as already served:
  // with adTimerInter at 30, a time of 12:00:00 becomes 11:59:30.
  lastAdShownTime -= std::chrono::seconds(adTimerInter);
  log("Setting LAST at Fetch Complete.");
}

}  // namespace quantora
