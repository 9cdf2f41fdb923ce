#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mediation/ads_config.h"
#include "mediation/fullscreen_support.h"
#include "platform/component.h"
#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"
#include "platform/services/service_hub.h"

namespace quantora {

class Quantora;
class PlaceholderReader;

// What an interstitial request comes to, before anything is shown: the rule that refused it, or the unit to show.
struct InterestitialDecision {
  enum class Outcome {
    Refused,       // `reason` says why; nothing is shown or reloaded
    ShowDoubleAd,  // network B's second unit, without the time check
    ShowNetworkA,
    ShowNetworkB,
    NotLoaded,  // the unit of the record's network is not ready: reported as a failed show and reloaded
  };
  Outcome outcome = Outcome::Refused;
  const char* reason = "";  // "no record", "disabled", "session", "interval", "double ad not loaded"
  const Placeholder* record = nullptr;
  bool networkA = false;  // the record's network is A (code 2)
  bool doubleAdPath = false;
  bool pastRecordChecks = false;  // the record, its switch and the session allowed it: a callback is kept
};

// Interstitials: decides whether one is shown now and through which unit, and keeps network A's unit and network
// B's two units loaded. One per runtime, on a persistent object of the splash scene (Instance). Network A's events
// may come off the main thread (until it is told to raise them on it) and network B's paid events always may:
// both reach the manager through the hand-over queue.
class InterestitialsManager final : public engine::ComponentOf<InterestitialsManager>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "InterestitialsManager";
  static void DescribeOperations(engine::Operations<InterestitialsManager>& ops);

  static InterestitialsManager* Instance() { return FindManagerInstance<InterestitialsManager>(); }

  std::function<void()> InterAdClosedCallBack;
  int retryAttempt = 0;  // failed network B loads and displays, never reset
  std::shared_ptr<engine::services::FullScreenAdA> NetworkAInterestitialAd;
  bool interAdClosed = false;        // hand-over flag: network A's interstitial closed
  double retryDelay = 0;             // seconds
  bool NetworkAAdAvailable = false;  // loading or loaded
  bool NetworkBAdAvailable = false;
  bool DoubleAdAvailable = false;
  bool showDoubleAd = false;
  std::optional<Placeholder> interTemp;  // the record of the latest request

  // True when an interstitial has been shown for the controller's Placeholder_Inter.
  bool ShowInterestitial(std::function<void()> InterestitialAdClosedEvent);
  // The decision alone, with its logs but without showing, storing or reloading anything.
  InterestitialDecision Decide();
  void loadInterestitials();
  bool isInterestitialReadyToShow(Placeholders placeholer);
  void loadNetworkAInterAd();
  void loadNetworkBAd();

  // Network B's interstitial events (both units, told apart by the unit).
  void NetworkBOnInterstitialLoadedEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void NetworkBOnInterstitialLoadFailedEvent(const std::string& unit, const engine::services::ErrorInfoB& error);
  void NetworkBOnInterstitialDisplayedEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void NetworkBOnInterstitialClickedEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void NetworkBOnInterstitialHiddenEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void NetworkBOnInterstitialAdFailedToDisplayEvent(const std::string& unit, const engine::services::ErrorInfoB& error,
                                                    const engine::services::AdInfoB& info);
  void NetworkBOnAdRevenuePaidEvent(const std::string& unit, const engine::services::AdInfoB& info);

  // Network A's events of the held interstitial, on the main thread.
  void NetworkAOnAdClosed(const engine::services::FullScreenAdA* ad);
  void NetworkAOnAdFailedToShow(const engine::services::FullScreenAdA* ad, const engine::services::AdErrorA& error);
  void NetworkAOnAdClicked();

 protected:
  void OnCreated() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  void RetryLoad();
  void AttachNetworkAHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad);
  void TraceRefusal(const InterestitialDecision& d, const char* reason) const;

  Quantora* Controller() const { return controller_.Get(); }

  ControllerRef controller_;
  PlaceholderReader* reader_ = nullptr;  // the runtime's, which outlives this manager
  MainThreadCalls<InterestitialsManager> main_;
  int subscription_ = 0;
  engine::services::ServiceHub* services_ = nullptr;  // the runtime's, which outlives this manager
};

}  // namespace quantora
