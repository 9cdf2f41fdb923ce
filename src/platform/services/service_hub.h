#pragma once

#include <filesystem>
#include <memory>

#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"
#include "platform/services/analytics_services.h"
#include "platform/services/consent_service.h"
#include "platform/services/device_services.h"
#include "platform/services/simulation.h"
#include "platform/services/store_services.h"

namespace engine {
class Runtime;
}

namespace engine::services {

class SimAdNetworkA;
class SimAdNetworkB;
class SimConsent;
class SimAnalytics;
class SimSecondAnalytics;
class SimAttribution;
class SimStoreReview;
class SimStoreUpdate;
class SimAndroidBridge;
class SimReachability;
class SimScreen;
class SimWallClock;
class SimUrlOpener;

// Where relative file paths of the service configuration are read from: the runner sets it to the folder of its
// --config file before the services are first used. Empty: the working folder.
struct ServiceConfigOrigin {
  std::filesystem::path folder;
};

// The configuration, in brief (every member optional; absent means prompt success; CONFIG.md has every field):
//   {"adNetworkA": {"init": {...}, "interstitial": F, "rewarded": F, "rewardedInterstitial": F, "appOpen": F,
//                   "banner": F, "mediumRectangle": F},
//    "adNetworkB": {"networkName": "...", "init": {...}, "interstitial": F, "rewarded": F, "appOpen": F, ...},
//    "consent": {...}, "analytics": {..., "remote": R}, "secondAnalytics": {..., "remote": R}, "attribution": {...},
//    "store": {"review": {...}, "update": {...}}, "device": {...}, "clock": {"start": "2024-01-01T00:00:00Z"}}
// where a format F is {"fill": "always" | "never" | [true, false, ...], "latency": seconds | {"load", "show"},
// "showFailure": like fill, "paid": bool, "revenue": {"micros", "currency"} (A) | dollars (B), "onScreenSeconds": 5,
// "reward": {"type", "amount"}, "rewardOrder": "rewardFirst" | "closeFirst", "thread": "main" | "other"}, and
// remote values R map a key to a text, number, boolean, inline document, or {"file": path}. Latencies are real
// (unscaled) seconds.
//
// Every outside party the game and the package call, one set per runtime. On first use (Of) the simulated parties
// are built from rt.Statics<ServiceConfig>().values (format in services/CONFIG.md; problems are logged once, each
// falling back to its default) and a persistent object "OutsideServices" is added whose every-frame step (frame
// step 6) delivers their due events. The desktop replaces the parties it has real ones for (UseSystemParties).
// Main thread only.
class ServiceHub {
 public:
  static ServiceHub& Of(Runtime& rt);
  // The hub when something has built it already, else nullptr (builds nothing, so a reader changes no run).
  static ServiceHub* Find(Runtime& rt);
  // The same, by the name the UI drawing knows it by.
  static ServiceHub* IfBuilt(Runtime& rt) { return Find(rt); }

  ServiceHub() = default;
  ServiceHub(const ServiceHub&) = delete;
  ServiceHub& operator=(const ServiceHub&) = delete;
  ~ServiceHub();

  AdNetworkA& NetworkA();
  AdNetworkB& NetworkB();
  ConsentService& Consent();
  AnalyticsService& Analytics();
  SecondAnalyticsService& SecondAnalytics();
  AttributionService& Attribution();
  StoreReview& Review();
  StoreUpdate& Update();
  AndroidBridge& Android();
  Reachability& NetworkReach();
  ScreenOrientation& Screen();
  WallClock& UtcClock();
  UrlOpener& Urls();

  // The simulation: what is on screen and the person's actions on it, its event queue and worker thread.
  Simulation& Sim() { return *sim_; }
  // The simulated parties themselves, for what only a simulation offers (settings given, orientation changes).
  SimAdNetworkB& SimulatedNetworkB() { return *networkB_; }
  SimConsent& SimulatedConsent() { return *consent_; }
  SimAttribution& SimulatedAttribution() { return *attribution_; }
  SimScreen& SimulatedScreen() { return *screen_; }
  SimUrlOpener& SimulatedUrls() { return *urls_; }

  // Replace one party (the simulated one stays for Sim's queries but is no longer called).
  void Replace(std::unique_ptr<Reachability> party) { reachOverride_ = std::move(party); }
  void Replace(std::unique_ptr<WallClock> party) { clockOverride_ = std::move(party); }
  void Replace(std::unique_ptr<UrlOpener> party) { urlsOverride_ = std::move(party); }
  void Replace(std::unique_ptr<AnalyticsService> party) { analyticsOverride_ = std::move(party); }
  // The desktop's real parties: reachability from the system (its interfaces and the kernel's default route, asked
  // off the main thread), the system's UTC clock and the desktop's address opener (xdg-open). Each is kept
  // simulated when the configuration's "desktop" member says "simulated" for it (CONFIG.md).
  void UseSystemParties();

 private:
  void Build(Runtime& rt);
  void EnsureStep();

  Runtime* rt_ = nullptr;
  std::shared_ptr<Simulation> sim_;  // first: the parties' queued events outlive the parties
  std::shared_ptr<SimAdNetworkA> networkA_;
  std::shared_ptr<SimAdNetworkB> networkB_;
  std::shared_ptr<SimConsent> consent_;
  std::shared_ptr<SimAnalytics> analytics_;
  std::shared_ptr<SimSecondAnalytics> second_;
  std::shared_ptr<SimAttribution> attribution_;
  std::shared_ptr<SimStoreReview> review_;
  std::shared_ptr<SimStoreUpdate> update_;
  std::unique_ptr<SimAndroidBridge> android_;
  std::unique_ptr<SimReachability> reach_;
  std::unique_ptr<SimScreen> screen_;
  std::unique_ptr<SimWallClock> clock_;
  std::unique_ptr<SimUrlOpener> urls_;
  std::unique_ptr<Reachability> reachOverride_;
  std::unique_ptr<WallClock> clockOverride_;
  std::unique_ptr<UrlOpener> urlsOverride_;
  std::unique_ptr<AnalyticsService> analyticsOverride_;
  Ref<ServiceStep> step_;
  // The configuration's choice for UseSystemParties: true keeps that party's simulation.
  bool simulatedReach_ = false, simulatedClock_ = false, simulatedUrls_ = false;
};

}  // namespace engine::services
