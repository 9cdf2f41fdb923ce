/*
 * Runs the controller's ad-break timer, decides whether a level may open a rating prompt, and
 * drives the store's app update as a chain of routines. A prompt request passes the checks in
 * ShowRateUsDialog and ends in the in-game dialog or in StorefrontReviewManager, which needs
 * prepareStoreReview to have fetched its information beforehand. The in-game dialog reports back
 * through setUserReviewValue, whose stored value blocks later prompts, and through
 * openReviewDialogByStorefront, which leaves a flag. The update also takes the app-open pause that
 * it shares with the review flow.
 */
#include <memory>
#include <string>

#include "mediation/networks/format_support.h"
#include "mediation/quantora.h"
#include "mediation/review.h"
#include "platform/services/store_services.h"

namespace quantora {
namespace {

// Absent or 0 lets the prompt through; any other stored value blocks it. A different key would
// lose the answers already stored, and players who have rated would be asked again.
constexpr const char* kUserReviewedKey = "userhasreviewed";

}  // namespace

// With ad breaks disabled nothing changes: a callback set earlier stays in place and no timer
// starts.
void Quantora::setAdBreakCallBack(Callback YourAdBreakFuntion, bool runOnlyOnce) {
  if (!EnableAdBreak) {
    log("AdBreak is Disabled..Make sure it is enabled.");
    return;
  }
  adBreakCallBack = std::move(YourAdBreakFuntion);
  // Each period restarts the timer itself, so a stop finds the running one in adBreakRoutine.
  struct AdBreakTimerRoutine {
    // Static, with the controller as a parameter, so that it can name itself when it starts the
    // next period.
    static engine::Routine Run(Quantora& q, bool runOnlyOnce) {
      // AdBreakTimer is read at the start of each period, so a changed value takes effect from the
      // next one. With 30, the break runs 30 seconds after the start, and the next wait begins
      // once the callback has returned.
      co_await engine::WaitSeconds{static_cast<double>(q.AdBreakTimer)};
      // The game's break runs guarded: a throw in it is logged and the timer goes on.
      if (q.adBreakCallBack) q.RT().Dispatch(q, "adBreakCallBack", q.adBreakCallBack);
      if (!runOnlyOnce) {
        q.adBreakRoutine = q.StartRoutine(Run(q, false));
        q.log("AdBreak Timer Restarted.");
      }
    }
  };
  adBreakRoutine = StartRoutine(AdBreakTimerRoutine::Run(*this, runOnlyOnce));
  log("AdBreak Started");
}

// Clearing the handle makes a second stop take the "not running" branch instead of stopping the
// same routine again.
void Quantora::stopAdBreakLogic() {
  if (adBreakRoutine) {
    StopRoutine(adBreakRoutine);
    adBreakRoutine = {};
    log("AdBreak Timer Stopped.");
  } else {
    log("AdBreak Timer is not running. Nothing to Stop.");
  }
}

// The checks run in order: review enabled, not yet rated, level matches exactly. With
// UserReviewLevelNo at 5, level 5 can prompt while 4 and 6 cannot, so a player who is past the
// level is not asked later.
bool Quantora::ShowRateUsDialog(int currentGameLevel) {
  StorefrontReviewManager* review = StorefrontReviewManager::Instance();
  if (!review || !review->EnableInAppReview) {
    log("Review System is Disabled.");
    return false;
  }
  log("Review System is Enabled. Starting Review Logic.");
  if (RT().Settings().GetInt(kUserReviewedKey, 0) != 0) {
    log("Cannot Show Review, Already done by User.");
    return false;
  }
  if (currentGameLevel != UserReviewLevelNo) {
    log("Level Not Matched.Rating Dialog will not be shown." + std::to_string(currentGameLevel) + "/" +
        std::to_string(UserReviewLevelNo));
    return false;
  }
  log("Level Matched.Trying to Show Rating Dialog");
  // The answer is whether a prompt was opened, not whether the level matched.
  if (byPassCutomRateUsDialog) return review->ShowRateUsDialog();
  if (!RateUsDialog) {
    log("Rate Us Dialog is missing.");
    return false;
  }
  // The stored answer is written when a rating is submitted, not here, so a player who dismisses
  // the dialog can be asked again at the same level.
  RateUsDialog->SetActive(true);
  return true;
}

// Launches nothing itself: the request is left as a flag, so the dialog that makes it can finish
// its own work first.
void Quantora::openReviewDialogByStorefront() { flg_openStorefrontReviewDialog = true; }

// Saved at once, so the answer does not depend on a later save that may not come before the app
// ends.
void Quantora::setUserReviewValue(int value) {
  RT().Settings().SetInt(kUserReviewedKey, value);
  RT().Settings().Save();
}

// loadData returns without a request while in-app review is disabled, so
// setInAppReviewEnabled(true) has to come first.
void Quantora::prepareStoreReview() {
  if (StorefrontReviewManager* review = StorefrontReviewManager::Instance()) review->loadData();
}

void Quantora::showStorefrontReviewFlow() {
  if (StorefrontReviewManager* review = StorefrontReviewManager::Instance())
    review->ShowRateUsDialog();
  else
    log("StorefrontReviewManager is missing.");
}

void Quantora::setInAppReviewEnabled(bool enabled) {
  if (StorefrontReviewManager* review = StorefrontReviewManager::Instance()) review->EnableInAppReview = enabled;
}

void Quantora::startCheckingForAnUpdate() {
  struct UpdateRoutines {
    static engine::Routine Check(Quantora& q) {
      engine::services::StoreUpdate& store = Services().Update();
      auto info = store.RequestUpdateInfo();
      // The predicate refers to `info`, which lives in this routine's frame and so stays valid
      // while the routine is suspended.
      co_await engine::WaitUntil{[&info] { return info->IsDone(); }};
      if (info->Error() != engine::services::StoreError::None) {
        q.log(std::string("App Update Check Failed with Error: ") + engine::services::ErrorName(info->Error()));
        co_return;
      }
      const engine::services::AppUpdateInfo result = *info->Value();
      const engine::services::AppUpdateOptions options = engine::services::AppUpdateOptions::Flexible(false);
      const std::string staleness =
          result.clientVersionStalenessDays ? std::to_string(*result.clientVersionStalenessDays) : std::string();
      q.log("App Update Check is Successful.Starting Update Logic with Staneless Days: " + staleness +
            " and Priroty: " + std::to_string(result.updatePriority));
      co_await Flexible(q, store, result, options);
    }
    static engine::Routine Flexible(Quantora& q, engine::services::StoreUpdate& store,
                                    engine::services::AppUpdateInfo result,
                                    engine::services::AppUpdateOptions options) {
      auto started = store.StartUpdate(result, options);
      q.log("App Update Started.");
      // Paused while the store works on the update, so that returning to the app in that time does
      // not bring up an app-open ad.
      q.pauseOpenAdsTemporarily();
      co_await engine::WaitUntil{[&started] { return started->IsDone(); }};
      q.log("App Update Finished.");
      co_await Complete(q, store);
    }
    static engine::Routine Complete(Quantora& q, engine::services::StoreUpdate& store) {
      // The countdown that lifts the pause starts before the completion is awaited, so a
      // completion that fails or hangs cannot leave app-open ads paused.
      q.enableOpenAdsWhichWereTemporarilyPaused();
      auto completed = store.CompleteUpdate();
      co_await engine::WaitUntil{[&completed] { return completed->IsDone(); }};
      // The store restarts the app on success: coming back here means the completion failed.
      q.log(std::string("Update Failed with Error: ") + engine::services::ErrorName(completed->Error()));
    }
  };
  UpdateCheckRoutine = StartRoutine(UpdateRoutines::Check(*this));
}

}  // namespace quantora
