/*
 * Reports one paid ad to the host, the telemetry and the attribution wrapper, and offers a queued
 * route to the main thread for callers elsewhere.
 */
#include "analytics/package_host.h"
#include "analytics/quantora_trailmark.h"
#include "analytics/telemetra_manager.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {

void ReportPaidAd(const PaidAd& paid) {
  PackageHost* q = PackageHost::Current();
  TelemetraManager& telemetra = TelemetraManager::Instance();
  // A placement carried by the report wins, since the host's may have changed by the time a queued
  // report runs; with no host either, Default is used.
  const Placeholders placement =
      paid.placement ? *paid.placement : (q ? q->HostPlacement(paid.format) : Placeholders::Default);
  if (q && paid.fullScreen) q->HostFullScreenAdPaid();
  Quantora_Trailmark* trailmark = Quantora_Trailmark::Instance();
  // Network A is tested first, so a report is logged for one network only.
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
  // Without a queue both the report and the follow-up are dropped; otherwise the follow-up runs
  // after the report, in the same queued call.
  if (!mainThread) return;
  mainThread->Post([paid = std::move(paid), also = std::move(alsoOnMainThread)] {
    ReportPaidAd(paid);
    if (also) also();
  });
}

}  // namespace quantora
