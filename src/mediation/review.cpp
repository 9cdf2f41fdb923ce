/*
 * Prepares and launches the store's in-app review in two stages. loadData fetches the review
 * information in a routine and keeps it in _playReviewInfo; ShowRateUsDialog needs it there and
 * starts the launch, which uses it up. Another launch therefore needs another successful loadData.
 * Around a launch the controller's app-open pause is taken and its countdown started.
 */
#include "mediation/review.h"

#include "mediation/quantora.h"

namespace quantora {

using engine::services::StoreError;

void StorefrontReviewManager::OnCreated() { ClaimInstance(*this); }

void StorefrontReviewManager::loadData() {
  if (!EnableInAppReview) {
    FormatLog("Cannot Show inApp Review its Disabled.");
    return;
  }
  StartRoutine(RequestReviewFlow());
}

// On an error _playReviewInfo is left as it was, so without earlier information ShowRateUsDialog
// keeps refusing.
engine::Routine StorefrontReviewManager::RequestReviewFlow() {
  _reviewManager = &Services().Review();
  auto request = _reviewManager->RequestReviewFlow();
  co_await engine::WaitUntil{[&request] { return request->IsDone(); }};
  if (request->Error() != StoreError::None) {
    FormatLog(std::string("inAppReviewDialog Error While Loading.: ") + engine::services::ErrorName(request->Error()));
    co_return;
  }
  _playReviewInfo = request->Value();
}

// True means that the launch was started; its outcome is known later, in LaunchReviewFlow.
bool StorefrontReviewManager::ShowRateUsDialog() {
  Quantora* q = Quantora::Instance();
  if (!EnableInAppReview) {
    FormatLog("Cannot Show inApp Review its Disabled.");
    return false;
  }
  // Checked before pausing app-open ads: a flow that cannot launch must not leave them paused.
  if (!_reviewManager || !_playReviewInfo) {
    FormatLog(
        "inAppReviewDialog: Review Manager is Null or _playReviewInfo is Null because it has Failed or Shown once.");
    return false;
  }
  if (q) q->pauseOpenAdsTemporarily();
  StartRoutine(LaunchReviewFlow());
  // This does not lift the pause now: it starts the countdown, so app-open ads stay paused while
  // the review comes up.
  if (q) q->enableOpenAdsWhichWereTemporarilyPaused();
  return true;
}

engine::Routine StorefrontReviewManager::LaunchReviewFlow() {
  if (!EnableInAppReview) {
    FormatLog("Cannot Show inApp Review its Disabled.");
    co_return;
  }
  FormatLog("inAppReviewDialog: Tyring to launch Review Dialog.");
  // Copied out because the member is cleared before the wait, which makes a second request during
  // the launch find nothing to show.
  const engine::services::ReviewInfo info = *_playReviewInfo;
  // Used once whatever the outcome.
  _playReviewInfo.reset();
  auto launch = _reviewManager->LaunchReviewFlow(info);
  co_await engine::WaitUntil{[&launch] { return launch->IsDone(); }};
  Quantora* q = Quantora::Instance();
  if (launch->Error() != StoreError::None) {
    FormatLog(std::string("inAppReviewDialog Error While Showing..: ") + engine::services::ErrorName(launch->Error()));
    if (q) q->logEvent("inAppReviewDialogFailed");
    co_return;
  }
  FormatLog("inAppReviewDialog Showing");
  if (q) {
    // Restarts the countdown in full. If the launch took 4 of the 15 seconds, the pause ends 19
    // seconds after ShowRateUsDialog, not 15.
    q->pauseOpenAdsTemporarily();
    q->enableOpenAdsWhichWereTemporarilyPaused();
    q->logEvent("inAppReviewDialogShown");
  }
}

}  // namespace quantora
