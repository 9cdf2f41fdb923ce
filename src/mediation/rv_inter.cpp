/*
 * Runs a countdown offer that ends in an ad, a direct reward or a decline, and takes network A's
 * rewarded interstitial from load to result. The ad's events reach the component through main_ and
 * update shows_, which decides each show's outcome. Outcomes are not run on the spot: they are
 * queued behind adCompleted and adFailed, and OnFrame drains them. A close, a failed opening or a
 * refused show also raises invokeLoadCall, from which OnFrame schedules the next load.
 */
#include "mediation/rv_inter.h"

#include <algorithm>
#include <cmath>

#include "analytics/telemetra_manager.h"
#include "mediation/quantora.h"
#include "platform/scene_object.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::AdFormatA;
using engine::services::ServiceHub;
using Tm = TelemetraManager;

// Settled shows count towards this limit, because shows_ is built with Bound::AllShows.
constexpr std::size_t kMaxShows = 4;
// TakeFullScreen and ReleaseFullScreen must be given the same name, so both use this constant.
constexpr const char* kFormat = "rewardedInterstitial";

}  // namespace

// ---- The offer panel ----

void RewardedInterPanel::DescribeOperations(engine::Operations<RewardedInterPanel>& ops) {
  ops.Add("Nothanks", &RewardedInterPanel::Nothanks);
}

void RewardedInterPanel::VisitRefs(engine::RefVisitor& visitor) {
  visitor.Visit(msg);
  visitor.Visit(RewardMsg);
}

void RewardedInterPanel::OnCreated() {
  // Registered once, on creation, so the listener also hears scene loads while the panel is
  // hidden; the ActiveSelf test ignores those.
  RT().Scenes().AddLoadedListener(engine::Ref<RewardedInterPanel>(this), [this](const std::string& scene) {
    if (Object().ActiveSelf()) EndWithItsScreen(scene);
  });
}

void RewardedInterPanel::OnActivated() { StartRoutine(StartTimer()); }

void RewardedInterPanel::EndWithItsScreen(const std::string& scene) {
  PackageLog("The rewarded interstitial offer ended with its screen (\"" + scene + "\" was loaded).");
  // The callbacks belong to the screen that has gone, so they are dropped, and the count is
  // restored for the next offer.
  i = 5;
  Reward = nullptr;
  NoThanksCallBack = nullptr;
  // Hiding the panel ends its countdown.
  Object().SetActive(false);
}

// Counts down from the current value of i: from 5 the label reads 5, 4, 3, 2, 1, one second each,
// and 0 is never written. Nothanks and EndWithItsScreen stop it by hiding the panel, so the code
// after the loop runs only when the countdown reaches its end.
engine::Routine RewardedInterPanel::StartTimer() {
  while (i > 0) {
    if (auto* label = msg.Get()) label->SetText(std::to_string(i));
    co_await engine::WaitRealSeconds{1};
    --i;
  }
  const bool adsOn = AdsEnabled();
  if (adsOn) {
    // The failure callback is null, so this offer passes on no notice of an ad that fails.
    if (Quantora* q = Quantora::Instance()) q->showRVInter(Placeholders::Revive, Reward, nullptr);
  } else if (Reward) {
    Reward();
  }
  // StartTimer does not set i itself; left at 0, the next activation would skip the countdown and
  // go straight to the ad.
  i = 5;
  ShowMediumRectangleAfter();
  // Last: hiding the panel ends this routine.
  Object().SetActive(false);
}

void RewardedInterPanel::ShowMediumRectangleAfter() {
  if (!For_Big_banner || !AdsEnabled()) return;
  if (Quantora* q = Quantora::Instance())
    q->showBigBanner(Placeholders::Revive, engine::services::AdPositionA::BottomLeft,
                     engine::services::BannerPositionB::BottomLeft);
}

// Hiding the panel stops the countdown, so Reward is not used after a decline. The order is
// interstitial, hide, medium rectangle, then the caller's callback.
void RewardedInterPanel::Nothanks() {
  i = 5;
  if (NothankAd && AdsEnabled()) {
    if (Quantora* q = Quantora::Instance()) q->ShowInterestitial(Placeholders::Revive);
  }
  Object().SetActive(false);
  ShowMediumRectangleAfter();
  if (NoThanksCallBack) {
    // Called through a copy, so a callback that assigns NoThanksCallBack does not destroy the
    // function that is running.
    auto declined = NoThanksCallBack;
    declined();
  }
}

// ---- Network A's rewarded interstitial ----

void NetworkARVInter::DescribeOperations(engine::Operations<NetworkARVInter>& ops) {
  // invokeLoadAd schedules the load by this string, so the two must stay the same.
  ops.Add("loadNetworkARVInter", &NetworkARVInter::loadNetworkARVInter);
}

void NetworkARVInter::OnCreated() { main_ = MainThreadCalls<NetworkARVInter>(*this); }

// The loaded ad and the last one shown are held separately, and either may be empty, so each is
// destroyed on its own.
void NetworkARVInter::OnDestroyed() {
  ReleaseFullScreen(kFormat);
  if (_rewardedInterstitialAd) _rewardedInterstitialAd->Destroy();
  _rewardedInterstitialAd.reset();
  if (shownAd_) shownAd_->Destroy();
  shownAd_.reset();
}

void NetworkARVInter::OnFrame() {
  if (adCompleted) {
    adCompleted = false;
    // The list is moved out and the flag lowered before any callback runs, because a callback may
    // ask for another show. A refused one appends to failedResults_, which must not be the list
    // being walked.
    auto results = std::move(completedResults_);
    completedResults_.clear();
    for (auto& callback : results)
      if (callback) callback();
  }
  if (adFailed) {
    adFailed = false;
    auto results = std::move(failedResults_);
    failedResults_.clear();
    // Entries can be empty here: a refused show queues its failure callback without testing it.
    for (auto& callback : results)
      if (callback) callback();
  }
  // Several requests in one frame, such as a close and a refused show, collapse into one scheduled
  // load.
  if (invokeLoadCall) {
    invokeLoadCall = false;
    invokeLoadAd();
  }
  // A show closed without a reward fails once no late reward can be expected any more (handed over next frame).
  shows_.Expire(RT().Time().realTime, kLateRewardSeconds);
}

void NetworkARVInter::invokeLoadAd() {
  ++retryAttempt;
  // The count is raised first, so the delays run 2, 4, 8, 16, 32 and 64 seconds, then stay at 64
  // because the exponent is capped at 6.
  retryDelay = std::pow(2.0, std::min(6, retryAttempt));
  CallLater("loadNetworkARVInter", retryDelay);
}

void NetworkARVInter::loadNetworkARVInter() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // The flag outlasts a successful load. It is cleared by a failed load, or when the ad opens,
  // closes or fails to open.
  if (CurrentlyTheAdIsBeingLoaded) return;
  CurrentlyTheAdIsBeingLoaded = true;
  Tm::Instance().logNetworkAData(Tm::AdStatus::AdRequest, Tm::AdFormats::RewardedInterestitial, q->Placeholder_Inter);
  if (_rewardedInterstitialAd) {
    // Handlers come off before the ad is destroyed, so it can no longer report to this component.
    UnRegisterEventHandlers(_rewardedInterstitialAd);
    _rewardedInterstitialAd->Destroy();
    _rewardedInterstitialAd.reset();
  }
  LoadNetworkAAd(ServiceHub::Of(RT()).NetworkA(), main_, AdFormatA::RewardedInterstitial, q->NetworkARVInterID,
                 [](NetworkARVInter& m, const std::shared_ptr<engine::services::FullScreenAdA>& ad,
                    const std::optional<engine::services::AdErrorA>& error) {
                   // An error and a null ad both count as failure; an ad delivered along with an
                   // error is destroyed, not kept.
                   if (error || !ad) {
                     if (ad) ad->Destroy();
                     PackageLog("rewarded interstitial ad failed to load an ad with error : " +
                                (error ? error->message : std::string("no ad")));
                     m.CurrentlyTheAdIsBeingLoaded = false;
                     return;
                   }
                   PackageLog("Rewarded interstitial ad loaded with response : " + ad->ResponseInfo());
                   if (m._rewardedInterstitialAd) m._rewardedInterstitialAd->Destroy();
                   m._rewardedInterstitialAd = ad;
                   m.RegisterEventHandlers(ad);
                 });
}

bool NetworkARVInter::isRewardedIntertitialAvailable() const {
  return _rewardedInterstitialAd && _rewardedInterstitialAd->CanShowAd();
}

bool NetworkARVInter::showNetworkARVInter(Placeholders placeHolderName, std::function<void()> rewardedAdCompleted,
                                          std::function<void()> rewardedFailedCallback) {
  // Copied here because the arguments themselves are moved into the show or the failure queue
  // below.
  rvCompletedCallBack = rewardedAdCompleted;
  rvFailedCallBack = rewardedFailedCallback;
  if (isRewardedIntertitialAvailable()) {
    // A new show starts unrewarded, whatever an earlier one left behind.
    adRewarded = false;
    TakeFullScreen(kFormat);
    const std::uint64_t started = shows_.Start(true, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback));
    // The ad goes on screen apart from the loaded slot: a reload started meanwhile cannot destroy it.
    if (shownAd_) shownAd_->Destroy();
    shownAd_ = std::move(_rewardedInterstitialAd);
    _rewardedInterstitialAd.reset();
    // Kept only to compare with the ad an event names. It and showingId_ are set before Show so
    // that the ad's events find them.
    showingAd_ = shownAd_.get();
    showingId_ = started;
    const MainThreadCalls<NetworkARVInter> main = main_;
    // The reward handler carries its own id, so a reward arriving after a newer show has begun
    // still goes to the show that earned it.
    const std::uint64_t id = showingId_;
    shownAd_->Show(
        [main, id](const engine::services::RewardA&) { main.Run([id](NetworkARVInter& m) { m.Rewarded(id); }); });
    return true;
  }
  Quantora* q = Quantora::Instance();
  PackageLog("NetworkA RV Inter Failed to Show. Either it is Null of is not Able to Show. Trying to Load Again.");
  TraceAdDecision("A", "rewardedInterstitial", "refused", q ? q->NetworkARVInterID : std::string(), "not loaded");
  // No show was started, so shows_ has nothing to settle; the failure is queued directly and the
  // callback runs from OnFrame, after this method has returned false.
  adFailed = true;
  failedResults_.push_back(std::move(rewardedFailedCallback));
  invokeLoadCall = true;
  Tm::Instance().logNetworkAData(Tm::AdStatus::AdFailedToShow, Tm::AdFormats::RewardedInterestitial,
                                 q ? q->Placeholder_RVInter : placeHolderName);
  return false;
}

void NetworkARVInter::RegisterEventHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad) {
  const MainThreadCalls<NetworkARVInter> main = main_;
  // A plain pointer, used only for comparison: a shared one stored in the ad's own handlers would
  // keep the ad alive.
  const engine::services::FullScreenAdA* which = ad.get();
  engine::services::FullScreenHandlersA h;
  auto queue = main_.Queue();
  h.paid = [queue](const engine::services::AdValueA& value) {
    PaidAd paid;
    paid.format = Tm::AdFormats::RewardedInterestitial;
    paid.networkA = value;
    HandOverPaidAd(queue, std::move(paid), [value] {
      PackageLog("Rewarded interstitial ad paid " + std::to_string(value.valueMicros) + " " + value.currencyCode + ".");
    });
  };
  h.impression = [main] {
    main.Run([](NetworkARVInter&) { PackageLog("NetworkA Rewarded interstitial ad recorded an impression."); });
  };
  h.clicked = [main] {
    main.Run([](NetworkARVInter&) {
      PackageLog("Rewarded interstitial ad was clicked.");
      if (Quantora* q = Quantora::Instance())
        Tm::Instance().logNetworkAData(Tm::AdStatus::AdClick, Tm::AdFormats::RewardedInterestitial,
                                       q->Placeholder_RVInter);
    });
  };
  h.opened = [main] {
    main.Run([](NetworkARVInter& m) {
      // Clearing the flag lets the next ad load while this one is on screen.
      m.CurrentlyTheAdIsBeingLoaded = false;
      if (Quantora* q = Quantora::Instance()) q->pauseOpenAdsTemporarily();
    });
  };
  h.closed = [main, which] { main.Run([which](NetworkARVInter& m) { m.Closed(which); }); };
  h.failedToShow = [main, which](const engine::services::AdErrorA& error) {
    main.Run([which, error](NetworkARVInter& m) { m.FailedToOpen(which, error); });
  };
  ad->SetHandlers(std::move(h));
}

void NetworkARVInter::UnRegisterEventHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad) {
  if (ad) ad->SetHandlers({});
}

// Settling a show only files its callback: paid goes to completedResults_ and adCompleted, failed
// to failedResults_ and adFailed. Caller code therefore runs from OnFrame, not in the middle of an
// update to shows_.
NetworkARVInter::NetworkARVInter()
    : shows_(kMaxShows, RewardedShows::Bound::AllShows, [this](RewardedShows::Callback result, bool paid) {
        (paid ? adCompleted : adFailed) = true;
        (paid ? completedResults_ : failedResults_).push_back(std::move(result));
      }) {}

void NetworkARVInter::Rewarded(std::uint64_t id) {
  bool afterFailure = false;
  // An unknown show or a repeated reward is dropped silently; only a reward that follows a failure
  // is logged.
  if (!shows_.Earn(id, &afterFailure)) {
    if (afterFailure)
      PackageLog("A rewarded interstitial reported its reward after its show had ended as failed; it is not paid.");
    return;
  }
  // Reported before the close: the ad on screen has earned it, and its close pays.
  const RewardedShows::Show* show = shows_.Find(id);
  if (show && !show->settled && id == showingId_) adRewarded = true;
}

// With the reward already earned, Close settles the show as paid at once. Otherwise, for a close
// at 20.0, a reward at 20.3 still pays, while from 20.5 OnFrame expires the show and its failure
// callback runs a frame later. A close from an earlier ad must not end the current show, hence the
// comparisons with showingAd_.
void NetworkARVInter::Closed(const engine::services::FullScreenAdA* ad) {
  if (Quantora* q = Quantora::Instance()) q->enableOpenAdsWhichWereTemporarilyPaused();
  PackageLog("Rewarded interstitial ad full screen content closed.");
  if (ad == showingAd_) ReleaseFullScreen(kFormat);
  if (ad == showingAd_) {
    // Unrewarded, it fails at the frame step once the wait for a late reward is over.
    shows_.Close(showingId_, RT().Time().realTime);
    // Read once: the next show starts from a cleared flag.
    adRewarded = false;
  }
  CurrentlyTheAdIsBeingLoaded = false;
  invokeLoadCall = true;
}

void NetworkARVInter::FailedToOpen(const engine::services::FullScreenAdA* ad, const engine::services::AdErrorA& error) {
  CurrentlyTheAdIsBeingLoaded = false;
  if (ad == showingAd_) ReleaseFullScreen(kFormat);
  // A show that has already closed is left to its wait for a late reward instead of being failed
  // here.
  if (ad == showingAd_) {
    // Nothing was watched: no late reward can come for it.
    if (const RewardedShows::Show* show = shows_.Find(showingId_); show && !show->closed) shows_.Fail(showingId_);
    adRewarded = false;
  }
  PackageLog("Rewarded interstitial ad failed to open full screen content with error : " + error.message);
  invokeLoadCall = true;
}

}  // namespace quantora
