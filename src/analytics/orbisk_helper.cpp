/*
 * Starts the second analytics client at most once per runtime and feeds it level, power-up and
 * paid-ad events. The one live helper sits in a per-runtime slot: creation claims it, Instance()
 * reads it and destruction releases it. The first frame starts the client and begins the remote
 * fetch, which retries through a timed routine until the client is initialized and then passes the
 * outcome to the game's callback. A LevelStart must come before the level's other statuses,
 * because it sets the time and zeroes the ad counters that they report.
 */
#include "analytics/orbisk_helper.h"

#include <sstream>

#include "analytics/package_host.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::ServiceHub;

constexpr double kRetrySeconds = 3;

struct HelperSlot {
  engine::Ref<OrbiskHelper> helper;
  bool clientStarted = false;  // the client is started once per runtime, however many helpers come and go
};

void Log(const std::string& msg) { TelemetraManager::Instance().log(msg); }

bool OrbiskEnabled() {
  const PackageHost* q = PackageHost::Current();
  return q && q->HostOrbiskEnabled();
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 90.0 gives "90"
// and 1234.567 gives "1234.57".
std::string Seconds(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

}  // namespace

OrbiskHelper* OrbiskHelper::Instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  OrbiskHelper* helper = rt->Statics<HelperSlot>().helper.Get();
  // A helper already marked destroyed counts as absent, even where the reference still resolves to
  // it.
  return helper && !helper->IsDestroyed() ? helper : nullptr;
}

void OrbiskHelper::OnCreated() {
  HelperSlot& slot = RT().Statics<HelperSlot>();
  // The first live helper wins. A later copy takes its whole object down with it, so other
  // components on that object go too.
  if (OrbiskHelper* first = slot.helper.Get(); first && first != this && !first->IsDestroyed()) {
    RT().Destroy(Object());
    return;
  }
  slot.helper = this;
  engine::SceneObject* root = &Object();
  while (root->Parent()) root = root->Parent();
  // The mark goes on the topmost ancestor rather than on this object, so it concerns the whole
  // tree the helper sits in.
  if (!root->IsPersistent()) RT().MarkPersistent(*root);
}

void OrbiskHelper::OnDestroyed() {
  HelperSlot& slot = RT().Statics<HelperSlot>();
  // A rejected copy never owned the slot; without this check its end would clear the entry of the
  // helper that stays.
  if (slot.helper.Get() == this) slot.helper = nullptr;
}

void OrbiskHelper::OnFirstFrame() {
  if (!OrbiskEnabled()) {
    Log("Orbisk is switched off in Quantora's settings. Enable it there before using it.");
    return;
  }
  HelperSlot& slot = RT().Statics<HelperSlot>();
  // The flag belongs to the runtime, not to the helper: one created after an earlier helper was
  // destroyed returns here, and so neither starts the client again nor fetches by itself.
  if (slot.clientStarted) return;
  slot.clientStarted = true;
  ServiceHub::Of(RT()).SecondAnalytics().Start();
  fetchOrbiskRemoteConfig();
}

void OrbiskHelper::setRemoteConfigOnSuccess(std::function<void()> SuccessMethod) {
  if (!OrbiskEnabled()) {
    Log("Orbisk is switched off in Quantora's settings. Enable it there before using it.");
    return;
  }
  // Only stored, not run: a callback set after the values have arrived waits for the next
  // successful fetch. A new one replaces the old.
  customRemoteValuesMethod = std::move(SuccessMethod);
}

bool OrbiskHelper::isOrbiskInitialized() const { return ServiceHub::Of(RT()).SecondAnalytics().IsInitialized(); }

void OrbiskHelper::fetchOrbiskRemoteConfig() {
  ServiceHub& hub = ServiceHub::Of(RT());
  if (hub.SecondAnalytics().IsInitialized()) {
    // The answer may come late and on another thread, so the callback holds a reference that can
    // turn out empty, and its own share of the queue, instead of `this`. The thread id is taken
    // here, which makes the calling thread count as the main one.
    const engine::Ref<OrbiskHelper> self(this);
    const std::shared_ptr<engine::HandOverQueue> queue = RT().HandOver();
    const std::thread::id mainId = std::this_thread::get_id();
    hub.SecondAnalytics().RefreshRemoteValues([self, queue, mainId](bool refreshed) {
      auto arrived = [self, refreshed] {
        OrbiskHelper* helper = self.Get();
        if (!helper) return;
        if (!refreshed) {
          Log("Orbisk remote values could not be refreshed.");
          return;
        }
        if (helper->customRemoteValuesMethod)
          helper->customRemoteValuesMethod();
        else
          Log("Orbisk remote values arrived but no callback is set.");
      };
      // An answer on the calling thread is handled at once, possibly before RefreshRemoteValues
      // returns; from another thread it is queued, so the game's callback does not run there.
      if (std::this_thread::get_id() == mainId)
        arrived();
      else
        queue->Post(arrived);
    });
    // Once a request is made there is no retry: a failed refresh is only logged. The retry below
    // covers a client that is not yet initialized.
    return;
  }
  Log("Remote Failed. Trying Again.");
  // With no network at this moment the chain of retries ends, until something calls this method
  // again.
  if (hub.NetworkReach().Reachable()) StartRoutine(retryConfig());
}

engine::Routine OrbiskHelper::retryConfig() {
  // Each attempt that finds the client unready starts a new routine, and this one ends. A client
  // that becomes ready 7 s after the first attempt is seen at 9 s, after tries at 0, 3 and 6 s.
  co_await engine::WaitSeconds{kRetrySeconds};
  fetchOrbiskRemoteConfig();
}

void OrbiskHelper::LogProgression(TelemetraManager::LevelStatus status, const std::string& levelType, int levelNumber,
                                  const std::string& failReason) {
  engine::services::SecondAnalyticsService& second = ServiceHub::Of(RT()).SecondAnalytics();
  if (!second.IsInitialized()) {
    Log("Orbisk is not initialized. Cannot log the progression event.");
    return;
  }
  // Kept for each status, not just for a start, because LogPowerUp attaches the last level number
  // and type to its own event.
  currentLevelNumber = levelNumber;
  currentLevelType = levelType;
  currentLevelStatus = TelemetraManager::Name(status);
  const engine::services::UtcTime now = ServiceHub::Of(RT()).UtcClock().UtcNow();
  const std::string level = std::to_string(levelNumber);
  using Status = TelemetraManager::LevelStatus;
  using engine::services::ProgressionStatus;
  if (status == Status::LevelStart) {
    // Opens the measured span: a start at 10:00:00, two interstitials and a completion at 10:01:30
    // report TimeTaken 90 and InterWatched 2.
    LevelStartTime = now;
    totalInterestitialAds = 0;
    totalRewardedVideoAds = 0;
    second.LogCustomEvent(currentLevelStatus, {{"LevelNo", level}, {"LevelType", levelType}});
    second.LogProgression(ProgressionStatus::Started, levelType, level);
    return;
  }
  engine::services::TextParameters parameters = {
      {"LevelNo", level},
      {"LevelType", levelType},
      {"TimeTaken", Seconds(engine::services::SecondsBetween(LevelStartTime, now))},
      {"InterWatched", std::to_string(totalInterestitialAds)},
      {"RVWatched", std::to_string(totalRewardedVideoAds)}};
  if (status == Status::LevelFailed) parameters.emplace_back("FailReason", failReason);
  second.LogCustomEvent(currentLevelStatus, parameters);
  // Only failure and completion close the progression; another status sends just the custom event.
  if (status == Status::LevelFailed) second.LogProgression(ProgressionStatus::Failed, levelType, level);
  if (status == Status::LevelComplete) second.LogProgression(ProgressionStatus::Completed, levelType, level);
}

void OrbiskHelper::LogPowerUp(const std::string& standardName, const std::string& gameName) {
  engine::services::SecondAnalyticsService& second = ServiceHub::Of(RT()).SecondAnalytics();
  if (!second.IsInitialized()) {
    Log("Orbisk is not initialized. Cannot log the power-up event.");
    return;
  }
  second.LogCustomEvent("PowerUpUsed", {{"StandardPowerUpName", standardName},
                                        {"LevelNo", std::to_string(currentLevelNumber)},
                                        {"LevelType", currentLevelType},
                                        {"GamePowerUpName", gameName}});
}

void OrbiskHelper::CountPaidAd(TelemetraManager::AdFormats format) {
  using F = TelemetraManager::AdFormats;
  using engine::services::SecondAdKind;
  if (format == F::Interestitial) ++totalInterestitialAds;
  // A rewarded interstitial raises the rewarded counter but matches no TrackAd line below, so it
  // shows up only in the level events.
  if (format == F::RewardedVideo || format == F::RewardedInterestitial) ++totalRewardedVideoAds;
  engine::services::SecondAnalyticsService& second = ServiceHub::Of(RT()).SecondAnalytics();
  if (format == F::Banner) second.TrackAd(SecondAdKind::Banner);
  if (format == F::RewardedVideo) second.TrackAd(SecondAdKind::Reward);
  if (format == F::Interestitial) second.TrackAd(SecondAdKind::Interstitial);
}

}  // namespace quantora
