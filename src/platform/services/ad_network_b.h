#pragma once

#include <functional>
#include <string>

#include "platform/color.h"

namespace engine::services {

// Ad network B's client, as the mediation package calls it.
//
// Threads. Every callback (initialisation, load results, ad events, revenue) may come from any thread; a handler
// that gets one off the main thread must not touch the world and hands its work over with
// Runtime::HandOver()->Post. No callback ever runs inside the call that caused it.
//
// The SDK key is a secret of the deployment: it is never logged or traced.

enum class AdFormatB { Interstitial, Rewarded, AppOpen, Banner, MediumRectangle };
// "interstitial", "rewarded", "appOpen", "banner", "mediumRectangle".
const char* FormatName(AdFormatB format);

// What the network tells about a shown or loaded ad. `revenue` is in US dollars.
struct AdInfoB {
  std::string networkName;
  std::string adUnitIdentifier;
  std::string adFormat;  // the network's own format text
  double revenue = 0;
};

struct ErrorInfoB {
  int code = 0;
  std::string message;
};

struct RewardB {
  std::string label;
  int amount = 0;
};

struct SdkConfigurationB {
  bool initialized = true;
};

// Banner and medium-rectangle positions, numbered 0 to 8 in this order.
enum class BannerPositionB {
  TopLeft,
  TopCenter,
  TopRight,
  Centered,
  CenterLeft,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};
const char* PositionName(BannerPositionB position);

// Events of the interstitial, rewarded or app-open units; each names the unit. Empty members are not called.
// `rewardReceived` comes for rewarded units only.
struct FullScreenHandlersB {
  std::function<void(const std::string& unit, const AdInfoB&)> loaded;
  std::function<void(const std::string& unit, const ErrorInfoB&)> loadFailed;
  std::function<void(const std::string& unit, const AdInfoB&)> displayed;
  std::function<void(const std::string& unit, const ErrorInfoB&, const AdInfoB&)> displayFailed;
  std::function<void(const std::string& unit, const AdInfoB&)> clicked;
  std::function<void(const std::string& unit, const AdInfoB&)> hidden;
  std::function<void(const std::string& unit, const RewardB&, const AdInfoB&)> rewardReceived;
  std::function<void(const std::string& unit, const AdInfoB&)> revenuePaid;
};

struct BannerHandlersB {
  std::function<void(const std::string& unit, const AdInfoB&)> loaded;
  std::function<void(const std::string& unit, const ErrorInfoB&)> loadFailed;
  std::function<void(const std::string& unit, const AdInfoB&)> clicked;
  std::function<void(const std::string& unit, const AdInfoB&)> revenuePaid;
};

class AdNetworkB {
 public:
  virtual ~AdNetworkB() = default;

  // Settings read by InitializeSdk.
  virtual void SetSdkKey(const std::string& sdkKey) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetIsAgeRestrictedUser(bool ageRestricted) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;
  // Starts the client; `onInitialized` follows once, on any thread. Loads asked before it has come fail.
  virtual void InitializeSdk(std::function<void(const SdkConfigurationB&)> onInitialized) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ShowMediationDebugger() = 0;
  virtual void SetCreativeDebuggerEnabled(bool enabled) = 0;

  // Adds handlers for every unit of a full-screen format (interstitial, rewarded, app-open) or of a banner format
  // (banner, medium rectangle); returns an id for Unsubscribe. Handlers stay until unsubscribed.
  virtual int Subscribe(AdFormatB format, FullScreenHandlersB handlers) = 0;
  virtual int SubscribeBanner(AdFormatB format, BannerHandlersB handlers) = 0;
  virtual void Unsubscribe(int subscription) = 0;

  // Full-screen units (interstitial, rewarded, app-open). A load while one is under way or the unit is ready does
  // nothing more; Show of a unit that is not ready raises displayFailed.
  virtual void Load(AdFormatB format, const std::string& unit) = 0;
  virtual bool IsReady(AdFormatB format, const std::string& unit) const = 0;
  virtual void Show(AdFormatB format, const std::string& unit) = 0;

  // Banners: creating one starts its load (creating it again for the same unit replaces it); it is on screen once
  // loaded and shown, until destroyed.
  virtual void CreateBanner(const std::string& unit, BannerPositionB position) = 0;
  virtual void SetBannerExtraParameter(const std::string& unit, const std::string& key, const std::string& value) = 0;
  virtual void SetBannerBackgroundColor(const std::string& unit, Color color) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void DestroyBanner(const std::string& unit) = 0;
  // Medium rectangles (300 by 250), likewise.
  virtual void CreateMRec(const std::string& unit, BannerPositionB position) = 0;
  virtual void ShowMRec(const std::string& unit) = 0;
  virtual void DestroyMRec(const std::string& unit) = 0;
};

}  // namespace engine::services
