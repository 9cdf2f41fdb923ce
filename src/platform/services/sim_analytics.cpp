/*
 * Simulates three services: primary analytics, second analytics and attribution. Each constructor
 * reads outcomes, latencies and the callback thread from the configuration; asynchronous calls
 * then wait in sim_.After and hand their callback to sim_.Deliver on that thread. The waiting
 * lambdas hold a shared_from_this pointer, so the services must be owned by a shared_ptr and stay
 * alive until their pending steps have run. Events skip this path and are traced at once. Remote
 * values become visible in stages: the primary service needs a fetch and then an activation, the
 * second a refresh that ends after initialisation.
 */
#include "platform/services/sim_analytics.h"

#include <variant>

#include "platform/runtime.h"

namespace engine::services {

namespace {

// Visiting the variant keeps the JSON type of the parameter: the integer 3 is traced as 3, the
// text "3" as a string.
nlohmann::ordered_json TraceValue(const ParameterValue& value) {
  return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

// Remote values are stored as text, so typed defaults are converted to match. Doubles go through
// the JSON writer for short text that reads back exactly: 0.5 becomes "0.5", where std::to_string
// would give "0.500000".
std::string TextOf(const RemoteDefault& value) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return nlohmann::json(d).dump(); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
  };
  return std::visit(Visitor{}, value);
}

// Each parameter becomes a two-element array [name, value], which preserves the order of
// iteration. Starting from array() makes an empty list trace as [] instead of null.
nlohmann::ordered_json TextParams(const TextParameters& parameters) {
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  for (const auto& [name, value] : parameters) params.push_back({name, value});
  return params;
}

}  // namespace

SimAnalytics::SimAnalytics(Simulation& sim, ConfigReader config) : sim_(sim) {
  dependencies_ = config.Choice("dependencies", {"available", "unavailable"}, "available") == "available";
  fetchSucceeds_ = config.Choice("fetch", {"success", "failure"}, "success") == "success";
  activateSucceeds_ = config.Choice("activate", {"success", "failure"}, "success") == "success";
  // Each step looked up later with latency_.at must be named here, since at throws for an unknown
  // name.
  latency_ = config.Latencies("latency", {"dependencies", "defaults", "fetch", "activate", "token"});
  thread_ = config.Thread();
  token_ = config.Text("messagingToken", "simulated-messaging-token");
  // Files behind remote values are read here, once; a fetch later only copies the result.
  remote_ = ReadRemoteValues(config, "remote", sim.ConfigFolder());
}

// For steps whose outcome is known at the call. The step is looked up immediately, while name and
// callback are moved into the lambda because they are needed after the delay.
void SimAnalytics::Later(const char* step, std::string name, std::function<void()> callback) {
  sim_.After(latency_.at(step), [self = shared_from_this(), name = std::move(name), callback = std::move(callback)] {
    self->sim_.Deliver(self->thread_, name, callback);
  });
}

void SimAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> onChecked) {
  const DependencyStatus status = dependencies_ ? DependencyStatus::Available : DependencyStatus::Unavailable;
  Later("dependencies", "analytics dependencies checked", [onChecked = std::move(onChecked), status] {
    if (onChecked) onChecked(status);
  });
}

// The defaults are merged when the delay ends, just before onSet is delivered; until then GetValue
// does not see them. Existing keys are overwritten and keys absent from the new map are kept.
void SimAnalytics::SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> onSet) {
  sim_.After(latency_.at("defaults"),
             [self = shared_from_this(), defaults = std::move(defaults), onSet = std::move(onSet)] {
               for (const auto& [key, value] : defaults) self->defaults_[key] = TextOf(value);
               self->sim_.Deliver(self->thread_, "analytics defaults set", onSet);
             });
}

void SimAnalytics::Fetch(double cacheLifetimeSeconds, std::function<void(FetchStatus)> onFetched) {
  // The negated test also catches NaN, which fails every comparison. A lifetime of 0 means nothing
  // counts as cached.
  if (!(cacheLifetimeSeconds >= 0)) cacheLifetimeSeconds = 0;
  // A negative lastFetch_ means no fetch has succeeded yet. With a success at 10 and a lifetime of
  // 60, a call at 69 is cached (59 < 60) and one at 70 fetches again. This is decided at the call,
  // so a second call made while the first fetch is still pending is not cached.
  const bool cached = lastFetch_ >= 0 && sim_.Now() - lastFetch_ < cacheLifetimeSeconds;
  sim_.After(cached ? 0 : latency_.at("fetch"), [self = shared_from_this(), cached, onFetched = std::move(onFetched)] {
    const bool ok = cached || self->fetchSucceeds_;
    // Only a real success stores values and stamps the time, so after a failure the next call is
    // not served from the cache on its account.
    if (ok && !cached) {
      self->fetched_ = self->remote_;
      self->lastFetch_ = self->sim_.Now();
    }
    const FetchStatus status = ok ? FetchStatus::Success : FetchStatus::Failure;
    self->sim_.Deliver(self->thread_, "analytics fetched", [onFetched, status] {
      if (onFetched) onFetched(status);
    });
  });
}

void SimAnalytics::Activate(std::function<void(bool activated)> onActivated) {
  sim_.After(latency_.at("activate"), [self = shared_from_this(), onActivated = std::move(onActivated)] {
    const bool ok = self->activateSucceeds_;
    // Activation replaces active_ as a whole, so keys missing from the fetched set disappear. With
    // nothing pending the values stay as they are and the callback still gets true; a failed
    // activation leaves the fetched set pending.
    if (ok && self->fetched_) {
      self->active_ = std::move(*self->fetched_);
      // Moving the map out leaves the optional engaged; without the reset, the next activation
      // would overwrite active_ with the moved-from map.
      self->fetched_.reset();
    }
    self->sim_.Deliver(self->thread_, "analytics activated", [onActivated, ok] {
      if (onActivated) onActivated(ok);
    });
  });
}

// Activated values win over defaults, and presence of the key decides, so an empty activated text
// still hides a default. An unknown key gives a value-initialised RemoteValue.
RemoteValue SimAnalytics::GetValue(const std::string& key) const {
  if (auto it = active_.find(key); it != active_.end()) return {it->second, RemoteValue::Source::Remote};
  if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, RemoteValue::Source::Default};
  return {};
}

void SimAnalytics::LogEvent(const std::string& name) {
  sim_.TraceAnalytics("primary", name, nlohmann::ordered_json::array());
}

void SimAnalytics::LogEvent(const std::string& name, const std::string& parameter, const std::string& value) {
  LogEvent(name, std::vector<Parameter>{{parameter, value}});
}

void SimAnalytics::LogEvent(const std::string& name, const std::string& parameter, std::int64_t value) {
  LogEvent(name, std::vector<Parameter>{{parameter, value}});
}

void SimAnalytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  for (const Parameter& p : parameters) params.push_back({p.name, TraceValue(p.value)});
  sim_.TraceAnalytics("primary", name, std::move(params));
}

// With an empty configured token the callback is never called; otherwise each call schedules one
// delivery.
void SimAnalytics::SubscribeMessagingToken(std::function<void(const std::string& token)> onToken) {
  if (token_.empty()) return;
  Later("token", "analytics messaging token", [onToken = std::move(onToken), token = token_] {
    if (onToken) onToken(token);
  });
}

SimSecondAnalytics::SimSecondAnalytics(Simulation& sim, ConfigReader config) : sim_(sim) {
  initialises_ = config.Bool("initialises", true);
  refreshSucceeds_ = config.Choice("refresh", {"success", "failure"}, "success") == "success";
  latency_ = config.Latencies("latency", {"init", "refresh"});
  thread_ = config.Thread();
  remote_ = ReadRemoteValues(config, "remote", sim.ConfigFolder());
}

// Only the first call has an effect. When configured not to initialise, the service counts as
// started but IsInitialized stays false, so refreshes report false.
void SimSecondAnalytics::Start() {
  if (started_) return;
  started_ = true;
  if (!initialises_) return;
  sim_.After(latency_.at("init"), [self = shared_from_this()] { self->initialized_ = true; });
}

void SimSecondAnalytics::LogCustomEvent(const std::string& name, const TextParameters& parameters) {
  sim_.TraceAnalytics("second", name, TextParams(parameters));
}

void SimSecondAnalytics::LogProgression(ProgressionStatus status, const std::string& environment,
                                        const std::string& stage) {
  // Any status other than Started and Completed is traced as "failed", so a new enumerator needs
  // its own branch.
  const char* statusName = status == ProgressionStatus::Started     ? "started"
                           : status == ProgressionStatus::Completed ? "completed"
                                                                    : "failed";
  sim_.TraceAnalytics("second", "progression",
                      TextParams({{"status", statusName}, {"environment", environment}, {"stage", stage}}));
}

void SimSecondAnalytics::TrackAd(SecondAdKind kind) {
  const char* kindName = kind == SecondAdKind::Banner   ? "banner"
                         : kind == SecondAdKind::Reward ? "reward"
                                                        : "interstitial";
  sim_.TraceAnalytics("second", "adTracked", TextParams({{"kind", kindName}}));
}

void SimSecondAnalytics::RefreshRemoteValues(std::function<void(bool refreshed)> onDone) {
  sim_.After(latency_.at("refresh"), [self = shared_from_this(), onDone = std::move(onDone)] {
    // Initialisation is checked when the delay ends. If Start and a refresh are called together
    // with init 2 and refresh 3, the refresh succeeds; with the two swapped it reports false. A
    // failure keeps the earlier values_.
    const bool ok = self->initialized_ && self->refreshSucceeds_;
    if (ok) self->values_ = self->remote_;
    self->sim_.Deliver(self->thread_, "second analytics refreshed", [onDone, ok] {
      if (onDone) onDone(ok);
    });
  });
}

std::string SimSecondAnalytics::GetRemoteString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

SimAttribution::SimAttribution(Simulation& sim, ConfigReader config) : sim_(sim) {
  conversionSucceeds_ = config.Choice("conversion", {"success", "failure"}, "success") == "success";
  responseStatus_ = static_cast<int>(config.Integer("responseStatus", 200));
  latency_ = config.Latencies("latency", {"conversion", "response"});
  thread_ = config.Thread();
}

void SimAttribution::SetConsent(bool dataUsage, bool personalizedAds) { consent_ = {dataUsage, personalizedAds}; }

void SimAttribution::Start(const std::string& developerKey, const std::string& appId, ConversionListener listener) {
  // Later calls are ignored along with their listener, so one instance gives one conversion
  // answer.
  if (started_) return;
  started_ = true;
  // An empty key is only logged; the start goes on as usual.
  if (developerKey.empty()) sim_.RT().Log("attribution: started without a developer key");
  sim_.After(latency_.at("conversion"), [self = shared_from_this(), listener = std::move(listener)] {
    if (self->conversionSucceeds_) {
      self->sim_.Deliver(self->thread_, "attribution conversion data", [listener] {
        if (listener.onConversionData) listener.onConversionData({{"status", "Organic"}, {"first_launch", "true"}});
      });
    } else {
      self->sim_.Deliver(self->thread_, "attribution conversion failure", [listener] {
        if (listener.onConversionDataFailure) listener.onConversionDataFailure("The conversion data is unavailable.");
      });
    }
  });
  Respond("start");
}

// The responder list is copied at the call, so someone subscribing during the delay misses this
// response, and additions made by a callback cannot disturb the loop.
void SimAttribution::Respond(const std::string& what) {
  if (responders_.empty()) return;
  sim_.After(latency_.at("response"), [self = shared_from_this(), responders = responders_, what] {
    const int status = self->responseStatus_;
    self->sim_.Deliver(self->thread_, "attribution request response", [responders, status, what] {
      for (const auto& r : responders) r(status, what);
    });
  });
}

void SimAttribution::LogAdRevenue(const AdRevenueReport& report) {
  nlohmann::ordered_json params = nlohmann::ordered_json::array();
  params.push_back({"monetizationNetwork", report.monetizationNetwork});
  params.push_back({"mediationNetwork", report.mediationNetwork});
  params.push_back({"revenue", report.revenue});
  params.push_back({"currency", report.currency});
  for (const auto& [name, value] : report.extras) params.push_back({name, value});
  sim_.TraceAnalytics("attribution", "adRevenue", std::move(params));
  // The report is traced even before Start, but request responses are only produced afterwards.
  if (started_) Respond("adRevenue");
}

void SimAttribution::SendEvent(const std::string& name, const TextParameters& parameters) {
  sim_.TraceAnalytics("attribution", name, TextParams(parameters));
  if (started_) Respond(name);
}

void SimAttribution::SubscribeRequestResponses(
    std::function<void(int status, const std::string& description)> onResponse) {
  // Dropping empty functions here lets Respond call each responder without a check.
  if (onResponse) responders_.push_back(std::move(onResponse));
}

}  // namespace engine::services
