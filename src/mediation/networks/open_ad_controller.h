#pragma once

#include <string>

#include "mediation/networks/format_support.h"
#include "platform/component.h"
#include "platform/routine.h"

namespace quantora {

struct AdType;

// What both app-open controllers share: the start-up decision and the splash wait, the load, freshness and show of
// an app-open ad, the banners hidden while it is on screen, and the first loads of every full-screen format once
// each ad network has initialised. NetworkAOpenAds and NetworkBOpenAds supply what differs per network.
//
// Network callbacks only set the flags below (or are handed over to the main thread); the every-frame step acts on
// them in a fixed order.
class OpenAdController : public engine::Component, public engine::FrameCalls {
 public:
  static constexpr double kFreshHours = 4;          // a loaded ad is shown only this long after its load
  static constexpr double kResumeGapSeconds = 30;   // a resume ad needs this long since the last full-screen ad
  static constexpr double kShowDelaySeconds = 0.2;  // real time, from the show request to the show
  static constexpr double kMenuDelaySeconds = 5;    // game time, start-up without a launch ad
  static constexpr double kReloadDelaySeconds = 1;  // game time, after an ad closed

  bool isShowingOpenAd = false;
  // This controller's ad holds the package's full-screen slot, from its show to its close or failure (or to being
  // let go while up, which never reports a close).
  bool holdsScreen = false;
  void TakeScreen();
  void ReleaseScreen();
  bool OpenAdDismissed = false;  // the backdrop is hidden next frame
  engine::services::UtcTime loadTime{};
  bool openAdIsShownOnceOnStart = false;  // the launch ad has been dealt with: later loads do not show themselves
  engine::RoutineHandle AdWaitRoutine;
  bool CallFromTelemetra_StartOpenAdFuntionality = false;
  bool NetworkBSDKInitted = false, NetworkASDKInnit = false;
  bool shouldSetMainMenu = false;
  bool flg_LoadOpenAd = false;
  bool flg_showOpenAd = false;
  bool flg_temp = false;  // the ad about to close was loaded on this session's start-up path
  bool flg_stopSceneWaitRoutines = false;

  virtual void LoadOpenAds() = 0;
  // Shows a fresh ad (hiding banners meanwhile) after a short real-time delay, or starts a load when there is none.
  void showOpenAds();
  void showOpenAdInternal();
  engine::Routine showOpenAdInternalRoutine(double delay);
  // An ad is held and was loaded less than four hours ago.
  virtual bool IsOpenAdAvailable() = 0;
  // More than 30 s since the last full-screen ad, no temporary pause, and a late enough session.
  bool shouldShowOpenAdOnAppStateChanged();
  void checkForOpenAdsOnStateChanged(bool focus);
  // Start-up with a launch ad: initialise this controller's network first, then the other one where needed.
  virtual void InternalOpeanAdOnStartup() = 0;
  void startSceneWaitRoutine();
  void stopSceneWaitRoutines();
  engine::Routine MaxWaitToSwitchScenes();
  engine::Routine DelayedLoadMenu();
  void delayLoadCall() { flg_LoadOpenAd = true; }

 protected:
  void OnFrame() override;

  // Per network.
  virtual void LoadNetworkAFirstAds() = 0;
  virtual void LoadNetworkBFirstAds() = 0;
  // Start-up without a launch ad: which networks are initialised.
  virtual void InitialiseWithoutLaunchAd() = 0;
  virtual bool CanPresentAd() = 0;
  virtual void PresentAd() = 0;
  virtual void ReportShowRequest() = 0;
  // A held ad that cannot be presented: dropped, so that the next request loads a new one.
  virtual void ForgetUnshowableAd() {}
  virtual const char* NetworkName() const = 0;

  // Shared parts of the load results and the ad's events.
  void HandleLoaded();
  void HandleLoadFailed(const std::string& message);
  void HandleDisplayed();
  void HandleClosed();
  void HandleFailedToShow(const std::string& message);
  // The banners hidden for an ad come back with their placement labels and positions.
  void RestoreBanners();

  // The launch-ad part of the open-ad network's initialisation: a load when no fresh ad is held, or, with launch
  // ads switched off meanwhile, the menu at once. Returns true when the load was asked for.
  bool RequestLaunchAd();
  void InitialiseNetworkA(std::function<void()> onInitialised);
  void InitialiseNetworkB(bool doNotSell, std::function<void()> onInitialised);
  // The formats that need the other network, as the placements document's flags say.
  static bool AnyFormatOnNetworkA();
  static bool AnyFormatOnNetworkB();
  static const AdType* OpenAdRecord();
  // The rewarded-interstitial record asks for network A.
  static bool RewardedInterstitialsOnNetworkA();
  // Runs one registered first load; an empty entry is logged.
  static void RunFirstLoad(const char* name, const std::function<void()>& load);
  // Network B's first rewarded-video load.
  static void LoadNetworkBRewardedVideo();

 private:
  void Decide();
  // "SDKStartTime": once, when the splash is first let go.
  void SendStartTime();

  bool startTimeSent_ = false;
};

// The component base of a network's app-open controller: its type, its delayed load and its per-runtime instance.
template <class Derived>
class OpenAdsOf : public engine::ComponentOf<Derived, OpenAdController> {
 public:
  static void DescribeOperations(engine::Operations<Derived>& ops) {
    ops.Add("delayLoadCall", &Derived::delayLoadCall);
  }

  // The component of the current runtime; null when there is none.
  static Derived* Instance() { return RuntimeInstance<Derived>(); }
};

}  // namespace quantora
