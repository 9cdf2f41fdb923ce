/*
 * Runs the app-open flow shared by both networks: the launch decision, the bounded wait on the
 * splash scene, the show and the clean-up after it. Callbacks and routines mostly raise flags,
 * which OnFrame consumes in a fixed order, calling the derived class for whatever depends on the
 * network. A show passes from showOpenAds through a short delay to showOpenAdInternal, which takes
 * the full screen; HandleClosed or HandleFailedToShow gives it back and restores the banners.
 * Quantora holds the state shared with other formats, such as lastAdShownTime and the banner
 * flags.
 */
#include "mediation/networks/open_ad_controller.h"

#include <sstream>

#include "mediation/fullscreen_support.h"
#include "mediation/networks/first_loads.h"
#include "mediation/networks/network_a_banners.h"
#include "mediation/networks/network_b_banners.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"

namespace quantora {
namespace {

// Uses the stream's default six significant digits, so 12.3456789 is logged as 12.3457.
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

const char* YesNo(bool value) { return value ? "True" : "False"; }

}  // namespace

const AdType* OpenAdController::OpenAdRecord() {
  PlaceholderReader& reader = PlaceholderReader::Instance();
  const Placeholder* record = reader.getPlceHolderObj(reader.OpenAdPlaceHolder);
  // Null covers both a missing record and a record without an open-ad part. The pointer leads into
  // the reader's data, so use it at once rather than keeping it.
  return record && record->OpenAd ? &*record->OpenAd : nullptr;
}

bool OpenAdController::RewardedInterstitialsOnNetworkA() {
  PlaceholderReader& reader = PlaceholderReader::Instance();
  const Placeholder* rvInters = reader.getPlceHolderObj(reader.RVInterPlaceholder);
  return rvInters && rvInters->RVInter && rvInters->RVInter->Network == kNetworkA;
}

bool OpenAdController::AnyFormatOnNetworkA() {
  const PlaceholderReader& reader = PlaceholderReader::Instance();
  return reader.areBannerNetworkA || reader.areInterNetworkA || reader.areRewardedNetworkA ||
         RewardedInterstitialsOnNetworkA();
}

void OpenAdController::RunFirstLoad(const char* name, const std::function<void()>& load) {
  // Calling an empty std::function would throw; an unregistered load is logged instead, and the
  // loads after it still run.
  if (load)
    load();
  else
    FormatLog(std::string("No first load is registered for ") + name + ".");
}

void OpenAdController::LoadNetworkBRewardedVideo() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  Services().NetworkB().Load(engine::services::AdFormatB::Rewarded, q->NetworkBRewardedVideoUnitID);
}

bool OpenAdController::AnyFormatOnNetworkB() {
  const PlaceholderReader& reader = PlaceholderReader::Instance();
  // The double-ad interstitial is network B's second unit: it needs network B even when no record names code 1.
  return reader.areBannerNetworkB || reader.areInterNetworkB || reader.areRewardedNetworkB || reader.DoubleAdsEnabled;
}

void OpenAdController::OnFrame() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // Each flag is lowered before its work runs, so work that raises the same flag again is served
  // on a later frame instead of being lost. Order matters too: a flag raised by an earlier step,
  // such as flg_LoadOpenAd during Decide, is served in this same frame, while one raised by a
  // later step waits for the next.
  if (NetworkASDKInnit) {
    NetworkASDKInnit = false;
    q->log("NetworkA Inited Calling LoadAds.");
    LoadNetworkAFirstAds();
  }
  if (NetworkBSDKInitted) {
    NetworkBSDKInitted = false;
    q->log("NetworkB Inited Calling LoadAds.");
    LoadNetworkBFirstAds();
  }
  if (OpenAdDismissed) {
    OpenAdDismissed = false;
    if (q->OpenAdBG) q->OpenAdBG->SetActive(false);
  }
  if (CallFromTelemetra_StartOpenAdFuntionality) {
    CallFromTelemetra_StartOpenAdFuntionality = false;
    Decide();
  }
  if (flg_LoadOpenAd) {
    flg_LoadOpenAd = false;
    LoadOpenAds();
  }
  // Comes before the scene switch below: when HandleLoaded raises both flags, the show is started
  // first and the menu is requested in the same frame.
  if (flg_showOpenAd) {
    flg_showOpenAd = false;
    showOpenAds();
  }
  if (flg_stopSceneWaitRoutines) {
    flg_stopSceneWaitRoutines = false;
    stopSceneWaitRoutines();
    // Read just below, so ending the wait opens the menu without losing a frame.
    shouldSetMainMenu = true;
    SendStartTime();
  }
  if (shouldSetMainMenu) {
    shouldSetMainMenu = false;
    q->setMainmenuScene();
  }
}

void OpenAdController::Decide() {
  Quantora* q = Quantora::Instance();
  if (LaunchOpenAdWanted()) {
    // Started before any network is initialised, so the splash scene is left after
    // maxWaitToShowOpenAd even if no network ever answers.
    startSceneWaitRoutine();
    InternalOpeanAdOnStartup();
    return;
  }
  InitialiseWithoutLaunchAd();
  // Marks the launch show as spent: an ad that finishes loading while the splash scene is still up
  // is then kept for a resume instead of being shown by HandleLoaded.
  openAdIsShownOnceOnStart = true;
  // Not stored in AdWaitRoutine, so stopSceneWaitRoutines does not cancel this delay.
  StartRoutine(DelayedLoadMenu());
  q->log("Not waiting for OpenAds, Directly Loading Menu.");
}

void OpenAdController::SendStartTime() {
  Quantora* q = Quantora::Instance();
  if (!q || startTimeSent_) return;
  // Several paths lead to the menu, and more than one may run; only the first sends the event. The
  // seconds are cut, not rounded: 4.9 is sent as 4.
  startTimeSent_ = true;
  q->logEventWithIntValueParameter("SDKStartTime", "Seconds", static_cast<long long>(SecondsSince(q->SDKStartTime)));
}

void OpenAdController::startSceneWaitRoutine() {
  // Stops a wait already running, so at most one timer can force the scene switch.
  stopSceneWaitRoutines();
  AdWaitRoutine = StartRoutine(MaxWaitToSwitchScenes());
}

void OpenAdController::stopSceneWaitRoutines() {
  if (AdWaitRoutine) StopRoutine(AdWaitRoutine);
  AdWaitRoutine = {};
}

engine::Routine OpenAdController::MaxWaitToSwitchScenes() {
  Quantora* q = Quantora::Instance();
  const double wait = q ? q->maxWaitToShowOpenAd : 0;
  co_await engine::WaitSeconds{wait};
  // This routine is about to end by itself; clearing the handle first keeps stopSceneWaitRoutines
  // from stopping a finished one.
  AdWaitRoutine = {};
  // Fetched again because the controller may have gone during the wait. If the splash scene is no
  // longer active, the switch has already happened and nothing is left to do.
  q = Quantora::Instance();
  if (!q || !SplashSceneActive()) co_return;
  q->log("Scene Switched after Waiting for Ad. " + Number(wait) + "S");
  shouldSetMainMenu = true;
  SendStartTime();
}

engine::Routine OpenAdController::DelayedLoadMenu() {
  co_await engine::WaitSeconds{kMenuDelaySeconds};
  shouldSetMainMenu = true;
  SendStartTime();
}

bool OpenAdController::RequestLaunchAd() {
  Quantora* q = Quantora::Instance();
  const AdType* record = OpenAdRecord();
  // A missing record counts as disabled. Once the splash scene is gone this branch is skipped, and
  // an ad may still be loaded for a later resume.
  if ((!record || !record->ShowOnLaunch) && SplashSceneActive()) {
    flg_stopSceneWaitRoutines = true;
    q->log("Open Ads are disabled. Cannot Show.");
    return false;
  }
  // False here means no load was needed, not that something failed; callers use the result to know
  // whether a loaded or failed event will follow.
  if (IsOpenAdAvailable()) return false;
  flg_LoadOpenAd = true;
  q->log("Call sent to load OpenAds.");
  return true;
}

void OpenAdController::InitialiseNetworkA(std::function<void()> onInitialised) {
  engine::services::AdNetworkA& network = Services().NetworkA();
  network.SetEventsOnMainThread(true);
  // onInitialised must hold a function, since it is called without a test; InitialiseNetworkB
  // accepts an empty one.
  network.Initialize(MainThreadHandOver(*this).Wrap<const engine::services::InitStatusA&>(
      [onInitialised = std::move(onInitialised)](const engine::services::InitStatusA&) { onInitialised(); }));
}

void OpenAdController::InitialiseNetworkB(bool doNotSell, std::function<void()> onInitialised) {
  Quantora* q = Quantora::Instance();
  engine::services::AdNetworkB& network = Services().NetworkB();
  // The key, consent and user settings are all given before InitializeSdk, so the SDK starts with
  // them in place.
  network.SetSdkKey(q->NetworkBSDKKey);
  // What the user answered, not a blanket yes.
  network.SetHasUserConsent(q->hasUserConsent);
  network.SetUserId("USER_ID");
  network.SetIsAgeRestrictedUser(q->isChildDirected);
  if (doNotSell) network.SetDoNotSell(q->isChildDirected);
  network.InitializeSdk(MainThreadHandOver(*this).Wrap<const engine::services::SdkConfigurationB&>(
      [this, onInitialised = std::move(onInitialised)](const engine::services::SdkConfigurationB&) {
        // Runs before NetworkBSDKInitted is raised, but both only leave flags behind: on the next
        // OnFrame the first loads go out ahead of the open ad's load.
        if (onInitialised) onInitialised();
        Quantora* q = Quantora::Instance();
        if (!q) return;
        engine::services::AdNetworkB& network = Services().NetworkB();
        if (q->isTestModeEnabled)
          network.ShowMediationDebugger();
        else
          network.SetCreativeDebuggerEnabled(false);
        NetworkBSDKInitted = true;
        if (NetworkBBanners* banners = NetworkBBanners::Instance()) banners->OnNetworkInitialised();
      }));
}

void OpenAdController::showOpenAds() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // The refusals come before the banners are touched, so a refused show leaves them on screen.
  if (!IsOpenAdAvailable()) {
    // When called from OnFrame, the load step of this frame has already passed, so the load goes
    // out on the next one.
    flg_LoadOpenAd = true;
    q->log("Open Ad is not Available at the moment.");
    TraceAdDecision(NetworkName(), "appOpen", "refused", "", "not loaded");
    return;
  }
  q->log("Open Ad Show call Started.");
  if (isShowingOpenAd) {
    q->log("Open Ad Not Available, Already Showing. Returning.");
    TraceAdDecision(NetworkName(), "appOpen", "refused", "", "showing");
    return;
  }
  if (const char* holder = FullScreenHolder()) {
    q->log(std::string("Open Ad Not Shown: a ") + holder + " ad is on screen.");
    TraceAdDecision(NetworkName(), "appOpen", "refused", "", "other ad on screen");
    return;
  }
  // The OpenAdCheck flags remember which banners this show hid. RestoreBanners brings back just
  // those, so a banner that was not on screen does not appear after the ad.
  if (q->bannerBeingShown) {
    q->OpenAdCheck_BannerBeingShown = true;
    q->hideBanner();
  }
  if (q->BigbannerBeingShown) {
    q->OpenAdCheck_BigBannerBeingShown = true;
    q->hideBigBanner();
  }
  StartRoutine(showOpenAdInternalRoutine(kShowDelaySeconds));
}

engine::Routine OpenAdController::showOpenAdInternalRoutine(double delay) {
  co_await engine::WaitRealSeconds{delay};
  showOpenAdInternal();
}

void OpenAdController::showOpenAdInternal() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // Reported before the checks below, so a request counts even when the ad turns out not to be
  // showable.
  ReportShowRequest();
  if (!CanPresentAd()) {
    q->log(std::string("Network") + NetworkName() + " Open Ad cannot be shown at the moment.");
    // Banners were hidden for this ad: they must not stay hidden because it did not come.
    RestoreBanners();
    ForgetUnshowableAd();
    return;
  }
  if (const char* holder = FullScreenHolder()) {
    // Another format took the screen during the short wait before this show.
    q->log(std::string("Open Ad Not Shown: a ") + holder + " ad is on screen.");
    TraceAdDecision(NetworkName(), "appOpen", "refused", "", "other ad on screen");
    RestoreBanners();
    return;
  }
  if (q->OpenAdBG) q->OpenAdBG->SetActive(true);
  // Taken before presenting, so other formats find the screen held even before the displayed event
  // arrives. HandleClosed or HandleFailedToShow releases it.
  TakeScreen();
  PresentAd();
}

bool OpenAdController::shouldShowOpenAdOnAppStateChanged() {
  Quantora* q = Quantora::Instance();
  if (!q) return false;
  const double since = SecondsSince(q->lastAdShownTime);
  q->log(std::string("Pause OpenAds Value is:") + YesNo(q->pauseOpenAds) + " & LastAdShow Time: " + Number(since));
  const AdType* record = OpenAdRecord();
  const int resumeSession = record ? record->ResumeOpenAdSessionNumber : 0;
  // All three must hold. With ResumeOpenAdSessionNumber at 3, sessions 1 and 2 are refused and
  // session 3 is the first allowed; without a record the limit is 0. The gap must be exceeded, not
  // just reached.
  return since > kResumeGapSeconds && !q->pauseOpenAds && q->SDKsessionNumber >= resumeSession;
}

void OpenAdController::checkForOpenAdsOnStateChanged(bool focus) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  const bool multiple = q->getShowMultipleOpenAds();
  const bool due = shouldShowOpenAdOnAppStateChanged();
  const bool otherAd = q->AdShowingAtTheMoment;
  if (multiple && due && !otherAd) {
    flg_showOpenAd = true;
    // ReportShowRequest reads this when the show starts, so the request is reported under the
    // resume placement.
    q->Placeholder_OpenAd = Placeholders::Revive;
    q->log("Showing OpenAd on State Changed.");
  } else {
    q->log(std::string("Cannot Show Open Ads on State Changed.") + YesNo(multiple) + " " + YesNo(due) + " " +
           YesNo(otherAd));
    // The first rule that failed, in the order they are read.
    const char* reason = !multiple ? "disabled" : !due ? "interval or session" : "other ad on screen";
    // Only one reason is traced: with multiple allowed, due false and another ad on screen, it is
    // "interval or session".
    TraceAdDecision(NetworkName(), "appOpen", "refused", "", reason);
  }
}

void OpenAdController::HandleLoaded() {
  loadTime = UtcNow();
  // Only the first ad to load on the splash scene shows itself. Later ones just refresh loadTime
  // and wait for showOpenAds.
  if (SplashSceneActive() && !openAdIsShownOnceOnStart) {
    flg_stopSceneWaitRoutines = true;
    openAdIsShownOnceOnStart = true;
    flg_showOpenAd = true;
  }
}

void OpenAdController::HandleLoadFailed(const std::string& message) {
  FormatLog("Failed to load the open ad. (reason: {0}) " + message);
  // No ad will come from this load, so the player need not sit out the rest of the splash wait.
  if (SplashSceneActive()) flg_stopSceneWaitRoutines = true;
}

void OpenAdController::HandleDisplayed() {
  isShowingOpenAd = true;
  FormatLog("Displayed app open ad");
}

void OpenAdController::HandleClosed() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("Closed app open ad");
  isShowingOpenAd = false;
  ReleaseScreen();
  q->lastAdShownTime = UtcNow();
  // If the launch ad closes at second 100 and adTimerInter is 30, lastAdShownTime becomes 70.
  // Clearing flg_temp makes every later ad count from its real closing time.
  if (flg_temp) {
    // The start-up ad does not hold back the first interstitial by a whole interval.
    q->lastAdShownTime -= std::chrono::seconds(q->adTimerInter);
    flg_temp = false;
  }
  RestoreBanners();
  // The background behind the ad is hidden by the next OnFrame.
  OpenAdDismissed = true;
}

void OpenAdController::HandleFailedToShow(const std::string& message) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("Failed to present the ad (reason: {0}) " + message);
  // lastAdShownTime stays as it was, unlike in HandleClosed: nobody saw an ad, so no interval
  // starts.
  isShowingOpenAd = false;
  ReleaseScreen();
  RestoreBanners();
  if (SplashSceneActive()) flg_stopSceneWaitRoutines = true;
  OpenAdDismissed = true;
}

void OpenAdController::TakeScreen() {
  TakeFullScreen("appOpen");
  holdsScreen = true;
}

void OpenAdController::ReleaseScreen() {
  // Releases only a hold this class took. A closed or failed event that arrives without one must
  // not free the screen while another format has it.
  if (!holdsScreen) return;
  holdsScreen = false;
  ReleaseFullScreen("appOpen");
}

void OpenAdController::RestoreBanners() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  const NetworkABanners* a = NetworkABanners::Instance();
  const NetworkBBanners* b = NetworkBBanners::Instance();
  // Cleared before the show, so a second call, for example after both a failure and a close, does
  // not create the banner again.
  if (q->OpenAdCheck_BannerBeingShown) {
    q->OpenAdCheck_BannerBeingShown = false;
    // Positions for both networks are passed along; a missing banner component falls back to the
    // default position given here.
    q->ShowBanner(q->Placeholder_Banner, a ? a->CurrentSimpleBannerSize : engine::services::AdSizeA::Banner(),
                  a ? a->CurrentSimpleBannerPosition : engine::services::AdPositionA::Top,
                  b ? b->CurrentSimpleBannerPosition : engine::services::BannerPositionB::TopCenter);
  }
  if (q->OpenAdCheck_BigBannerBeingShown) {
    q->OpenAdCheck_BigBannerBeingShown = false;
    q->showBigBanner(q->Placeholder_BigBanner,
                     a ? a->CurrentBigBannerPosition : engine::services::AdPositionA::BottomLeft,
                     b ? b->CurrentBigBannerPosition : engine::services::BannerPositionB::BottomLeft);
  }
}

}  // namespace quantora
