#pragma once

#include <string>

#include "mediation/networks/open_ad_controller.h"
#include "platform/services/ad_network_b.h"

namespace quantora {

// App-open ads on ad network B, and the start-up path when the configuration's open-ad record names network B (any
// code but 2). Lives beside the controller on a persistent object of the splash scene; subscribes to the network's
// app-open events once, before its first frame.
class NetworkBOpenAds final : public OpenAdsOf<NetworkBOpenAds> {
 public:
  static constexpr const char* kTypeName = "NetworkBOpenAds";

  bool flg_loadOpenAdonStartUpForInterLoading = false;  // the ad being loaded was asked for on the start-up path

  void LoadOpenAds() override;
  bool IsOpenAdAvailable() override;
  void InternalOpeanAdOnStartup() override;

  // The network's app-open events, on the main thread (revenue is handed over from whichever thread it comes on).
  void OnAppOpenDisplayedEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void OnAppOpenDisplayFailedEvent(const std::string& unit, const engine::services::ErrorInfoB& error,
                                   const engine::services::AdInfoB& info);
  void OnAppOpenHiddenEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void OnAppOpenLoadFailedEvent(const std::string& unit, const engine::services::ErrorInfoB& error);
  void OnAppOpenLoadedEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void OnAppOpenRevenuePaidEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void OnAppOpenClickedEvent(const std::string& unit, const engine::services::AdInfoB& info);

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  void LoadNetworkAFirstAds() override;
  void LoadNetworkBFirstAds() override;
  void InitialiseWithoutLaunchAd() override;
  bool CanPresentAd() override;
  void PresentAd() override;
  void ReportShowRequest() override;
  const char* NetworkName() const override { return "B"; }

 private:
  int subscription_ = 0;
};

}  // namespace quantora
