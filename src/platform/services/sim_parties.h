#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/services/consent_service.h"
#include "platform/services/device_services.h"
#include "platform/services/simulation.h"
#include "platform/services/store_services.h"

namespace engine::services {

// The consent service, simulated from "consent" (CONFIG.md): the update's error, whether a form is needed, the
// form's error, whether ads may be requested, latencies and the callbacks' thread.
class SimConsent : public ConsentService, public std::enable_shared_from_this<SimConsent> {
 public:
  SimConsent(Simulation& sim, ConfigReader config);
  void RequestConsentInfoUpdate(const ConsentRequest& request,
                                std::function<void(std::optional<ConsentError>)> onUpdated) override;
  void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<ConsentError>)> onDismissed) override;
  bool CanRequestAds() const override;
  ConsentStatus Status() const override { return status_; }
  // The under-age tag of the last update request.
  bool TaggedUnderAge() const { return underAge_; }

 private:
  Simulation& sim_;
  std::string updateError_;
  bool formRequired_ = false;
  std::string formError_;
  bool canRequestAds_ = true;
  std::map<std::string, double, std::less<>> latency_;
  CallbackThread thread_ = CallbackThread::Main;
  ConsentStatus status_ = ConsentStatus::Unknown;
  bool underAge_ = false;
};

// The store's review service, simulated from "store.review": each request's result, latency and finishing thread.
class SimStoreReview : public StoreReview, public std::enable_shared_from_this<SimStoreReview> {
 public:
  SimStoreReview(Simulation& sim, ConfigReader config);
  std::shared_ptr<StoreOperation<ReviewInfo>> RequestReviewFlow() override;
  std::shared_ptr<StoreOperation<NoResult>> LaunchReviewFlow(const ReviewInfo& info) override;

 private:
  Simulation& sim_;
  StoreError request_ = StoreError::None;
  StoreError launch_ = StoreError::None;
  std::map<std::string, double, std::less<>> latency_;
  CallbackThread thread_ = CallbackThread::Main;
  int nextInfo_ = 1;
  std::set<int> issued_;  // review infos not launched yet
};

// The store's update service, simulated from "store.update".
class SimStoreUpdate : public StoreUpdate, public std::enable_shared_from_this<SimStoreUpdate> {
 public:
  SimStoreUpdate(Simulation& sim, ConfigReader config);
  std::shared_ptr<StoreOperation<AppUpdateInfo>> RequestUpdateInfo() override;
  std::shared_ptr<StoreOperation<NoResult>> StartUpdate(const AppUpdateInfo& info,
                                                        const AppUpdateOptions& options) override;
  std::shared_ptr<StoreOperation<NoResult>> CompleteUpdate() override;

 private:
  Simulation& sim_;
  StoreError info_ = StoreError::None;
  StoreError start_ = StoreError::None;
  StoreError complete_ = StoreError::None;
  AppUpdateInfo answer_;
  std::map<std::string, double, std::less<>> latency_;
  CallbackThread thread_ = CallbackThread::Main;
};

// The Android bridge, simulated from "device": whether there is a current activity and which of the app's own
// classes exist with which static operations. Toasts are traced as kind "toast" and held on screen.
class SimAndroidBridge : public AndroidBridge {
 public:
  SimAndroidBridge(Simulation& sim, ConfigReader& device);
  bool HasCurrentActivity() const override { return activity_; }
  void ShowToast(const std::string& text, ToastLength length) override;
  bool CallStatic(const std::string& className, const std::string& method) override;

 private:
  Simulation& sim_;
  bool activity_ = true;
  std::map<std::string, std::set<std::string>> classes_;
};

// Reachability as the runtime's device state says (DeviceState::networkReachable), with the kind of network from
// "device.network"; a configured "none" starts the device offline.
class SimReachability : public Reachability {
 public:
  SimReachability(Simulation& sim, ConfigReader& device);
  NetworkReachability Current() const override;

 private:
  Simulation& sim_;
  NetworkReachability kind_ = NetworkReachability::ViaLocalArea;
};

// The screen, from "device.orientation" and "device.screen"; the orientation may be changed at run time.
class SimScreen : public ScreenOrientation {
 public:
  explicit SimScreen(ConfigReader& device);
  Orientation Current() const override { return orientation_; }
  ScreenSizeDp Size() const override;
  void SetOrientation(Orientation orientation) { orientation_ = orientation; }

 private:
  Orientation orientation_ = Orientation::LandscapeLeft;
  int longSide_ = 800;
  int shortSide_ = 360;
};

// Opens nothing: logs each address asked for and keeps them in order.
class SimUrlOpener : public UrlOpener {
 public:
  explicit SimUrlOpener(Simulation& sim) : sim_(sim) {}
  bool Open(const std::string& url) override;
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  Simulation& sim_;
  std::vector<std::string> opened_;
};

// UTC that starts at the instant "clock.start" names and advances with the runtime's real (unscaled) time.
class SimWallClock : public WallClock {
 public:
  SimWallClock(Simulation& sim, ConfigReader config);
  UtcTime UtcNow() const override;
  UtcTime Start() const { return start_; }

 private:
  Simulation& sim_;
  UtcTime start_;
};

}  // namespace engine::services
