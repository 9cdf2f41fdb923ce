#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::services {

// Ad network A's client, as the mediation package calls it.
//
// Threads. Every callback below (initialisation, load results, ad and banner events) may come from another thread
// until SetEventsOnMainThread(true) has been called; from then on every one comes on the main thread, through the
// runtime's dispatcher. A callback that comes from another thread must not touch the world: it hands its work over
// with Runtime::HandOver()->Post. No callback ever runs inside the call that caused it.

enum class AdFormatA { Interstitial, Rewarded, RewardedInterstitial, AppOpen, Banner, MediumRectangle };
// "interstitial", "rewarded", "rewardedInterstitial", "appOpen", "banner", "mediumRectangle".
const char* FormatName(AdFormatA format);

struct AdErrorA {
  int code = 0;
  std::string message;
};

// What an ad earned: an amount in millionths of the currency unit and an ISO 4217 currency code.
struct AdValueA {
  std::int64_t valueMicros = 0;
  std::string currencyCode;
};

struct RewardA {
  std::string type;
  double amount = 0;
};

// An ad request; its extras are text pairs in the order they were added.
struct AdRequestA {
  std::vector<std::pair<std::string, std::string>> extras;
  AdRequestA& AddExtra(std::string key, std::string value) {
    extras.emplace_back(std::move(key), std::move(value));
    return *this;
  }
};

struct InitStatusA {
  bool ready = true;
};

// Banner positions, numbered 0 to 6 in this order.
enum class AdPositionA { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* PositionName(AdPositionA position);

// A banner size in density-independent pixels.
struct AdSizeA {
  int width = 320;
  int height = 50;
  bool adaptive = false;  // an anchored adaptive size

  static constexpr int kFullWidth = -1;  // AnchoredAdaptiveBannerSize: the screen's whole width
  static AdSizeA Banner() { return {320, 50, false}; }
  static AdSizeA MediumRectangle() { return {300, 250, false}; }
  bool operator==(const AdSizeA&) const = default;
};

// The events of one full-screen ad. Empty members are not called.
struct FullScreenHandlersA {
  std::function<void()> opened;
  std::function<void()> closed;
  std::function<void()> impression;
  std::function<void()> clicked;
  std::function<void(const AdErrorA&)> failedToShow;
  std::function<void(const AdValueA&)> paid;
};

// A loaded interstitial, rewarded, rewarded-interstitial or app-open ad. Each shows once: after Show, CanShowAd is
// false. Valid to call at any time; after Destroy (or once the network is gone) every call does nothing and no
// event comes.
class FullScreenAdA {
 public:
  virtual ~FullScreenAdA() = default;
  virtual AdFormatA Format() const = 0;
  virtual std::string Unit() const = 0;
  // The network's description of the response that filled this ad.
  virtual std::string ResponseInfo() const = 0;
  virtual bool CanShowAd() const = 0;
  // Replaces the handlers (the events to come use the new ones); pass {} to unsubscribe.
  virtual void SetHandlers(FullScreenHandlersA handlers) = 0;
  // Shows the ad: opened, impression and paid follow; closed when it leaves the screen; failedToShow instead when
  // it cannot be shown.
  virtual void Show() = 0;
  // Shows a rewarded or rewarded-interstitial ad; `onReward` is called when the ad has been watched to the end
  // (before or after closed: the network does not promise an order). Same thread rule as the handlers.
  virtual void Show(std::function<void(const RewardA&)> onReward) = 0;
  virtual void Destroy() = 0;
};

// The result of a load: an ad, or no ad and an error.
using LoadCallbackA = std::function<void(std::shared_ptr<FullScreenAdA> ad, std::optional<AdErrorA> error)>;

struct BannerHandlersA {
  std::function<void()> loaded;
  std::function<void(const AdErrorA&)> failed;
  std::function<void()> opened;  // the user clicked the banner and left for its content
  std::function<void()> closed;  // the user came back from it
  std::function<void(const AdValueA&)> paid;
};

// A banner or medium-rectangle view: it shows itself once LoadAd has filled it. After Destroy it is off screen and
// raises nothing.
class BannerViewA {
 public:
  virtual ~BannerViewA() = default;
  virtual std::string Unit() const = 0;
  virtual AdSizeA Size() const = 0;
  virtual AdPositionA Position() const = 0;
  virtual void SetHandlers(BannerHandlersA handlers) = 0;
  virtual void LoadAd(const AdRequestA& request) = 0;
  virtual void Destroy() = 0;
};

class AdNetworkA {
 public:
  virtual ~AdNetworkA() = default;
  // Starts the client; `onComplete` follows once (may come from another thread, see above).
  virtual void Initialize(std::function<void(const InitStatusA&)> onComplete) = 0;
  // From now on every callback of this network comes on the main thread.
  virtual void SetEventsOnMainThread(bool onMainThread) = 0;
  // Loads an interstitial, rewarded, rewarded-interstitial or app-open ad for `unit`; `onLoaded` gets the ad or an
  // error, once. A banner format is refused with an error.
  virtual void Load(AdFormatA format, const std::string& unit, const AdRequestA& request, LoadCallbackA onLoaded) = 0;
  // A new banner view (a medium rectangle when `size` is the medium-rectangle size), not loaded yet.
  virtual std::shared_ptr<BannerViewA> CreateBannerView(const std::string& unit, AdSizeA size,
                                                        AdPositionA position) = 0;
  // The anchored adaptive banner size for the current screen orientation at `widthDp` (AdSizeA::kFullWidth: the
  // screen's width).
  virtual AdSizeA AnchoredAdaptiveBannerSize(int widthDp) const = 0;
};

}  // namespace engine::services
