/*
 * Wraps the attribution service: one start with its consent settings and listeners, then ad
 * revenue, ad views and level events. The live wrapper is held in a per-runtime slot that creation
 * claims and destruction clears. initTrailmark must run before revenue or level events, which are
 * otherwise logged as refused and not kept for later. Service callbacks only post to the main
 * thread's queue, where the logging and the token hand-over take place.
 */
#include "analytics/quantora_trailmark.h"

#include "analytics/package_host.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::ServiceHub;
using F = TelemetraManager::AdFormats;

struct TrailmarkSlot {
  engine::Ref<Quantora_Trailmark> wrapper;
};

void Log(const std::string& msg) { TelemetraManager::Instance().log(msg); }

}  // namespace

Quantora_Trailmark* Quantora_Trailmark::Instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  Quantora_Trailmark* wrapper = rt->Statics<TrailmarkSlot>().wrapper.Get();
  return wrapper && !wrapper->IsDestroyed() ? wrapper : nullptr;
}

void Quantora_Trailmark::OnCreated() {
  TrailmarkSlot& slot = RT().Statics<TrailmarkSlot>();
  // A second wrapper destroys its whole object and returns before ObjAddedToScene is set, the flag
  // that initTrailmark demands.
  if (Instance() && Instance() != this) {
    RT().Destroy(Object());
    return;
  }
  slot.wrapper = this;
  ObjAddedToScene = true;
  engine::SceneObject* root = &Object();
  while (root->Parent()) root = root->Parent();
  if (!root->IsPersistent()) RT().MarkPersistent(*root);
}

void Quantora_Trailmark::OnDestroyed() {
  TrailmarkSlot& slot = RT().Statics<TrailmarkSlot>();
  // Only the registered wrapper clears the slot; a rejected copy must leave the first one's entry
  // alone.
  if (slot.wrapper.Get() == this) slot.wrapper = nullptr;
}

void Quantora_Trailmark::OnFirstFrame() {
  if (subscribed_) return;
  subscribed_ = true;
  const std::shared_ptr<engine::HandOverQueue> queue = RT().HandOver();
  // The callback captures the queue and not the wrapper, so it stays valid after the wrapper is
  // destroyed.
  ServiceHub::Of(RT()).Attribution().SubscribeRequestResponses([queue](int status, const std::string&) {
    // Only a log line; it is written on the main thread.
    queue->Post([status] { Log("TrailmarkOnRequestResponse: " + std::to_string(status)); });
  });
}

void Quantora_Trailmark::initTrailmark(bool telemetraAvailable) {
  if (!ObjAddedToScene) {
    Log("Trailmark Obj is Not Added to Scene.");
    return;
  }
  // One start per wrapper: the flag is set at the end of this method and not reset here, so a
  // second call only logs.
  if (TrailmarkInit_Sent) {
    Log("Trailmark is already started.");
    return;
  }
  const PackageHost* q = PackageHost::Current();
  const bool testMode = q && q->HostTestMode();
  ServiceHub& hub = ServiceHub::Of(RT());
  engine::services::AttributionService& attribution = hub.Attribution();
  callbackNotSet = true;
  // Debug mode and consent are set before Start, so that the client begins with them. For a
  // child-directed app, consent-string collection is off and both consents are refused.
  attribution.SetDebugMode(testMode);
  if (q && q->HostChildDirected()) {
    attribution.EnableConsentStringCollection(false);
    attribution.SetConsent(/*dataUsage=*/false, /*personalizedAds=*/false);
  }
  const std::shared_ptr<engine::HandOverQueue> queue = RT().HandOver();
  engine::services::ConversionListener listener;
  // The listeners hold only the queue, and their log lines leave out the received parameters and
  // error texts.
  listener.onConversionData = [queue](const engine::services::TextParameters&) {
    queue->Post([] { Log("Trailmark conversion data received."); });
  };
  listener.onConversionDataFailure = [queue](const std::string&) {
    queue->Post([] { Log("Trailmark conversion data failed."); });
  };
  listener.onAppOpenAttribution = [queue](const engine::services::TextParameters&) {
    queue->Post([] { Log("Trailmark app-open attribution received."); });
  };
  listener.onAppOpenAttributionFailure = [queue](const std::string&) {
    queue->Post([] { Log("Trailmark app-open attribution failed."); });
  };
  attribution.Start(TrailmarkDevKey, ItunesID, std::move(listener));
  attribution.StartAdRevenue(testMode);
  if (telemetraAvailable) {
    const engine::Ref<Quantora_Trailmark> self(this);
    // The token reaches the attribution service in two steps: the callback copies it into the
    // queue, and the queued call uses it only if the wrapper still exists. Without telemetry there
    // is no subscription, as the token comes from the analytics service.
    hub.Analytics().SubscribeMessagingToken([queue, self](const std::string& token) {
      queue->Post([self, token] {
        if (Quantora_Trailmark* t = self.Get()) ServiceHub::Of(t->RT()).Attribution().SetUninstallToken(token);
      });
    });
  }
  TrailmarkInit_Sent = true;
}

void Quantora_Trailmark::trackNetworkBRevenue(const engine::services::AdInfoB& impressionData, F adFormat) {
  engine::services::AttributionService& attribution = ServiceHub::Of(RT()).Attribution();
  // Both conditions are needed: the flag says that this wrapper asked for a start, Started() that
  // the service reports itself running.
  if (!TrailmarkInit_Sent || !attribution.Started()) {
    Log("Trailmark is not started. Cannot track the ad revenue.");
    return;
  }
  engine::services::AdRevenueReport report;
  report.monetizationNetwork = impressionData.networkName;
  report.mediationNetwork = "NetworkB";
  // Network B's revenue is passed on unscaled and labelled USD, unlike network A's, which comes in
  // micros with its own currency code.
  report.revenue = impressionData.revenue;
  report.currency = "USD";
  report.extras = {{"ad_unit", impressionData.adUnitIdentifier}, {"ad_type", impressionData.adFormat}};
  attribution.LogAdRevenue(report);
  AdViewEvent(adFormat);
}

void Quantora_Trailmark::trackNetworkARevenue(const engine::services::AdValueA& adValue, F adFormat) {
  engine::services::AttributionService& attribution = ServiceHub::Of(RT()).Attribution();
  if (!TrailmarkInit_Sent || !attribution.Started()) {
    Log("Trailmark is not started. Cannot track the ad revenue.");
    return;
  }
  engine::services::AdRevenueReport report;
  report.monetizationNetwork = "NetworkA";
  report.mediationNetwork = "NetworkA";
  // Micros become currency units: 12,500 gives 0.0125. The floating-point divisor keeps amounts
  // below one unit from becoming 0, and the pass through float limits the result to about seven
  // significant digits.
  report.revenue = static_cast<double>(static_cast<float>(adValue.valueMicros / 1'000'000.0));
  report.currency = adValue.currencyCode;
  report.extras = {{"ad_type", TelemetraManager::Name(adFormat)}};
  attribution.LogAdRevenue(report);
  // Sent only after the revenue was logged, so an ad refused above produces no view event either.
  AdViewEvent(adFormat);
}

void Quantora_Trailmark::AdViewEvent(F adFormat) {
  // Banners and medium rectangles send no view event, though their revenue is still reported. For
  // other formats the host's switch decides, and having no host counts as off.
  if (adFormat == F::Banner || adFormat == F::MedRect) return;
  const PackageHost* q = PackageHost::Current();
  if (!q || !q->HostTrailmarkExtraEvents()) return;
  ServiceHub::Of(RT()).Attribution().SendEvent(engine::services::AttributionService::kAdViewEvent,
                                               {{"ad_type", TelemetraManager::Name(adFormat)}});
}

void Quantora_Trailmark::sendLevelAchieved(int levelNumber) {
  engine::services::AttributionService& attribution = ServiceHub::Of(RT()).Attribution();
  // The same gate as for revenue: a level reached before the start is logged and dropped, not sent
  // later.
  if (!TrailmarkInit_Sent || !attribution.Started()) {
    Log("Trailmark is not started. Cannot send the level event.");
    return;
  }
  attribution.SendEvent(engine::services::AttributionService::kLevelAchievedEvent,
                        {{engine::services::AttributionService::kLevelParameter, std::to_string(levelNumber)}});
}

}  // namespace quantora
