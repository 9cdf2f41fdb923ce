// The primary service's start-up and the application of its fetched values.
#include <sstream>

#include "analytics/quantora_trailmark.h"
#include "analytics/remote_document.h"
#include "analytics/telemetra_manager.h"
#include "mediation/deployment_settings.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::ServiceHub;

// The product is 43200 seconds, or twelve hours, and is handed to Fetch as the age up to which
// values fetched earlier may be used again.
constexpr double kFetchCacheLifetimeSeconds = 12 * 60 * 60;
// Texts this short are not documents; the remote configuration sends them for "no value".
constexpr std::size_t kMinRemoteLength = 50;

// Both outcomes of the start-up lead here: DependenciesChecked passes false when the service is
// unavailable, FetchComplete passes true. Without a Trailmark object the step is logged and the
// start-up goes on.
void StartAttribution(bool telemetraAvailable) {
  if (Quantora_Trailmark* trailmark = Quantora_Trailmark::Instance())
    trailmark->initTrailmark(telemetraAvailable);
  else
    TelemetraManager::Instance().log("Trailmark Obj is Not Added to Scene.");
}

}  // namespace

// Sets off a chain and returns before it is done: dependency check, SetDefaults, Fetch, Activate,
// then FetchComplete. The local documents are read first because DependenciesChecked registers
// them as the defaults.
void TelemetraManager::InitializeTelemetra() {
  // Start-up runs once per runtime, whichever path asked for it first.
  if (initializeCalled_) {
    log("Telemetra initialization was already started.");
    return;
  }
  // Set before the asynchronous work and not at its end, so a second request is also turned away
  // while the chain is still waiting for an answer.
  initializeCalled_ = true;
  engine::Runtime& rt = engine::Runtime::Current();
  ParseLTVjson();
  AdsJson = rt.Content().LoadText(PlaceholderReader::Instance().jsonFileName).value_or("");
  if (canCallStartUpScene) {
    if (Quantora* q = Controller()) q->startTelemetraBackupRoutine();
  }
  // The service's continuations may come from its own threads: there they touch nothing but these copies, and
  // each step resolves the facade again on the main thread.
  const MainThread main = MainThreadOf();
  ServiceHub::Of(rt).Analytics().CheckAndFixDependencies([main](engine::services::DependencyStatus status) {
    main.Run([main, status] { TelemetraManager::Instance().DependenciesChecked(status, main); });
  });
}

// Runs on the main thread. An unavailable service ends the chain here, with _TelemetraOkToUse left
// as it was; otherwise the defaults go in before anything is fetched.
void TelemetraManager::DependenciesChecked(engine::services::DependencyStatus status, const MainThread& main) {
  engine::Runtime& rt = engine::Runtime::Current();
  if (status != engine::services::DependencyStatus::Available) {
    rt.Log(std::string("Could not resolve all Telemetra dependencies: ") + engine::services::StatusName(status));
    // Open ads must not depend on the analytics service, so this branch starts the logic that
    // FetchComplete would start after a fetch.
    if (Quantora* q = Controller()) {
      q->StartOpenAdLogic("Call from Default");
      q->isInternetAvailable();
    }
    StartAttribution(false);
    return;
  }
  defaults.clear();
  // The two keys must stay the same as those FetchComplete reads, or the local documents would no
  // longer stand in for values that were not fetched.
  defaults["LTVjson_Android"] = LTVjson;
  defaults["AdsConfig"] = AdsJson;
  callTelemetraCustomDefaults();
  ServiceHub::Of(rt).Analytics().SetDefaults(defaults, [main] {
    main.Run([main] {
      TelemetraManager& t = TelemetraManager::Instance();
      // Readiness means that the defaults are stored, not that the fetch is done. Users of the
      // flag therefore need not wait for the network.
      t._TelemetraOkToUse = true;
      t.log("Telemetra is ready");
      ServiceHub::Of(engine::Runtime::Current())
          .Analytics()
          .Fetch(kFetchCacheLifetimeSeconds, [main](engine::services::FetchStatus fetched) {
            main.Run([main, fetched] {
              // Activation is tried whatever the fetch status was; the status travels along so
              // that FetchComplete can log a failure.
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

// Applies the values in a fixed order: ad document, switches, threshold text, stored flag, game
// hook, test units, ad timer, then attribution and open ads. An exception on the way skips the
// steps after it and is logged.
void TelemetraManager::FetchComplete(engine::services::FetchStatus fetchTask) {
  engine::Runtime& rt = engine::Runtime::Current();
  Quantora* q = Controller();
  PlaceholderReader& reader = PlaceholderReader::Instance();
  try {
    if (fetchTask != engine::services::FetchStatus::Success)
      log("Telemetra fetch failed; the last activated or default values are used.");
    engine::services::AnalyticsService& service = ServiceHub::Of(rt).Analytics();

    const std::string ads = service.GetValue("AdsConfig").AsString();
    // The length must exceed 50, so a text of 50 characters is passed over and one of 51 reaches
    // the reader. AdsJson changes only when the reader accepts the text.
    if (ads.size() > kMinRemoteLength && reader.setRemoteJson(ads)) AdsJson = ads;

    // The switches of whichever document is current: the fetched one when it was usable, else the last good one.
    if (q) {
      if (auto settings = reader.Settings()) q->ApplyPackageSettings(*settings);
    }

    const std::string ltv = service.GetValue("LTVjson_Android").AsString();
    std::string ltvError;
    // The parsed result is dropped here: this is a test that lets LTVjson take only a text that
    // parses. ParseLTVjson at the end does the real assignment.
    if (ParseLTVDocument(ltv, &ltvError)) {
      LTVjson = ltv;
    } else {
      log("LTVjson_Android is not used (" + ltvError + "); the current thresholds stay.");
    }

    if (q) {
      // Must follow ApplyPackageSettings, so that the stored 1 or 0 reflects the switches just
      // applied.
      rt.Settings().SetInt("EnableNoInternetCheck", q->EnableNoInternetCheck ? 1 : 0);
      rt.Settings().Save();
    }
    if (setGameLogicRemoteValuesFuntion) setGameLogicRemoteValuesFuntion();

    if (q) {
      std::ostringstream line;
      line << std::boolalpha << "Remote Values Applied: EnableLogs " << q->EnableLogs << ", DoubleBannerAds "
           << q->DoubleBannerAds << ", EnableQualityControl " << q->EnableQualityControl << ", adTimerInter "
           << q->adTimerInter << ", enableTelemetraLogs " << q->enableTelemetraLogs << ", maxWaitToShowOpenAd "
           << q->maxWaitToShowOpenAd << ", UserReviewLevelNo " << q->UserReviewLevelNo << ", isTestModeEnabled "
           << q->isTestModeEnabled << ", EnableNoInternetCheck " << q->EnableNoInternetCheck
           << ", LogTrailmarkExtraEvents " << q->LogTrailmarkExtraEvents << ", logAdRequests " << logAdRequests
           << ", logBannerAdData " << logBannerAdData << ", EnableAdBreak " << q->EnableAdBreak << ", AdBreakTimer "
           << q->AdBreakTimer << ", byPassCutomRateUsDialog " << q->byPassCutomRateUsDialog << ", EnableForceUpdate "
           << q->EnableForceUpdate;
      log(line.str());

      // Comes after the package settings, so the test units win over the units set before, and
      // ahead of StartOpenAdLogic, so that it finds them in place. Both banner sizes share one
      // test unit.
      if (q->isTestModeEnabled) {
        const DeploymentSettings& deployment = DeploymentSettings::Of(rt);
        q->NetworkAOpenAdID = deployment.Get("networkA.test.appOpen");
        q->NetworkABannerID = deployment.Get("networkA.test.banner");
        q->NetworkABigBannerID = deployment.Get("networkA.test.banner");
        q->NetworkAInterID = deployment.Get("networkA.test.interstitial");
        q->NetworkARVideoID = deployment.Get("networkA.test.rewarded");
        q->NetworkARVInterID = deployment.Get("networkA.test.rewardedInterstitial");
        log("Test Mode is Enabled: NetworkA test units are used.");
      }
      // Moves the last ad time back by the whole interval. With adTimerInter at 30, an ad shown 10
      // seconds ago counts as 40 seconds old, which is past the interval.
      q->lastAdShownTime -= std::chrono::seconds(q->adTimerInter);
      log("Setting LAST at Fetch Complete.");
    }
    StartAttribution(true);
    if (q) {
      q->StartOpenAdLogic("Call from Default");
      q->isInternetAvailable();
    }
    ParseLTVjson();
  } catch (const std::exception& e) {
    log(std::string("FetchComplete: ") + e.what());
  }
}

}  // namespace quantora
