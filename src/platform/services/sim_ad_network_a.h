#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ad_network_a.h"
#include "platform/services/device_services.h"
#include "platform/services/sim_ad_format.h"
#include "platform/services/simulation.h"

namespace engine::services {

// Ad network A, simulated: fill, latencies, show failures, revenue, reward order and callback thread per format,
// from the configuration member "adNetworkA" (CONFIG.md). Every call and callback is traced as kind "ad".
class SimAdNetworkA : public AdNetworkA, public std::enable_shared_from_this<SimAdNetworkA> {
 public:
  // `screen` answers the current orientation and size, for adaptive banner sizes.
  SimAdNetworkA(Simulation& sim, ConfigReader config, std::function<const ScreenOrientation&()> screen);

  void Initialize(std::function<void(const InitStatusA&)> onComplete) override;
  void SetEventsOnMainThread(bool onMainThread) override;
  void Load(AdFormatA format, const std::string& unit, const AdRequestA& request, LoadCallbackA onLoaded) override;
  std::shared_ptr<BannerViewA> CreateBannerView(const std::string& unit, AdSizeA size, AdPositionA position) override;
  AdSizeA AnchoredAdaptiveBannerSize(int widthDp) const override;

  // The loaded banner views not destroyed, for the screen; a click on the first of `format`.
  std::vector<ScreenBanner> BannersOnScreen();
  bool ClickBanner(std::string_view format);

 private:
  class Ad;
  class Banner;
  friend class Ad;
  friend class Banner;

  const FormatSettings& Settings(AdFormatA format) const { return formats_.at(format); }
  CallbackThread ThreadOf(AdFormatA format) const;
  // Traces one callback of `format` and delivers it on the format's thread.
  void Emit(AdFormatA format, const std::string& unit, const char* action, nlohmann::ordered_json extra,
            std::function<void()> call);

  Simulation& sim_;
  std::map<AdFormatA, FormatSettings> formats_;
  double initLatency_ = 0;
  CallbackThread initThread_ = CallbackThread::Main;
  bool eventsOnMain_ = false;
  std::function<const ScreenOrientation&()> screen_;
  std::vector<std::weak_ptr<Banner>> banners_;
  int responses_ = 0;
};

}  // namespace engine::services
