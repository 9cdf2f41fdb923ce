#pragma once

#include <memory>

#include "mediation/networks/open_ad_controller.h"
#include "platform/services/ad_network_a.h"

namespace quantora {

// App-open ads on ad network A, and the start-up path when the configuration's open-ad record names network A.
// Lives beside the controller on a persistent object of the splash scene.
class NetworkAOpenAds final : public OpenAdsOf<NetworkAOpenAds> {
 public:
  static constexpr const char* kTypeName = "NetworkAOpenAds";

  std::shared_ptr<engine::services::FullScreenAdA> appOpenAd;
  engine::services::AdRequestA adRequest;

  void LoadOpenAds() override;
  bool IsOpenAdAvailable() override;
  void InternalOpeanAdOnStartup() override;

  // The loaded ad's events, on the main thread.
  void HandleAdPaid(const engine::services::AdValueA& value);
  void HandleAdImpressionRecorded();
  void HandleAdClicked();
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdFailedToOpen(const engine::services::AdErrorA& error);

 protected:
  void OnCreated() override;
  void OnDestroyed() override;
  void LoadNetworkAFirstAds() override;
  void LoadNetworkBFirstAds() override;
  void InitialiseWithoutLaunchAd() override;
  bool CanPresentAd() override;
  void PresentAd() override;
  void ReportShowRequest() override;
  void ForgetUnshowableAd() override;
  const char* NetworkName() const override { return "A"; }

 private:
  void Forget();
  // Handlers bound to one ad: events of an ad already forgotten are dropped (its revenue is still reported).
  engine::services::FullScreenHandlersA HandlersFor(const std::shared_ptr<engine::services::FullScreenAdA>& ad);
};

}  // namespace quantora
