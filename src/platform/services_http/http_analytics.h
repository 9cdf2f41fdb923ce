#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/analytics_services.h"

namespace engine {
class Runtime;
}

namespace engine::services {

// The primary analytics service against the game's own endpoint (wire format in WIRE.md beside this header).
// Every member but `endpoint` and `dataFolder` has a working default.
struct HttpAnalyticsSettings {
  // Deployment values: the base address (https, or http to a loopback host) and an optional bearer token. Neither
  // is ever logged or traced.
  std::string endpoint;
  std::string apiKey;
  // Certificate authorities (a PEM file) to trust in place of the system's, for an endpoint with a private
  // certificate; empty: the system's. Certificates are always verified.
  std::filesystem::path caFile;
  // Where the event queue ("analytics_events.db") and the last fetched values ("analytics_remote.json") live.
  std::filesystem::path dataFolder;

  double connectTimeoutSeconds = 5;      // > 0; others read as the default
  double requestTimeoutSeconds = 15;     // the whole exchange; > 0
  std::size_t maxConfigBytes = 4 << 20;  // a larger configuration answer is refused
  std::size_t maxEventBytes = 64 << 10;  // a larger event is refused when logged
  std::size_t batchSize = 100;           // events per request
  std::size_t maxBatchBytes = 512 << 10;
  std::size_t maxQueuedEvents = 100000;  // beyond this the oldest are dropped (with a log line)
  // How long the sender lets new events gather before it sends a batch that is not full.
  std::chrono::milliseconds gatherDelay{1000};
  // The wait after the n-th failed send in a row (n >= 1), called on the sender's thread; empty: RetryDelay below.
  std::function<std::chrono::milliseconds(int failures)> retryDelay;
  // Seconds since the Unix epoch (UTC), for the cache lifetime and the events' times; called from any of the
  // service's threads. Empty: the system clock.
  std::function<double()> clock;
};

// What the service needs from its host: a thread-safe way to run work on the main thread (false once it cannot),
// and a thread-safe log. In the browser the service's own steps run through `toMainThread` too, once a frame while
// it has work.
struct HttpAnalyticsHost {
  std::function<bool(std::function<void()> work)> toMainThread;
  std::function<void(const std::string& line)> log;
  // Called on the main thread after the queue or the kept remote values changed in the data folder, for a host
  // whose folder must be copied to lasting storage (the page's); may be empty.
  std::function<void()> stored;
};

// 1 s after the first failure, doubling each time, at most 5 minutes.
std::chrono::milliseconds RetryDelay(int failures);

// The service. Calls are made on the main thread; dependency checks, fetches and event batches run on two threads
// of its own, and every callback comes back on the main thread through the host (never inside the call). In the
// browser, which has no threads for it, the same work runs on the main thread a step per frame with the page's
// fetch, never waiting for an answer; the same rules hold.
// Remote values: the last fetched ones, kept in the data folder, are current from the start (the built-in defaults
// under them); a fetch inside the cache lifetime of the last successful one, this launch or an earlier one, is
// answered from them without a request. A failed or refused fetch changes nothing.
// Events: each is committed to the queue before LogEvent returns and leaves it only when the endpoint confirms
// its id. Destroying the service stops both threads at once; what is queued is sent by the next launch.
class HttpAnalytics final : public AnalyticsService {
 public:
  HttpAnalytics(HttpAnalyticsHost host, HttpAnalyticsSettings settings);
  ~HttpAnalytics() override;
  HttpAnalytics(const HttpAnalytics&) = delete;
  HttpAnalytics& operator=(const HttpAnalytics&) = delete;

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> onChecked) override;
  void SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> onSet) override;
  void Fetch(double cacheLifetimeSeconds, std::function<void(FetchStatus)> onFetched) override;
  void Activate(std::function<void(bool activated)> onActivated) override;
  RemoteValue GetValue(const std::string& key) const override;
  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
  void LogEvent(const std::string& name, const std::string& parameter, std::int64_t value) override;
  void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override;
  // This client receives no push-messaging token: the subscription is accepted and never called.
  void SubscribeMessagingToken(std::function<void(const std::string& token)> onToken) override {}

  // Ends a back-off or gathering wait: the sender tries at once (for when the network comes back). Any thread.
  void SendNow();
  // Events not yet confirmed by the endpoint. Any thread.
  std::size_t QueuedEvents() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

// The service for `rt`: its callbacks run on rt's thread, through the hand-over queue and the dispatcher, and its
// log lines go to rt's log. Null (and a log line saying why) when the settings name no usable endpoint, such as
// plain http to a host that is not loopback.
std::unique_ptr<HttpAnalytics> MakeHttpAnalytics(Runtime& rt, const HttpAnalyticsSettings& settings);

// The same service on any host; `settings.endpoint` must pass EndpointProblem (http_client.h).
std::unique_ptr<HttpAnalytics> MakeHttpAnalytics(HttpAnalyticsHost host, const HttpAnalyticsSettings& settings);

}  // namespace engine::services
