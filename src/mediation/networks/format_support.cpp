/*
 * Gives the ad controllers short paths to the runtime's services, the controller's log and the
 * analytics facade. No state is kept here: services and singletons are looked up afresh on each
 * call. Reports go to the facade directly on the calling thread, whereas paid events are packed
 * into a PaidAd and passed on with their queue.
 */
#include "mediation/networks/format_support.h"

#include "mediation/quantora.h"

namespace quantora {

engine::services::ServiceHub& Services() { return engine::services::ServiceHub::Of(engine::Runtime::Current()); }

engine::services::UtcTime UtcNow() { return Services().UtcClock().UtcNow(); }

double SecondsSince(engine::services::UtcTime from) { return engine::services::SecondsBetween(from, UtcNow()); }

void FormatLog(const std::string& message) {
  if (Quantora* q = Quantora::Instance()) q->log(message);
}

bool SplashSceneActive() {
  Quantora* q = Quantora::Instance();
  // With no controller there is no scene name to compare, so the answer is false.
  return q && q->RT().Scenes().ActiveSceneName() == q->SplashSceneName;
}

void ReportNetworkA(ReportStatus status, ReportFormat format, Placeholders placement,
                    const engine::services::AdValueA* paid) {
  // The value behind the pointer is copied into an optional and null becomes nullopt, so the
  // facade never receives the caller's pointer.
  TelemetraManager::Instance().logNetworkAData(status, format, placement, paid ? std::optional(*paid) : std::nullopt);
}

void ReportNetworkB(ReportStatus status, ReportFormat format, Placeholders placement,
                    const engine::services::AdInfoB* record) {
  TelemetraManager::Instance().logNetworkBData(status, format, placement,
                                               record ? std::optional(*record) : std::nullopt);
}

void HandOverPaid(const std::shared_ptr<engine::HandOverQueue>& queue, ReportFormat format,
                  const engine::services::AdValueA& value, std::function<void()> also) {
  PaidAd paid;
  paid.format = format;
  // Copied, so the caller's reference need not outlive this call.
  paid.networkA = value;
  HandOverPaidAd(queue, std::move(paid), std::move(also));
}

void HandOverPaid(const std::shared_ptr<engine::HandOverQueue>& queue, ReportFormat format,
                  const engine::services::AdInfoB& record, std::function<void()> also) {
  PaidAd paid;
  paid.format = format;
  paid.networkB = record;
  HandOverPaidAd(queue, std::move(paid), std::move(also));
}

bool LaunchOpenAdWanted() { return TelemetraManager::Instance().shouldShowOpenAdsOnStartUpBasedOnSessionNumber(); }

bool StartUpDecisionOpen() { return TelemetraManager::Instance().canCallStartUpScene; }

bool TakeStartUpDecision() {
  TelemetraManager& telemetra = TelemetraManager::Instance();
  if (!telemetra.canCallStartUpScene) return false;
  // Cleared before returning, so a caller that re-enters while acting on the decision gets false.
  telemetra.canCallStartUpScene = false;
  return true;
}

}  // namespace quantora
