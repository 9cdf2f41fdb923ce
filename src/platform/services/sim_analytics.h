#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/analytics_services.h"
#include "platform/services/simulation.h"

namespace engine::services {

// The primary analytics service, simulated from the configuration member "analytics" (CONFIG.md): dependency
// check, fetch and activation outcomes, latencies, the callbacks' thread and the remote values. Events are traced
// as kind "analytics" with service "primary".
class SimAnalytics : public AnalyticsService, public std::enable_shared_from_this<SimAnalytics> {
 public:
  SimAnalytics(Simulation& sim, ConfigReader config);

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> onChecked) override;
  void SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> onSet) override;
  void Fetch(double cacheLifetimeSeconds, std::function<void(FetchStatus)> onFetched) override;
  void Activate(std::function<void(bool activated)> onActivated) override;
  RemoteValue GetValue(const std::string& key) const override;
  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
  void LogEvent(const std::string& name, const std::string& parameter, std::int64_t value) override;
  void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override;
  void SubscribeMessagingToken(std::function<void(const std::string& token)> onToken) override;

 private:
  void Later(const char* step, std::string name, std::function<void()> callback);

  Simulation& sim_;
  bool dependencies_ = true;
  bool fetchSucceeds_ = true;
  bool activateSucceeds_ = true;
  std::map<std::string, double, std::less<>> latency_;
  CallbackThread thread_ = CallbackThread::Main;
  std::string token_;
  std::map<std::string, std::string> remote_;  // what a fetch brings
  std::map<std::string, std::string> defaults_;
  std::optional<std::map<std::string, std::string>> fetched_;  // fetched, not yet activated
  std::map<std::string, std::string> active_;
  double lastFetch_ = -1;
};

// The second analytics service, simulated from "secondAnalytics": whether and when the client initialises, the
// refresh outcome, latencies, thread and remote values. Events are traced with service "second".
class SimSecondAnalytics : public SecondAnalyticsService, public std::enable_shared_from_this<SimSecondAnalytics> {
 public:
  SimSecondAnalytics(Simulation& sim, ConfigReader config);

  void Start() override;
  bool IsInitialized() const override { return initialized_; }
  void LogCustomEvent(const std::string& name, const TextParameters& parameters) override;
  void LogProgression(ProgressionStatus status, const std::string& environment, const std::string& stage) override;
  void TrackAd(SecondAdKind kind) override;
  void RefreshRemoteValues(std::function<void(bool refreshed)> onDone) override;
  std::string GetRemoteString(const std::string& key, const std::string& fallback) const override;

 private:
  Simulation& sim_;
  bool initialises_ = true;
  bool refreshSucceeds_ = true;
  std::map<std::string, double, std::less<>> latency_;
  CallbackThread thread_ = CallbackThread::Main;
  std::map<std::string, std::string> remote_;
  std::map<std::string, std::string> values_;
  bool started_ = false;
  bool initialized_ = false;
};

// The attribution service, simulated from "attribution": the conversion answer, the status of request responses,
// latencies and thread. Revenue reports and events are traced with service "attribution"; the developer key never.
class SimAttribution : public AttributionService, public std::enable_shared_from_this<SimAttribution> {
 public:
  SimAttribution(Simulation& sim, ConfigReader config);

  void SetDebugMode(bool debug) override { debug_ = debug; }
  void EnableConsentStringCollection(bool enabled) override { consentStrings_ = enabled; }
  void SetConsent(bool dataUsage, bool personalizedAds) override;
  void Start(const std::string& developerKey, const std::string& appId, ConversionListener listener) override;
  bool Started() const override { return started_; }
  void StartAdRevenue(bool debug) override { adRevenue_ = true; }
  void LogAdRevenue(const AdRevenueReport& report) override;
  void SendEvent(const std::string& name, const TextParameters& parameters) override;
  void SetUninstallToken(const std::string& token) override { uninstallToken_ = !token.empty(); }
  void SubscribeRequestResponses(std::function<void(int status, const std::string& description)> onResponse) override;

  // What the settings calls asked for.
  struct Settings {
    bool debug = false;
    bool consentStrings = true;
    std::optional<std::pair<bool, bool>> consent;  // data usage, personalised ads
    bool adRevenue = false;
    bool uninstallToken = false;
  };
  Settings SettingsGiven() const { return {debug_, consentStrings_, consent_, adRevenue_, uninstallToken_}; }

 private:
  void Respond(const std::string& what);

  Simulation& sim_;
  bool conversionSucceeds_ = true;
  int responseStatus_ = 200;
  std::map<std::string, double, std::less<>> latency_;
  CallbackThread thread_ = CallbackThread::Main;
  bool started_ = false;
  bool debug_ = false;
  bool consentStrings_ = true;
  std::optional<std::pair<bool, bool>> consent_;
  bool adRevenue_ = false;
  bool uninstallToken_ = false;
  std::vector<std::function<void(int, const std::string&)>> responders_;
};

}  // namespace engine::services
