#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mediation/ads_config.h"
#include "mediation/fullscreen_support.h"
#include "mediation/rewarded_shows.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/services/ad_network_a.h"
#include "platform/ui/label.h"

namespace quantora {

// The rewarded-interstitial offer: counts down from 5 in real seconds once shown, then shows the ad (or, with ads
// switched off, grants the reward at once), unless the user declines first. An offer ends with the screen that
// made it: a scene load while it counts down closes it with no ad, no reward and no decline.
class RewardedInterPanel final : public engine::ComponentOf<RewardedInterPanel> {
 public:
  static constexpr const char* kTypeName = "RewardedInterPanel";
  static void DescribeOperations(engine::Operations<RewardedInterPanel>& ops);

  engine::Ref<engine::ui::Label> msg;        // the seconds left
  engine::Ref<engine::ui::Label> RewardMsg;  // the offer's text
  int i = 5;                                 // seconds left
  std::function<void()> Reward;
  bool NothankAd = true;                   // declining shows an interstitial
  bool For_Big_banner = false;             // the medium rectangle follows the panel
  std::function<void()> NoThanksCallBack;  // run when the user declines, after the interstitial (if any)

  // The decline button's handler.
  void Nothanks();

  void VisitRefs(engine::RefVisitor& visitor) override;

 protected:
  void OnCreated() override;
  void OnActivated() override;

 private:
  engine::Routine StartTimer();
  void EndWithItsScreen(const std::string& scene);
  void ShowMediumRectangleAfter();
};

// Network A's rewarded interstitial: keeps one loaded, shows it, and hands each result to the caller on the main
// thread one frame after the network reported it. Inactive until the controller activates its object.
//
// Each show ends in exactly one result: its completion callback once the reward is earned and the ad has closed (in
// either order), else its failure callback (failed to open, or closed with no reward reported within
// kLateRewardSeconds). The ad on screen is held apart from the loaded one, so no load, reload or destroy of the
// loaded ad touches it.
class NetworkARVInter final : public engine::ComponentOf<NetworkARVInter>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "NetworkARVInter";
  static void DescribeOperations(engine::Operations<NetworkARVInter>& ops);

  static NetworkARVInter* Instance() { return FindManagerInstance<NetworkARVInter>(); }

  NetworkARVInter();

  // How long (real seconds) a show closed without a reward waits for a reward reported after its close.
  static constexpr double kLateRewardSeconds = 0.5;

  std::shared_ptr<engine::services::FullScreenAdA> _rewardedInterstitialAd;
  int retryAttempt = 0;   // never reset
  double retryDelay = 0;  // seconds
  bool CurrentlyTheAdIsBeingLoaded = false;
  bool adCompleted = false, adFailed = false;  // results for the next frame
  bool invokeLoadCall = false;                 // schedule a reload next frame
  bool adRewarded = false;                     // the ad on screen has earned its reward
  std::function<void()> rvCompletedCallBack, rvFailedCallBack;

  void loadNetworkARVInter();
  // True when an ad was shown.
  bool showNetworkARVInter(Placeholders placeHolderName, std::function<void()> rewardedAdCompleted,
                           std::function<void()> rewardedFailedCallback);
  bool isRewardedIntertitialAvailable() const;
  void invokeLoadAd();
  void RegisterEventHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad);
  void UnRegisterEventHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad);

 protected:
  void OnCreated() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  void Rewarded(std::uint64_t id);
  void Closed(const engine::services::FullScreenAdA* ad);
  void FailedToOpen(const engine::services::FullScreenAdA* ad, const engine::services::AdErrorA& error);

  MainThreadCalls<NetworkARVInter> main_;
  RewardedShows shows_;  // the latest few
  std::vector<std::function<void()>> completedResults_, failedResults_;
  const engine::services::FullScreenAdA* showingAd_ = nullptr;
  std::uint64_t showingId_ = 0;
  // The ad of the latest show, kept (so that a reward it reports after its close still comes) until the next show.
  std::shared_ptr<engine::services::FullScreenAdA> shownAd_;
};

}  // namespace quantora
