// Interim: the banner, app-open, ad-break and review operations of the controller until their managers are in the
// tree (CMake leaves this file out from then on). Banners and prompts refuse with a log line; the start-up
// decision only ends the splash, once, so that start-up still reaches the main menu.
#include "analytics/telemetra_manager.h"
#include "mediation/quantora.h"

namespace quantora {
namespace {

void NotBuilt(Quantora& q, const char* operation) {
  q.log(std::string(operation) + " is not available in this build.");
}

}  // namespace

void Quantora::ShowBanner(Placeholders, engine::services::AdSizeA, engine::services::AdPositionA,
                          engine::services::BannerPositionB) {
  NotBuilt(*this, "ShowBanner");
}
void Quantora::showBigBanner(Placeholders, engine::services::AdPositionA, engine::services::BannerPositionB) {
  NotBuilt(*this, "showBigBanner");
}
void Quantora::hideBanner() { NotBuilt(*this, "hideBanner"); }
void Quantora::hideBigBanner() { NotBuilt(*this, "hideBigBanner"); }
bool Quantora::canShowDoubleBanners() { return false; }

void Quantora::pauseOpenAdsTemporarily() { pauseOpenAds = true; }
void Quantora::enableOpenAdsWhichWereTemporarilyPaused() { pauseOpenAds = false; }
bool Quantora::getShowMultipleOpenAds() { return false; }

void Quantora::StartOpenAdLogic(const std::string& msg) {
  TelemetraManager& telemetra = TelemetraManager::Instance();
  if (!telemetra.canCallStartUpScene) {
    log("Cannot Call StartOpenAdLogic because of the check.: " + msg);
    return;
  }
  telemetra.canCallStartUpScene = false;
  log("StartOpenAdLogic: " + msg + " (no app-open ads in this build)");
  setMainmenuScene();
}

void Quantora::StartOpenAdLogic_cr(float delayInSeconds) {
  CR_OpenAdBackUpIfTelemetraFails = StartRoutine([this, delayInSeconds]() -> engine::Routine {
    co_await engine::WaitSeconds{delayInSeconds};
    StartOpenAdLogic("Call from Timer Logic");
  });
}

void Quantora::startTelemetraBackupRoutine() { StartOpenAdLogic_cr(5); }

void Quantora::OnFocusChanged(bool) {}

void Quantora::setAdBreakCallBack(Callback, bool) { NotBuilt(*this, "setAdBreakCallBack"); }
void Quantora::stopAdBreakLogic() {}
bool Quantora::ShowRateUsDialog(int) {
  NotBuilt(*this, "ShowRateUsDialog");
  return false;
}
void Quantora::openReviewDialogByStorefront() { NotBuilt(*this, "openReviewDialogByStorefront"); }
void Quantora::setUserReviewValue(int) { NotBuilt(*this, "setUserReviewValue"); }
void Quantora::startCheckingForAnUpdate() { NotBuilt(*this, "startCheckingForAnUpdate"); }
void Quantora::prepareStoreReview() {}
void Quantora::showStorefrontReviewFlow() { NotBuilt(*this, "showStorefrontReviewFlow"); }
void Quantora::setInAppReviewEnabled(bool) {}

}  // namespace quantora
