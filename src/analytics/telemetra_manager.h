#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mediation/ads_config.h"
#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"
#include "platform/services/analytics_services.h"

namespace engine {
class HandOverQueue;
class Runtime;
}  // namespace engine

namespace quantora {

class PackageHost;

// Where continuations of outside services are brought back to: the runtime's hand-over queue and its thread.
// Copied into callbacks that may run on other threads; Run does the step at once on the main thread, else hands
// it over (dropped once the runtime is gone).
struct MainThread {
  std::shared_ptr<engine::HandOverQueue> queue;
  std::thread::id id;
  void Run(std::function<void()> step) const;
};

// The lifetime-value threshold document: {"ltvjson": {five numbers}}, read in single precision; each threshold
// lies in [kLtvThresholdLowest, kLtvThresholdHighest] US dollars, else the whole document is refused.
inline constexpr double kLtvThresholdLowest = 0;
inline constexpr double kLtvThresholdHighest = 1000;
struct LTVData {
  float AdLTV_OneDay_Top10Percent = 0;
  float AdLTV_OneDay_Top20Percent = 0;
  float AdLTV_OneDay_Top30Percent = 0;
  float AdLTV_OneDay_Top40Percent = 0;
  float AdLTV_OneDay_Top50Percent = 0;
};
struct RootObject {
  LTVData ltvjson;
};
// Parses a threshold document; nothing (with the reason in `error`) unless it is a JSON object within the remote
// document limits whose "ltvjson" object holds all five members as numbers.
std::optional<RootObject> ParseLTVDocument(const std::string& text, std::string* error = nullptr);

// The built-in threshold document.
extern const char* const kBuiltInLTVjson;

// The one facade for analytics events and remote values. One per runtime (Instance), so that every test and every
// relaunch in one process starts fresh. Main thread only, except HandOverPaidAd.
class TelemetraManager {
 public:
  enum class AdFormats { Banner, MedRect, OpenAd, Interestitial, RewardedVideo, RewardedInterestitial };
  enum class AdStatus { AdRequest, AdClick, AdPaid, AdFailedToShow };
  enum class LevelType { Classic, Boss, Multiplayer, Challenge, MetaGame, Puzzle, Mode1, Mode2, Mode3 };
  enum class LevelStatus { LevelStart, LevelFailed, LevelComplete, LevelSkip };
  enum class LevelFailReason { NotApplicable, OutOfTime, OutOfMoves, Collided, OutOfHealth };
  enum class PowerUpNames {
    PowerUp1,
    PowerUp2,
    PowerUp3,
    PowerUp4,
    PowerUp5,
    PowerUp6,
    PowerUp7,
    PowerUp8,
    PowerUp9,
    PowerUp10
  };
  // The value names, sent as text; a value outside an enumeration names its first value.
  static const char* Name(AdFormats v);
  static const char* Name(AdStatus v);
  static const char* Name(LevelType v);
  static const char* Name(LevelStatus v);
  static const char* Name(LevelFailReason v);
  static const char* Name(PowerUpNames v);

  // The facade of the current runtime, created on first use.
  static TelemetraManager& Instance();

  // ---- State ----
  std::map<std::string, engine::services::RemoteDefault> defaults;
  bool _TelemetraOkToUse = false;
  int currentLevelNumber = -1;
  std::string currentLevelType = "Default";
  std::string currentLevelStatus = "Default";
  bool logAdRequests = false;
  bool logBannerAdData = false;
  bool canCallStartUpScene = true;
  std::string AdsJson;
  std::string LTVjson = kBuiltInLTVjson;
  double LtvDay1Top10 = 0, LtvDay1Top20 = 0, LtvDay1Top30 = 0, LtvDay1Top40 = 0, LtvDay1Top50 = 0;
  std::optional<RootObject> ltvData;
  // Game hooks: the first adds remote defaults (key to text), the second runs after a fetch.
  std::function<void(std::map<std::string, std::string>&)> customRemoteValuesFuntion;
  std::function<void()> setGameLogicRemoteValuesFuntion;

  TelemetraManager();

  bool isTelemetraOkToUse() const { return _TelemetraOkToUse; }
  // The controller's debug log (nothing when there is no controller).
  void log(const std::string& msg);

  // ---- Events ----
  void logEvent(const std::string& eventName);
  void logEventWithStringValueParameter(const std::string& eventName, const std::string& parameterName,
                                        const std::string& parameterValue);
  void logEventWithIntValueParameter(const std::string& eventName, const std::string& parameterName,
                                     long long parameterValue);
  void logLevelProgression(LevelStatus levelStatus, LevelType levelType, int LevelNumber,
                           LevelFailReason levelFailReason = LevelFailReason::NotApplicable);
  void logPowerUpUsage(PowerUpNames PowerUpNameStanderdized, const std::string& powerUpNameAsPerGame);
  // Ad events of network A; `networkAData` only for paid events. A paid event's revenue is added to the lifetime
  // value even when its logging is filtered out.
  void logNetworkAData(AdStatus adStatus, AdFormats adFormat, Placeholders placeholderName,
                       const std::optional<engine::services::AdValueA>& networkAData = std::nullopt);
  // Ad events of network B; `networkBAdData` for clicks and paid events.
  void logNetworkBData(AdStatus adStatus, AdFormats adFormat, Placeholders placeholderName,
                       const std::optional<engine::services::AdInfoB>& networkBAdData = std::nullopt);
  // Network B's standard impression event, sent before its paid report while the primary service is ready.
  void logNetworkBImpression(const engine::services::AdInfoB& info);

  // ---- Launch decision and session ----
  bool shouldShowOpenAdsOnStartUpBasedOnSessionNumber();
  void updateSessionNumber();

  // ---- Remote configuration ----
  // The primary service's start-up: defaults, fetch, activation, FetchComplete. Main thread.
  void InitializeTelemetra();
  void FetchComplete(engine::services::FetchStatus fetchTask);
  long long getRemoteLong(const std::string& key, long long DefaultValue);
  bool getRemoteValuebool(const std::string& key, bool DefaultValue);
  double getValueDouble(const std::string& key, double DefaultValue);
  std::string getValueString(const std::string& key, const std::string& DefaultValue);
  void setTelemetraRemoteValuesGameLogicFN(std::function<void(std::map<std::string, std::string>&)> custom,
                                           std::function<void()> gameLogic);
  void callTelemetraCustomDefaults();

  // Parses `LTVjson` into ltvData and the five thresholds; false (thresholds unchanged, logged) when it does not
  // parse.
  bool ParseLTVjson();
  // `document` becomes ltvData and its five one-day thresholds the current ones.
  void UseLtvDocument(RootObject document);

 private:
  PackageHost* Controller() const;
  bool OrbiskOn() const;
  bool TelemetraLogsOn() const;
  // An ad event to the second analytics service (when it is on and initialised); paid ones are counted there.
  void ReportAdToSecondService(AdStatus adStatus, AdFormats adFormat,
                               const std::vector<engine::services::Parameter>& parameters);
  void CountRevenue(double revenue, AdFormats adFormat);
  // The primary service takes the level and power-up events: their switch is on and the service is usable (each
  // refusal is logged).
  bool CustomEventsOpen();
  MainThread MainThreadOf() const { return {mainThread_, mainThreadId_}; }
  void DependenciesChecked(engine::services::DependencyStatus status, const MainThread& main);

  std::shared_ptr<engine::HandOverQueue> mainThread_;
  std::thread::id mainThreadId_;
  bool initializeCalled_ = false;
};

// One paid ad event as a format manager's paid handler receives it. Exactly one of networkA and networkB is set.
struct PaidAd {
  TelemetraManager::AdFormats format = TelemetraManager::AdFormats::Interestitial;
  // The placement the event reports; empty: the controller's current placement of that format, read on the main
  // thread.
  std::optional<Placeholders> placement;
  std::optional<engine::services::AdValueA> networkA;
  std::optional<engine::services::AdInfoB> networkB;
  // Interstitials and rewarded videos: the paid event moves the last full-screen ad time and marks an ad on screen.
  bool fullScreen = false;
};

// The whole paid event: called from a network's paid handler on any thread. It hands everything to the main
// thread through `mainThread` (take it with Runtime::HandOver() on the main thread when subscribing); there the
// controller records the full-screen ad (fullScreen), sends the analytics, attribution and second-service reports
// and accumulates the revenue once, then `alsoOnMainThread` (the manager's own bookkeeping) runs. Nothing of it
// touches the world off the main thread.
void HandOverPaidAd(const std::shared_ptr<engine::HandOverQueue>& mainThread, PaidAd paid,
                    std::function<void()> alsoOnMainThread = {});
// The same, on the main thread, at once.
void ReportPaidAd(const PaidAd& paid);

}  // namespace quantora
