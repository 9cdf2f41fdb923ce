#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "mediation/ads_config.h"
#include "mediation/fullscreen_support.h"
#include "mediation/rewarded_shows.h"
#include "platform/component.h"
#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"

namespace quantora {

// Rewarded videos: shows the placement's video through the network its record names and pays the caller's
// completion callback once the video has been watched to the end and has closed, in whichever order the network
// reports the two. One per runtime, on a persistent object of the splash scene (Instance).
//
// Each show keeps its own state (its callbacks, whether its reward was earned, whether it has closed), so a reward
// earned by one show never pays another, and a reward reported after its close (within kLateRewardSeconds) still
// pays that show's callback, once. Each show ends in exactly one result: the completion callback, or the failure
// callback (when given) once it failed to show or closed with no reward reported in time.
class RVManager final : public engine::ComponentOf<RVManager>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "RVManager";
  static void DescribeOperations(engine::Operations<RVManager>& ops);

  static RVManager* Instance() { return FindManagerInstance<RVManager>(); }

  // How long (real seconds) a video closed without a reward waits for a reward reported after its close.
  static constexpr double kLateRewardSeconds = 0.5;

  std::function<void()> rewardedVideoAdCallbackAction;               // the latest show's completion callback
  bool rewardedVideoAdisCompleted = false;                           // the latest show's reward has been earned
  bool rewardedVideoAdClosed = false;                                // hand-over flag: network A's video closed
  int retryAttempt = 0;                                              // failed network B loads, never reset
  double retryDelay = 0;                                             // seconds
  std::shared_ptr<engine::services::FullScreenAdA> rewardedVideoAd;  // network A's loaded video

  // True when a video has been shown for the controller's Placeholder_RV.
  bool showRewardedVideoAds(std::function<void()> rewardedAdCompleted, std::function<void()> rewardedFailedCallback);
  bool isRewardedVideoAdAvailable(Placeholders placeholer);
  void loadRewardedVideoAds();
  void loadNetworkARewardedAds();

  // Network B's rewarded events.
  void NetworkBOnRewardedAdLoadedEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void NetworkBOnRewardedAdLoadFailedEvent(const std::string& unit, const engine::services::ErrorInfoB& error);
  void NetworkBOnRewardedAdDisplayFailedEvent(const std::string& unit, const engine::services::ErrorInfoB& error,
                                              const engine::services::AdInfoB& info);
  void NetworkBOnRewardedAdHiddenEvent(const std::string& unit, const engine::services::AdInfoB& info);
  void NetworkBOnRewardedAdReceivedRewardEvent(const std::string& unit, const engine::services::RewardB& reward,
                                               const engine::services::AdInfoB& info);
  void NetworkBOnRewardedAdClickedEvent(const std::string& unit, const engine::services::AdInfoB& info);

  // Shows whose outcome is still open (on screen, or closed with the reward not yet reported).
  std::size_t PendingShows() const { return shows_.Open(); }

  RVManager();

 protected:
  void OnCreated() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  std::uint64_t StartShow(bool networkA, std::function<void()> callback, std::function<void()> failed);
  void Settled(const RewardedShows::Show& show);
  void SyncLatestFields();
  void AttachNetworkAHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad);
  void NetworkAClicked();
  void NetworkAClosed(const engine::services::FullScreenAdA* ad);
  void NetworkAFailedToShow(const engine::services::FullScreenAdA* ad, const engine::services::AdErrorA& error);

  MainThreadCalls<RVManager> main_;
  int subscription_ = 0;
  RewardedShows shows_;
  ControllerRef controller_;
  std::uint64_t networkAShowId_ = 0;  // the show of the network A video on screen
  std::uint64_t closedShowId_ = 0;    // the show whose network A close the next frame handles
  bool networkALoading_ = false;
  // The network A video being shown: destroyed once its show is settled or another begins, so that a reward it
  // reports after its close still arrives.
  std::shared_ptr<engine::services::FullScreenAdA> showingAd_;
};

}  // namespace quantora
