// The primary service's start-up and the application of its fetched values.
#include "analytics/package_host.h"
#include "analytics/quantora_trailmark.h"
#include "analytics/remote_document.h"
#include "analytics/telemetra_manager.h"
#include "mediation/placeholder_reader.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::ServiceHub;

// 12 * 60 * 60 = 43200 seconds, passed to Fetch as the lifetime of its cache.
constexpr double kFetchCacheLifetimeSeconds = 12 * 60 * 60;
// Texts this short are not documents; the remote configuration sends them for "no value".
constexpr std::size_t kMinRemoteLength = 50;

// DependenciesChecked calls it with false when the service is unavailable, FetchComplete with true
// once it has gone through the fetched values. Without a Trailmark instance it logs and start-up
// goes on.
void StartAttribution(bool telemetraAvailable) {
  if (Quantora_Trailmark* trailmark = Quantora_Trailmark::Instance())
    trailmark->initTrailmark(telemetraAvailable);
  else
    TelemetraManager::Instance().log("Trailmark Obj is Not Added to Scene.");
}

}  // namespace

// Reads the local texts, then starts a chain that runs on in callbacks: CheckAndFixDependencies,
// DependenciesChecked, SetDefaults, Fetch, Activate, FetchComplete. The local texts come first
// because DependenciesChecked registers them as defaults.
void TelemetraManager::InitializeTelemetra() {
  // Start-up runs once per runtime, whichever path asked for it first.
  if (initializeCalled_) {
    log("Telemetra initialization was already started.");
    return;
  }
  // Set before the work below, so a call that arrives while it is running also stops at the check
  // above.
  initializeCalled_ = true;
  engine::Runtime& rt = engine::Runtime::Current();
  ParseLTVjson();
  // A file that can't be loaded leaves AdsJson empty instead of stopping start-up.
  AdsJson = rt.Content().LoadText(PlaceholderReader::Instance().jsonFileName).value_or("");
  if (canCallStartUpScene) {
    if (PackageHost* q = Controller()) q->HostStartBackupRoutine();
  }
  // The service's continuations may come from its own threads: there they touch nothing but these copies, and
  // each step resolves the facade again on the main thread.
  const MainThread main = MainThreadOf();
  ServiceHub::Of(rt).Analytics().CheckAndFixDependencies([main](engine::services::DependencyStatus status) {
    main.Run([main, status] { TelemetraManager::Instance().DependenciesChecked(status, main); });
  });
}

void TelemetraManager::DependenciesChecked(engine::services::DependencyStatus status, const MainThread& main) {
  engine::Runtime& rt = engine::Runtime::Current();
  if (status != engine::services::DependencyStatus::Available) {
    rt.Log(std::string("Could not resolve all Telemetra dependencies: ") + engine::services::StatusName(status));
    if (PackageHost* q = Controller()) q->HostStartOpenAds();
    StartAttribution(false);
    return;
  }
  // Cleared first so that no entry from an earlier fill is registered.
  // callTelemetraCustomDefaults() comes before SetDefaults, so entries it adds to the map go
  // along.
  defaults.clear();
  defaults["LTVjson_Android"] = LTVjson;
  defaults["AdsConfig"] = AdsJson;
  callTelemetraCustomDefaults();
  ServiceHub::Of(rt).Analytics().SetDefaults(defaults, [main] {
    main.Run([main] {
      TelemetraManager& t = TelemetraManager::Instance();
      // From here the flag says that the defaults are registered, not that fetched values have
      // arrived: the fetch starts below.
      t._TelemetraOkToUse = true;
      t.log("Telemetra is ready");
      ServiceHub::Of(engine::Runtime::Current())
          .Analytics()
          .Fetch(kFetchCacheLifetimeSeconds, [main](engine::services::FetchStatus fetched) {
            main.Run([main, fetched] {
              // Activation is tried whatever the fetch status is. The status travels on to
              // FetchComplete, which logs a failure and still reads the values the service holds.
              ServiceHub::Of(engine::Runtime::Current()).Analytics().Activate([main, fetched](bool activated) {
                main.Run([fetched, activated] {
                  TelemetraManager& t = TelemetraManager::Instance();
                  if (!activated) {
                    t.log("Telemetra activation failed; the fetched values are not applied.");
                    return;
                  }
                  t.FetchComplete(fetched);
                });
              });
            });
          });
    });
  });
}

// One try block covers the whole sequence: an exception leaves the steps already done in place,
// skips the rest and is logged.
void TelemetraManager::FetchComplete(engine::services::FetchStatus fetchTask) {
  engine::Runtime& rt = engine::Runtime::Current();
  PackageHost* q = Controller();
  PlaceholderReader& reader = PlaceholderReader::Instance();
  try {
    if (fetchTask != engine::services::FetchStatus::Success)
      log("Telemetra fetch failed; the last activated or default values are used.");
    engine::services::AnalyticsService& service = ServiceHub::Of(rt).Analytics();

    const std::string ads = service.GetValue("AdsConfig").AsString();
    // A text of 50 characters is ignored, one of 51 goes to the reader. AdsJson changes only if
    // the reader accepts the text, so a refused document leaves the last one in place.
    if (ads.size() > kMinRemoteLength && reader.setRemoteJson(ads)) AdsJson = ads;

    // The switches of whichever document is current: the fetched one when it was usable, else the last good one.
    if (q) {
      if (auto settings = reader.Settings()) q->HostApplySettings(*settings);
    }

    const std::string ltv = service.GetValue("LTVjson_Android").AsString();
    std::string ltvError;
    if (ParseLTVDocument(ltv, &ltvError)) {
      LTVjson = ltv;
    } else {
      log("LTVjson_Android is not used (" + ltvError + "); the current thresholds stay.");
    }

    if (q) q->HostStoreRemoteSwitches();
    if (setGameLogicRemoteValuesFuntion) setGameLogicRemoteValuesFuntion();

    if (q) q->HostRemoteValuesApplied(logAdRequests, logBannerAdData);
    StartAttribution(true);
    if (q) q->HostStartOpenAds();
    ParseLTVjson();
  } catch (const std::exception& e) {
    log(std::string("FetchComplete: ") + e.what());
  }
}

}  // namespace quantora
