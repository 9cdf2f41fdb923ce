#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine::services {

// The three analytics parties: the primary analytics service with its remote configuration, the second analytics
// service with its remote values, and the attribution service. Every call is made on the main thread. Callbacks
// may come from another thread where marked; such a callback must not touch the world and hands its work over with
// Runtime::HandOver()->Post. No callback runs inside the call that caused it.

using ParameterValue = std::variant<std::string, std::int64_t, double>;
struct Parameter {
  std::string name;
  ParameterValue value;
};

enum class DependencyStatus { Available, Unavailable };
enum class FetchStatus { Success, Failure };
const char* StatusName(DependencyStatus status);  // "Available", "Unavailable"

// A remote-configuration value as the service holds it: text, read in the type the caller asks for. A key the
// service does not hold reads as the empty value (empty text, 0, false).
class RemoteValue {
 public:
  enum class Source { Static, Default, Remote };
  RemoteValue() = default;
  RemoteValue(std::string text, Source source) : text_(std::move(text)), source_(source) {}

  Source From() const { return source_; }
  const std::string& AsString() const { return text_; }
  // Whole-number text ("12", "-3"); anything else reads as 0.
  std::int64_t AsLong() const;
  // "true" or "1" (any case for "true") reads as true; anything else as false.
  bool AsBool() const;
  // A decimal number; anything else reads as 0.
  double AsDouble() const;

 private:
  std::string text_;
  Source source_ = Source::Static;
};

using RemoteDefault = std::variant<std::string, std::int64_t, double, bool>;

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;

  // Checks (and fixes) what the client needs; the result may come from another thread.
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> onChecked) = 0;
  // Registers remote-configuration defaults; `onSet` may come from another thread.
  virtual void SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> onSet) = 0;
  // Fetches the remote values; a fetch within `cacheLifetimeSeconds` (>= 0) of the last successful one is served
  // from it. The values take effect only at Activate. `onFetched` may come from another thread.
  virtual void Fetch(double cacheLifetimeSeconds, std::function<void(FetchStatus)> onFetched) = 0;
  // Makes the last fetched values current; `onActivated` gets false when activation failed (nothing changed).
  // May come from another thread.
  virtual void Activate(std::function<void(bool activated)> onActivated) = 0;
  // The current value of `key`: the activated remote value, else the default, else the empty value. Main thread.
  virtual RemoteValue GetValue(const std::string& key) const = 0;

  virtual void LogEvent(const std::string& name) = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameter, std::int64_t value) = 0;
  // Parameters are sent in the order given.
  virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;

  // The push-messaging token, whenever the service receives one (may come from another thread).
  virtual void SubscribeMessagingToken(std::function<void(const std::string& token)> onToken) = 0;
};

enum class ProgressionStatus { Started, Completed, Failed };
enum class SecondAdKind { Banner, Reward, Interstitial };

using TextParameters = std::vector<std::pair<std::string, std::string>>;

class SecondAnalyticsService {
 public:
  virtual ~SecondAnalyticsService() = default;
  // Starts the client; IsInitialized turns true some time later (or never, when it cannot start).
  virtual void Start() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void LogCustomEvent(const std::string& name, const TextParameters& parameters = {}) = 0;
  virtual void LogProgression(ProgressionStatus status, const std::string& environment, const std::string& stage) = 0;
  virtual void TrackAd(SecondAdKind kind) = 0;
  // Refreshes the remote values; `onDone` gets false when the refresh failed (the client not initialised
  // included). May come from another thread.
  virtual void RefreshRemoteValues(std::function<void(bool refreshed)> onDone) = 0;
  // The refreshed value of `key`, or `fallback` when the service holds none. Main thread.
  virtual std::string GetRemoteString(const std::string& key, const std::string& fallback) const = 0;
};

// What the attribution service tells the app about its install; every member may be called from another thread.
struct ConversionListener {
  std::function<void(const TextParameters& data)> onConversionData;
  std::function<void(const std::string& error)> onConversionDataFailure;
  std::function<void(const TextParameters& data)> onAppOpenAttribution;
  std::function<void(const std::string& error)> onAppOpenAttributionFailure;
};

struct AdRevenueReport {
  std::string monetizationNetwork;
  std::string mediationNetwork;
  double revenue = 0;
  std::string currency;
  TextParameters extras;
};

class AttributionService {
 public:
  // Names of the service's standard events and parameters.
  static constexpr const char* kLevelAchievedEvent = "levelAchieved";
  static constexpr const char* kLevelParameter = "level";
  static constexpr const char* kAdViewEvent = "adView";

  virtual ~AttributionService() = default;
  virtual void SetDebugMode(bool debug) = 0;
  virtual void EnableConsentStringCollection(bool enabled) = 0;
  virtual void SetConsent(bool dataUsage, bool personalizedAds) = 0;
  // Starts the client. `developerKey` is a secret of the deployment: never logged or traced.
  virtual void Start(const std::string& developerKey, const std::string& appId, ConversionListener listener) = 0;
  virtual bool Started() const = 0;
  virtual void StartAdRevenue(bool debug) = 0;
  virtual void LogAdRevenue(const AdRevenueReport& report) = 0;
  virtual void SendEvent(const std::string& name, const TextParameters& parameters) = 0;
  virtual void SetUninstallToken(const std::string& token) = 0;
  // The status code (and text) of each request the client sends; may come from another thread.
  virtual void SubscribeRequestResponses(
      std::function<void(int status, const std::string& description)> onResponse) = 0;
};

}  // namespace engine::services
