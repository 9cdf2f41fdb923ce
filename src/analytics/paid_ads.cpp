/*
 * Turns one paid ad impression into its analytics reports. HandOverPaidAd queues the record for
 * the main thread, where ReportPaidAd settles the placement, updates the controller's full-screen
 * state and reports to the primary analytics before the attribution wrapper. Network A is tested
 * first, so a record holding data of both networks is reported as network A alone.
 */
#include "analytics/quantora_trailmark.h"
#include "analytics/telemetra_manager.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

Placeholders CurrentPlacement(const Quantora& q, TelemetraManager::AdFormats format) {
  using F = TelemetraManager::AdFormats;
  switch (format) {
    case F::Banner:
      return q.Placeholder_Banner;
    case F::MedRect:
      return q.Placeholder_BigBanner;
    case F::OpenAd:
      return q.Placeholder_OpenAd;
    case F::Interestitial:
      return q.Placeholder_Inter;
    case F::RewardedVideo:
      return q.Placeholder_RV;
    case F::RewardedInterestitial:
      return q.Placeholder_RVInter;
  }
  return Placeholders::Default;
}

}  // namespace

void ReportPaidAd(const PaidAd& paid) {
  Quantora* q = Quantora::Instance();
  TelemetraManager& telemetra = TelemetraManager::Instance();
  // A placement carried by the record wins; otherwise the controller's current one is read when
  // the report runs, not when it was queued.
  const Placeholders placement =
      paid.placement ? *paid.placement : (q ? CurrentPlacement(*q, paid.format) : Placeholders::Default);
  if (q && paid.fullScreen) {
    q->lastAdShownTime = engine::services::ServiceHub::Of(q->RT()).UtcClock().UtcNow();
    q->AdShowingAtTheMoment = true;
  }
  Quantora_Trailmark* trailmark = Quantora_Trailmark::Instance();
  if (paid.networkA) {
    telemetra.logNetworkAData(TelemetraManager::AdStatus::AdPaid, paid.format, placement, paid.networkA);
    if (trailmark)
      trailmark->trackNetworkARevenue(*paid.networkA, paid.format);
    else
      telemetra.log("Trailmark Obj is Not Added to Scene.");
  } else if (paid.networkB) {
    telemetra.logNetworkBImpression(*paid.networkB);
    telemetra.logNetworkBData(TelemetraManager::AdStatus::AdPaid, paid.format, placement, paid.networkB);
    if (trailmark)
      trailmark->trackNetworkBRevenue(*paid.networkB, paid.format);
    else
      telemetra.log("Trailmark Obj is Not Added to Scene.");
  }
}

void HandOverPaidAd(const std::shared_ptr<engine::HandOverQueue>& mainThread, PaidAd paid,
                    std::function<void()> alsoOnMainThread) {
  // Without a queue both the record and the follow-up are dropped.
  if (!mainThread) return;
  // The closure owns both until it runs; the follow-up comes second, so it sees the state the
  // report left.
  mainThread->Post([paid = std::move(paid), also = std::move(alsoOnMainThread)] {
    ReportPaidAd(paid);
    if (also) also();
  });
}

}  // namespace quantora
