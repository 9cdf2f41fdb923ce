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
constexpr const char* kFormat = "rewarded";

}  // namespace

void RVManager::DescribeOperations(engine::Operations<RVManager>& ops) {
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
  if (rewardedVideoAd) rewardedVideoAd->Destroy();
  if (showingAd_) showingAd_->Destroy();
  rewardedVideoAd.reset();
  showingAd_.reset();
}

bool RVManager::showRewardedVideoAds(std::function<void()> rewardedAdCompleted,
                                     std::function<void()> rewardedFailedCallback) {
  Quantora* q = Quantora::Instance();
  if (!q) return false;
  const std::string placement = PlaceholderName(q->Placeholder_RV);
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
      const std::uint64_t id = StartShow(true, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback));
      if (showingAd_) showingAd_->Destroy();
      showingAd_ = std::move(rewardedVideoAd);
      rewardedVideoAd.reset();
      networkAShowId_ = id;
      const MainThreadCalls<RVManager> main = main_;
      showingAd_->Show([main, id](const engine::services::RewardA&) {
        main.Run([id](RVManager& m) {
          if (Show* show = m.FindShow(id)) m.RewardEarned(*show);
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
  loadRewardedVideoAds();
  return false;
}

std::uint64_t RVManager::StartShow(bool networkA, std::function<void()> callback, std::function<void()> failed) {
  // A new show starts with its reward not earned, whatever the last one left behind.
  Show show;
  show.id = nextShowId_++;
  show.networkA = networkA;
  show.callback = std::move(callback);
  show.failed = std::move(failed);
  shows_.push_back(std::move(show));
  while (shows_.size() > kMaxOpenShows) FailShow(shows_.front().id);
  SyncLatestFields();
  return shows_.back().id;
}

void RVManager::FailShow(std::uint64_t id) {
  auto it = std::find_if(shows_.begin(), shows_.end(), [id](const Show& s) { return s.id == id; });
  if (it == shows_.end()) return;
  std::function<void()> failed = std::move(it->failed);
  shows_.erase(it);
  SyncLatestFields();
  if (failed) failed();
}

RVManager::Show* RVManager::FindShow(std::uint64_t id) {
  for (Show& s : shows_)
    if (s.id == id) return &s;
  return nullptr;
}

RVManager::Show* RVManager::LatestUnearnedNetworkBShow() {
  for (auto it = shows_.rbegin(); it != shows_.rend(); ++it)
    if (!it->networkA && !it->earned) return &*it;
  return nullptr;
}

void RVManager::SyncLatestFields() {
  if (shows_.empty()) {
    rewardedVideoAdisCompleted = false;
    rewardedVideoAdCallbackAction = nullptr;
    return;
  }
  rewardedVideoAdisCompleted = shows_.back().earned;
  rewardedVideoAdCallbackAction = shows_.back().callback;
}

void RVManager::RewardEarned(Show& show) {
  if (show.earned) return;
  show.earned = true;
  SyncLatestFields();
  // A reward reported after its close pays now.
  if (show.closed) Settle(show.id);
}

void RVManager::ShowClosed(Show& show) {
  show.closed = true;
  show.closedAt = RT().Time().realTime;
  if (show.earned) Settle(show.id);
}

void RVManager::Settle(std::uint64_t id) {
  auto it = std::find_if(shows_.begin(), shows_.end(), [id](const Show& s) { return s.id == id; });
  if (it == shows_.end()) return;
  std::function<void()> callback = std::move(it->callback);
  const bool networkA = it->networkA;
  shows_.erase(it);
  SyncLatestFields();
  if (networkA && id == networkAShowId_ && showingAd_) {
    showingAd_->Destroy();
    showingAd_.reset();
  }
  if (callback) callback();
}

void RVManager::OnFrame() {
  // An unearned closed show fails once no late reward can be expected any more.
  const double now = RT().Time().realTime;
  std::vector<std::uint64_t> expired;
  for (const Show& s : shows_)
    if (s.closed && !s.earned && now - s.closedAt >= kLateRewardSeconds) expired.push_back(s.id);
  for (std::uint64_t id : expired) FailShow(id);
  if (!rewardedVideoAdClosed) return;
  rewardedVideoAdClosed = false;
  Show* show = FindShow(closedShowId_);
  if (!show || !show->earned || !show->callback) PackageLog("Rewarded Video Ad is not completed or callback is Null.");
  // An earned show is paid (or, without a callback, spent) here; an unearned one waits for a late reward.
  if (show) ShowClosed(*show);
}

void RVManager::loadRewardedVideoAds() {
  Quantora* q = Quantora::Instance();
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
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // A loaded video that has not been shown is kept, and a load under way is not started again: every load path
  // (closes, failed shows of either network, availability queries, network B's retries) comes through here.
  if (networkALoading_ || (rewardedVideoAd && rewardedVideoAd->CanShowAd())) return;
  if (rewardedVideoAd) rewardedVideoAd->Destroy();
  rewardedVideoAd.reset();
  networkALoading_ = true;
  LoadNetworkAAd(ServiceHub::Of(RT()).NetworkA(), main_, AdFormatA::Rewarded, q->NetworkARVideoID,
                 [](RVManager& m, const std::shared_ptr<engine::services::FullScreenAdA>& ad,
                    const std::optional<engine::services::AdErrorA>& error) {
                   m.networkALoading_ = false;
                   PackageLog("Loading RewardedVideoAd");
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
  if (Quantora* q = Quantora::Instance())
    Tm::Instance().logNetworkAData(Tm::AdStatus::AdClick, Tm::AdFormats::RewardedVideo, q->Placeholder_RV);
}

void RVManager::NetworkAFailedToShow(const engine::services::FullScreenAdA* ad,
                                     const engine::services::AdErrorA& error) {
  PackageLog(error.message);
  ReleaseFullScreen(kFormat);
  // Nothing is on screen: the app-open pause ends, the show can earn nothing, and a new video is loaded.
  if (Quantora* q = Quantora::Instance()) q->enableOpenAdsWhichWereTemporarilyPaused();
  if (showingAd_.get() == ad) {
    const std::uint64_t id = networkAShowId_;
    showingAd_->Destroy();
    showingAd_.reset();
    if (Show* show = FindShow(id); show && !show->earned) FailShow(id);
  }
  loadRewardedVideoAds();
}

void RVManager::NetworkAClosed(const engine::services::FullScreenAdA* ad) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  PackageLog("NetworkA RewardedAd closed.");
  ReleaseFullScreen(kFormat);
  if (showingAd_.get() == ad) closedShowId_ = networkAShowId_;
  q->lastAdShownTime = ServiceHub::Of(RT()).UtcClock().UtcNow();
  loadRewardedVideoAds();
  q->AdShowingAtTheMoment = false;
  rewardedVideoAdClosed = true;
  q->enableOpenAdsWhichWereTemporarilyPaused();
}

bool RVManager::isRewardedVideoAdAvailable(Placeholders placeholer) {
  Quantora* q = Quantora::Instance();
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
  retryDelay = std::pow(2.0, std::min(6, retryAttempt));
  CallLater("loadRewardedVideoAds", retryDelay);
}

void RVManager::NetworkBOnRewardedAdDisplayFailedEvent(const std::string&, const engine::services::ErrorInfoB& error,
                                                       const engine::services::AdInfoB&) {
  ReleaseFullScreen(kFormat);
  if (Quantora* q = Quantora::Instance()) q->enableOpenAdsWhichWereTemporarilyPaused();
  PackageLog(error.message);
  // The show that failed can earn nothing.
  for (auto it = shows_.rbegin(); it != shows_.rend(); ++it) {
    if (!it->networkA && !it->earned && !it->closed) {
      FailShow(it->id);
      break;
    }
  }
}

void RVManager::NetworkBOnRewardedAdHiddenEvent(const std::string&, const engine::services::AdInfoB&) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  PackageLog("NetworkB RewardedAd hidden.");
  ReleaseFullScreen(kFormat);
  q->lastAdShownTime = ServiceHub::Of(RT()).UtcClock().UtcNow();
  loadRewardedVideoAds();
  q->AdShowingAtTheMoment = false;
  for (auto it = shows_.rbegin(); it != shows_.rend(); ++it) {
    if (!it->networkA && !it->closed) {
      ShowClosed(*it);
      break;
    }
  }
  q->enableOpenAdsWhichWereTemporarilyPaused();
}

void RVManager::NetworkBOnRewardedAdReceivedRewardEvent(const std::string&, const engine::services::RewardB&,
                                                        const engine::services::AdInfoB&) {
  if (Show* show = LatestUnearnedNetworkBShow()) RewardEarned(*show);
}

void RVManager::NetworkBOnRewardedAdClickedEvent(const std::string&, const engine::services::AdInfoB& info) {
  if (Quantora* q = Quantora::Instance())
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdClick, Tm::AdFormats::RewardedVideo, q->Placeholder_RV, info);
}

}  // namespace quantora
