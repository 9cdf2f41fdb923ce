#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/ad_network_b.h"
#include "platform/services/sim_ad_format.h"
#include "platform/services/simulation.h"

namespace engine::services {

// Ad network B, simulated: fill, latencies, show failures, revenue, reward order and the thread of the callbacks
// per format, from the configuration member "adNetworkB" (CONFIG.md). Every call and callback is traced as kind
// "ad"; the SDK key never is.
class SimAdNetworkB : public AdNetworkB, public std::enable_shared_from_this<SimAdNetworkB> {
 public:
  // The simulation is kept by reference, so it has to outlive this object.
  SimAdNetworkB(Simulation& sim, ConfigReader config);

  void SetSdkKey(const std::string& sdkKey) override;
  void SetUserId(const std::string& userId) override;
  void SetHasUserConsent(bool consent) override;
  void SetIsAgeRestrictedUser(bool ageRestricted) override;
  void SetDoNotSell(bool doNotSell) override;
  void InitializeSdk(std::function<void(const SdkConfigurationB&)> onInitialized) override;
  bool IsInitialized() const override { return initialized_; }
  void ShowMediationDebugger() override;
  void SetCreativeDebuggerEnabled(bool enabled) override;

  int Subscribe(AdFormatB format, FullScreenHandlersB handlers) override;
  int SubscribeBanner(AdFormatB format, BannerHandlersB handlers) override;
  void Unsubscribe(int subscription) override;

  void Load(AdFormatB format, const std::string& unit) override;
  bool IsReady(AdFormatB format, const std::string& unit) const override;
  void Show(AdFormatB format, const std::string& unit) override;

  void CreateBanner(const std::string& unit, BannerPositionB position) override;
  void SetBannerExtraParameter(const std::string& unit, const std::string& key, const std::string& value) override;
  void SetBannerBackgroundColor(const std::string& unit, Color color) override;
  void ShowBanner(const std::string& unit) override;
  void DestroyBanner(const std::string& unit) override;
  void CreateMRec(const std::string& unit, BannerPositionB position) override;
  void ShowMRec(const std::string& unit) override;
  void DestroyMRec(const std::string& unit) override;

  // What the settings calls asked for (the SDK key only as set or not).
  struct Settings {
    bool sdkKeySet = false;
    bool userIdSet = false;
    bool hasUserConsent = false;
    bool ageRestricted = false;
    bool doNotSell = false;
    // The one setting that starts out true: until a call changes it, SettingsGiven reports the
    // creative debugger as enabled.
    bool creativeDebugger = true;
  };
  // Returns a reference to the live member, not a snapshot, so later settings calls show through
  // it. Copy it to compare before and after.
  const Settings& SettingsGiven() const { return settings_; }

  std::vector<ScreenBanner> BannersOnScreen() const;
  bool ClickBanner(std::string_view format);

 private:
  enum class UnitState { Idle, Loading, Ready };
  using Key = std::pair<AdFormatB, std::string>;
  // Orders keys and (format, unit view) pairs alike, so that asking whether a unit is ready copies no text.
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.first != b.first) return a.first < b.first;
      return std::string_view(a.second) < std::string_view(b.second);
    }
  };
  struct BannerState {
    BannerPositionB position = BannerPositionB::TopCenter;
    bool loaded = false;
    bool shown = false;
    bool paidDone = false;
    int generation = 0;
  };
  // One record type serves both kinds of listener, so every record has both handler members, and
  // format tells which kind it belongs to.
  struct Subscription {
    int id;
    AdFormatB format;
    FullScreenHandlersB fullScreen;
    BannerHandlersB banner;
  };

  AdInfoB InfoOf(AdFormatB format, const std::string& unit) const;
  // Traces one callback and calls `call` for every subscription of `format`, on the format's configured thread.
  void Emit(AdFormatB format, const std::string& unit, const char* action, nlohmann::ordered_json extra,
            std::function<void(const Subscription&)> call);
  void Appear(AdFormatB format, const std::string& unit, bool fails);
  void Watched(AdFormatB format, const std::string& unit);
  void Create(AdFormatB format, const std::string& unit, BannerPositionB position);
  void ShowBannerOf(AdFormatB format, const std::string& unit);
  void DestroyBannerOf(AdFormatB format, const std::string& unit);
  void BannerPaid(AdFormatB format, const std::string& unit);

  Simulation& sim_;
  std::map<AdFormatB, FormatSettings> formats_;
  std::string networkName_;
  double initLatency_ = 0;
  CallbackThread initThread_ = CallbackThread::Main;
  Settings settings_;
  bool initialized_ = false;
  std::map<Key, UnitState, KeyLess> units_;
  std::map<Key, BannerState> banners_;
  std::vector<Subscription> subscriptions_;
  // Counting starts at 1, so 0 is not the id of the first subscription.
  int nextSubscription_ = 1;
};

}  // namespace engine::services
