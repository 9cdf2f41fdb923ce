#include <string>

#include "mediation/fullscreen_support.h"
#include "mediation/networks/format_support.h"
#include "mediation/networks/network_a_open_ads.h"
#include "mediation/networks/network_b_open_ads.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"

namespace quantora {
namespace {

constexpr double kPauseLiftSeconds = 15;       // game time after the last re-enable
constexpr double kStartUpFallbackSeconds = 5;  // game time, when the analytics start-up is late

const AdType* OpenAdRecord() {
  PlaceholderReader& reader = PlaceholderReader::Instance();
  const Placeholder* record = reader.getPlceHolderObj(reader.OpenAdPlaceHolder);
  return record && record->OpenAd ? &*record->OpenAd : nullptr;
}

// The controller the open-ad record's network names: network A for code 2, network B for any other.
OpenAdController* OpenAdControllerInUse() {
  const AdType* record = OpenAdRecord();
  if (record && record->Network == kNetworkA) return NetworkAOpenAds::Instance();
  return NetworkBOpenAds::Instance();
}

}  // namespace

void Quantora::StartOpenAdLogic(const std::string& msg) {
  if (!TakeStartUpDecision()) {
    log("Cannot Call StartOpenAdLogic because of the check.: " + msg);
    return;
  }
  if (OpenAdController* controller = OpenAdControllerInUse()) {
    controller->CallFromTelemetra_StartOpenAdFuntionality = true;
    return;
  }
  // Without its app-open controller the start-up has nothing to wait for: the menu must still come.
  log("OpenAds Controller is missing. Loading Menu.");
  setMainmenuScene();
}

void Quantora::StartOpenAdLogic_cr(float delayInSeconds) {
  if (CR_OpenAdBackUpIfTelemetraFails) StopRoutine(CR_OpenAdBackUpIfTelemetraFails);
  CR_OpenAdBackUpIfTelemetraFails = StartRoutine([this, delayInSeconds]() -> engine::Routine {
    co_await engine::WaitSeconds{delayInSeconds};
    CR_OpenAdBackUpIfTelemetraFails = {};
    if (StartUpDecisionOpen()) RT().Log("Telemetra Not initialized timely, overriding Telemetra.");
    StartOpenAdLogic("Call from Timer Logic");
  });
}

void Quantora::startTelemetraBackupRoutine() { StartOpenAdLogic_cr(static_cast<float>(kStartUpFallbackSeconds)); }

bool Quantora::getShowMultipleOpenAds() {
  const AdType* record = OpenAdRecord();
  if (!record) {
    log("OpenAd Json Object is Null. Check JSON");
    return false;
  }
  if (!record->ShowOnResume) {
    log("OpenAds are Disabled on Resume from Json");
    return false;
  }
  return true;
}

void Quantora::pauseOpenAdsTemporarily() {
  // A re-enable still counting down belongs to an earlier pause: it must not lift this one.
  if (OpenAdWaitRoutineTemp) StopRoutine(OpenAdWaitRoutineTemp);
  OpenAdWaitRoutineTemp = {};
  pauseOpenAds = true;
  log("Temporary OpenAds Paused Enabled");
}

void Quantora::enableOpenAdsWhichWereTemporarilyPaused() {
  log("Call sent to Enable Temporary OpenAds Paused");
  if (OpenAdWaitRoutineTemp) StopRoutine(OpenAdWaitRoutineTemp);
  OpenAdWaitRoutineTemp = StartRoutine([this]() -> engine::Routine {
    co_await engine::WaitSeconds{kPauseLiftSeconds};
    pauseOpenAds = false;
    OpenAdWaitRoutineTemp = {};
    log("Temporary OpenAds Paused Disabled");
  });
}

void Quantora::OnFocusChanged(bool focused) {
  if (isBannerClicked) {
    // Back from a banner's content: app-open ads stay paused a while longer.
    isBannerClicked = false;
    enableOpenAdsWhichWereTemporarilyPaused();
  }
  if (!focused) {
    log("The App is in Bckground");
    return;
  }
  log("The App is No Longer in Bckground");
  if (!AdsSDKInitialized) return;
  if (pauseOpenAds) {
    log("Cannot Show Open Ads because they are Temporarily Disabled.");
    TraceAdDecision("", "appOpen", "refused", "", "paused");
    return;
  }
  log("Show OpenAds on State Changed.");
  const AdType* record = OpenAdRecord();
  if (!record) {
    log("OpenAds OnResume Json Object is Null. Check JSON");
    TraceAdDecision("", "appOpen", "refused", "", "no record");
    return;
  }
  if (!record->ShowOnResume) {
    log("OpenAds OnResume are Disabled from Json");
    TraceAdDecision("", "appOpen", "refused", "", "disabled");
    return;
  }
  if (OpenAdController* controller = OpenAdControllerInUse()) controller->checkForOpenAdsOnStateChanged(true);
}

}  // namespace quantora
