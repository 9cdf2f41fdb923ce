/*
 * Loads, shows and settles rewarded videos of two ad networks. A show request checks
 * initialisation, the placement's record and the loaded ad, then enters its callbacks in shows_;
 * later network events earn, close or fail that entry, and shows_ runs the callbacks. Network A
 * events find their entry by ID, while network B events pick the latest entry that fits. A reward
 * may come before or after the close, so an unearned closed show waits for kLateRewardSeconds
 * before it fails. Network callbacks pass through main_, which brings them to the main thread.
 */
#include "mediation/rewarded.h"

#include <algorithm>
#include <cmath>

#include "analytics/telemetra_manager.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::AdFormatA;
using engine::services::AdFormatB;
using engine::services::ServiceHub;
using Tm = TelemetraManager;

// Shows kept while their outcome is open; an older one whose reward never came is forgotten.
constexpr std::size_t kMaxOpenShows = 8;
// The name under which the full screen is taken and released; the Take and Release calls here must
// agree on it.
constexpr const char* kFormat = "rewarded";

}  // namespace

void RVManager::DescribeOperations(engine::Operations<RVManager>& ops) {
  // The retry after a failed network B load calls this operation by name, so the string must match
  // the one given to CallLater.
  ops.Add("loadRewardedVideoAds", &RVManager::loadRewardedVideoAds);
}

void RVManager::OnCreated() {
  main_ = MainThreadCalls<RVManager>(*this);
  // Every callback may come from any thread: each reaches the manager on the main thread.
  NetworkBEvents<RVManager> events;
  events.loaded = &RVManager::NetworkBOnRewardedAdLoadedEvent;
  events.loadFailed = &RVManager::NetworkBOnRewardedAdLoadFailedEvent;
  events.displayFailed = &RVManager::NetworkBOnRewardedAdDisplayFailedEvent;
  events.hidden = &RVManager::NetworkBOnRewardedAdHiddenEvent;
  events.rewardReceived = &RVManager::NetworkBOnRewardedAdReceivedRewardEvent;
  events.clicked = &RVManager::NetworkBOnRewardedAdClickedEvent;
  subscription_ = ServiceHub::Of(RT()).NetworkB().Subscribe(
      AdFormatB::Rewarded, NetworkBHandlers(main_, events, Tm::AdFormats::RewardedVideo));
}

void RVManager::OnDestroyed() {
  ReleaseFullScreen(kFormat);
  if (subscription_) ServiceHub::Of(RT()).NetworkB().Unsubscribe(subscription_);
  subscription_ = 0;
  // Both can be held at once: a loaded video waiting for its show, and one whose show has not
  // settled yet.
  if (rewardedVideoAd) rewardedVideoAd->Destroy();
  if (showingAd_) showingAd_->Destroy();
  rewardedVideoAd.reset();
  showingAd_.reset();
}

bool RVManager::showRewardedVideoAds(std::function<void()> rewardedAdCompleted,
                                     std::function<void()> rewardedFailedCallback) {
  Quantora* q = controller_.Get();
  if (!q) return false;
  const std::string placement = PlaceholderName(q->Placeholder_RV);
  // The refusals from here to the Enabled check return false without running a callback; when the
  // video is merely not loaded, the failure callback runs as well.
  if (!q->AdsSDKInitialized) {
    q->log("SDK is not Initialized. Make sure you have called init function.");
    TraceAdDecision("", "rewarded", "refused", "", "not initialised");
    return false;
  }
  const Placeholder* record = PlaceholderReader::Instance().getPlceHolderObj(q->Placeholder_RV, AdFormat::RV);
  if (!record || !record->RV) {
    q->log("RV Json Object is Null. Check JSON");
    TraceAdDecision("", "rewarded", "refused", "", "no record");
    return false;
  }
  // The record alone picks the network: a ready video of the other one is not used as a
  // substitute.
  const bool networkA = record->RV->Network == kNetworkA;
  const std::string& unit = networkA ? q->NetworkARVideoID : q->NetworkBRewardedVideoUnitID;
  const char* network = networkA ? "A" : "B";
  if (!record->RV->Enabled) {
    q->log("RV are Disabled from Json for Placeholder: " + placement);
    TraceAdDecision(network, "rewarded", "refused", unit, "disabled");
    return false;
  }
  if (networkA) {
    if (rewardedVideoAd && rewardedVideoAd->CanShowAd()) {
      TakeFullScreen(kFormat);
      q->pauseOpenAdsTemporarily();
      // Registered before Show(), because the reward callback below captures the ID.
      const std::uint64_t id = StartShow(true, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback));
      if (showingAd_) showingAd_->Destroy();
      // Moving the ad out of the loaded slot lets the next load fill rewardedVideoAd while this
      // one is on screen; showingAd_ keeps it alive for its reward and close events.
      showingAd_ = std::move(rewardedVideoAd);
      rewardedVideoAd.reset();
      networkAShowId_ = id;
      const MainThreadCalls<RVManager> main = main_;
      showingAd_->Show([main, id](const engine::services::RewardA&) {
        // Earning by the captured ID credits the show this video belongs to, even if a later one
        // has started by the time the reward arrives.
        main.Run([id](RVManager& m) {
          m.shows_.Earn(id);
          m.SyncLatestFields();
        });
      });
      return true;
    }
  } else {
    auto& networkB = ServiceHub::Of(RT()).NetworkB();
    if (networkB.IsReady(AdFormatB::Rewarded, q->NetworkBRewardedVideoUnitID)) {
      TakeFullScreen(kFormat);
      q->pauseOpenAdsTemporarily();
      networkB.Show(AdFormatB::Rewarded, q->NetworkBRewardedVideoUnitID);
      StartShow(false, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback));
      return true;
    }
  }
  TraceAdDecision(network, "rewarded", "refused", unit, "not loaded");
  if (rewardedFailedCallback) rewardedFailedCallback();
  Tm::Instance().logNetworkBData(Tm::AdStatus::AdFailedToShow, Tm::AdFormats::RewardedVideo, q->Placeholder_RV);
  // Prepares a video for a later request; this one is not tried again.
  loadRewardedVideoAds();
  return false;
}

RVManager::RVManager()
    : shows_(
          kMaxOpenShows, RewardedShows::Bound::OpenShows, [](RewardedShows::Callback result, bool) { result(); },
          [this](const RewardedShows::Show& show) { Settled(show); }) {}

// The returned ID ties network A's later events to this entry; the network B path does not need
// it.
std::uint64_t RVManager::StartShow(bool networkA, std::function<void()> callback, std::function<void()> failed) {
  // A new show starts with its reward not earned, whatever the last one left behind.
  const std::uint64_t id = shows_.Start(networkA, std::move(callback), std::move(failed));
  SyncLatestFields();
  return id;
}

// Runs when shows_ settles an entry. The ID check keeps an older show that settles late from
// destroying the video of a newer one.
void RVManager::Settled(const RewardedShows::Show& show) {
  SyncLatestFields();
  // A paid video of network A is let go once its reward can no longer come.
  if (show.paid && show.networkA && show.id == networkAShowId_ && showingAd_) {
    showingAd_->Destroy();
    showingAd_.reset();
  }
}

// Copies the newest show's state into two fields; with no show they become false and empty. They
// go stale when shows_ changes, so starting, earning and settling a show each end with this call.
void RVManager::SyncLatestFields() {
  const RewardedShows::Show* latest = shows_.Latest();
  rewardedVideoAdisCompleted = latest && latest->earned;
  rewardedVideoAdCallbackAction = latest ? latest->completed : nullptr;
}

void RVManager::OnFrame() {
  // An unearned closed show fails once no late reward can be expected any more.
  shows_.Expire(RT().Time().realTime, kLateRewardSeconds);
  // Network A's close is completed here, not in its event: NetworkAClosed just notes the ID and
  // raises this flag, so a reward delivered between the two still counts as earned in time.
  if (!rewardedVideoAdClosed) return;
  rewardedVideoAdClosed = false;
  const RewardedShows::Show* show = shows_.Find(closedShowId_);
  // A show that has already settled must not be closed a second time.
  if (show && show->settled) show = nullptr;
  if (!show || !show->earned || !show->completed) PackageLog("Rewarded Video Ad is not completed or callback is Null.");
  // An earned show is paid (or, without a callback, spent) here; an unearned one waits for a late reward.
  if (show) shows_.Close(closedShowId_, RT().Time().realTime);
}

void RVManager::loadRewardedVideoAds() {
  Quantora* q = controller_.Get();
  if (!q) return;
  const PlaceholderReader& reader = PlaceholderReader::Instance();
  if (reader.areRewardedNetworkA) {
    Tm::Instance().logNetworkAData(Tm::AdStatus::AdRequest, Tm::AdFormats::RewardedVideo, q->Placeholder_RV);
    loadNetworkARewardedAds();
  }
  if (reader.areRewardedNetworkB) {
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdRequest, Tm::AdFormats::RewardedVideo, q->Placeholder_RV);
    ServiceHub::Of(RT()).NetworkB().Load(AdFormatB::Rewarded, q->NetworkBRewardedVideoUnitID);
  }
}

void RVManager::loadNetworkARewardedAds() {
  Quantora* q = controller_.Get();
  if (!q) return;
  // A loaded video that has not been shown is kept, and a load under way is not started again: every load path
  // (closes, failed shows of either network, availability queries, network B's retries) comes through here.
  if (networkALoading_ || (rewardedVideoAd && rewardedVideoAd->CanShowAd())) return;
  if (rewardedVideoAd) rewardedVideoAd->Destroy();
  rewardedVideoAd.reset();
  // Set before the request because the callback clears it. Set afterwards, it would stay true and
  // block later network A loads if the callback ran inside the call.
  networkALoading_ = true;
  LoadNetworkAAd(ServiceHub::Of(RT()).NetworkA(), main_, AdFormatA::Rewarded, q->NetworkARVideoID,
                 [](RVManager& m, const std::shared_ptr<engine::services::FullScreenAdA>& ad,
                    const std::optional<engine::services::AdErrorA>& error) {
                   m.networkALoading_ = false;
                   PackageLog("Loading RewardedVideoAd");
                   // A failed load leaves the slot empty and schedules no retry here; the next
                   // attempt comes with another loadRewardedVideoAds call.
                   if (error || !ad) {
                     if (ad) ad->Destroy();
                     PackageLog(error ? error->message : std::string("no ad"));
                     return;
                   }
                   if (m.rewardedVideoAd) m.rewardedVideoAd->Destroy();
                   m.rewardedVideoAd = ad;
                   m.AttachNetworkAHandlers(ad);
                 });
}

void RVManager::AttachNetworkAHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad) {
  NetworkAEvents<RVManager> events;
  events.openedLine = "NetworkA RewardedAd opened.";
  events.impressionLine = "NetworkA RewardedAd recorded an impression.";
  events.clicked = &RVManager::NetworkAClicked;
  events.closed = &RVManager::NetworkAClosed;
  events.failedToShow = &RVManager::NetworkAFailedToShow;
  events.paidFormat = Tm::AdFormats::RewardedVideo;
  events.paidLine = "NetworkA Ad Paid.";
  AttachNetworkA(main_, ad, events);
}

void RVManager::NetworkAClicked() {
  if (Quantora* q = controller_.Get())
    Tm::Instance().logNetworkAData(Tm::AdStatus::AdClick, Tm::AdFormats::RewardedVideo, q->Placeholder_RV);
}

void RVManager::NetworkAFailedToShow(const engine::services::FullScreenAdA* ad,
                                     const engine::services::AdErrorA& error) {
  PackageLog(error.message);
  ReleaseFullScreen(kFormat);
  // Nothing is on screen: the app-open pause ends, the show can earn nothing, and a new video is loaded.
  if (Quantora* q = controller_.Get()) q->enableOpenAdsWhichWereTemporarilyPaused();
  // The pointer serves as an identity check: an event from an ad that is no longer the showing one
  // must not fail the current show.
  if (showingAd_.get() == ad) {
    const std::uint64_t id = networkAShowId_;
    showingAd_->Destroy();
    showingAd_.reset();
    if (const RewardedShows::Show* show = shows_.Find(id); show && !show->earned) shows_.Fail(id);
  }
  loadRewardedVideoAds();
}

void RVManager::NetworkAClosed(const engine::services::FullScreenAdA* ad) {
  Quantora* q = controller_.Get();
  if (!q) return;
  PackageLog("NetworkA RewardedAd closed.");
  ReleaseFullScreen(kFormat);
  // The ad itself is kept after closing, since its reward may still come; Settled() destroys it
  // once the show is paid.
  if (showingAd_.get() == ad) closedShowId_ = networkAShowId_;
  q->lastAdShownTime = ServiceHub::Of(RT()).UtcClock().UtcNow();
  loadRewardedVideoAds();
  q->AdShowingAtTheMoment = false;
  rewardedVideoAdClosed = true;
  // The app-open pause lifts after 15 seconds of game time, not at once, so coming back from the
  // video does not bring up another ad.
  q->enableOpenAdsWhichWereTemporarilyPaused();
}

// A query with a side effect: when no video is ready it starts a load, so a later call may return
// true. It reads the record of the given placement, whereas showRewardedVideoAds uses
// Placeholder_RV.
bool RVManager::isRewardedVideoAdAvailable(Placeholders placeholer) {
  Quantora* q = controller_.Get();
  if (!q) return false;
  const Placeholder* record = PlaceholderReader::Instance().getPlceHolderObj(placeholer, AdFormat::RV);
  if (!record || !record->RV) {
    q->log("RV Json Object is Null. Check JSON");
    return false;
  }
  if (!record->RV->Enabled) {
    q->log("RV are Disabled from Json for Placeholder: " + std::string(PlaceholderName(placeholer)));
    return false;
  }
  if (record->RV->Network == kNetworkA) {
    if (rewardedVideoAd && rewardedVideoAd->CanShowAd()) return true;
    loadRewardedVideoAds();
    q->log("NetworkA RewardedAd is Null");
    return false;
  }
  if (ServiceHub::Of(RT()).NetworkB().IsReady(AdFormatB::Rewarded, q->NetworkBRewardedVideoUnitID)) return true;
  loadRewardedVideoAds();
  return false;
}

void RVManager::NetworkBOnRewardedAdLoadedEvent(const std::string&, const engine::services::AdInfoB&) {
  PackageLog("NetworkB RewardedAd loaded.");
}

void RVManager::NetworkBOnRewardedAdLoadFailedEvent(const std::string&, const engine::services::ErrorInfoB& error) {
  PackageLog(error.message);
  ++retryAttempt;
  // The wait doubles with each failure up to a cap: 2 seconds with retryAttempt at 1, 8 at 3, and
  // 64 from 6 onwards.
  retryDelay = std::pow(2.0, std::min(6, retryAttempt));
  CallLater("loadRewardedVideoAds", retryDelay);
}

// Without an ID to go by, the failure is charged to the latest open network B show that is neither
// earned nor closed.
void RVManager::NetworkBOnRewardedAdDisplayFailedEvent(const std::string&, const engine::services::ErrorInfoB& error,
                                                       const engine::services::AdInfoB&) {
  ReleaseFullScreen(kFormat);
  if (Quantora* q = controller_.Get()) q->enableOpenAdsWhichWereTemporarilyPaused();
  PackageLog(error.message);
  // The show that failed can earn nothing.
  if (const RewardedShows::Show* show =
          shows_.LatestOpen([](const RewardedShows::Show& s) { return !s.networkA && !s.earned && !s.closed; }))
    shows_.Fail(show->id);
}

void RVManager::NetworkBOnRewardedAdHiddenEvent(const std::string&, const engine::services::AdInfoB&) {
  Quantora* q = controller_.Get();
  if (!q) return;
  PackageLog("NetworkB RewardedAd hidden.");
  ReleaseFullScreen(kFormat);
  q->lastAdShownTime = ServiceHub::Of(RT()).UtcClock().UtcNow();
  loadRewardedVideoAds();
  q->AdShowingAtTheMoment = false;
  // An earned show matches too, as closing is what pays it. For an unearned one, the time passed
  // to Close() starts the wait for a late reward.
  if (const RewardedShows::Show* show =
          shows_.LatestOpen([](const RewardedShows::Show& s) { return !s.networkA && !s.closed; }))
    shows_.Close(show->id, RT().Time().realTime);
  q->enableOpenAdsWhichWereTemporarilyPaused();
}

void RVManager::NetworkBOnRewardedAdReceivedRewardEvent(const std::string&, const engine::services::RewardB&,
                                                        const engine::services::AdInfoB&) {
  // Closed shows are accepted here, unlike in the hidden event, so a reward arriving after the
  // close still counts. Earned ones are passed over, so a repeated event does not earn the same
  // show twice.
  if (const RewardedShows::Show* show =
          shows_.LatestOpen([](const RewardedShows::Show& s) { return !s.networkA && !s.earned; })) {
    shows_.Earn(show->id);
    SyncLatestFields();
  }
}

void RVManager::NetworkBOnRewardedAdClickedEvent(const std::string&, const engine::services::AdInfoB& info) {
  if (Quantora* q = controller_.Get())
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdClick, Tm::AdFormats::RewardedVideo, q->Placeholder_RV, info);
}

}  // namespace quantora
