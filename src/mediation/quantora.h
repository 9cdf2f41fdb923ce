#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analytics/package_host.h"
#include "mediation/ads_config.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora_gate.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/runtime.h"
#include "platform/scene_manager.h"
#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"
#include "platform/services/device_services.h"
#include "platform/services/service_hub.h"

namespace quantora {

class RewardedInterPanel;
class TelemetraManager;
class InterestitialsManager;
class RVManager;
class NetworkABanners;
class NetworkBBanners;
class NetworkAOpenAds;
class NetworkBOpenAds;
class StorefrontReviewManager;
class NetworkARVInter;
class OrbiskHelper;
class Quantora_Trailmark;

using UtcTime = engine::services::UtcTime;
using Callback = std::function<void()>;

// The package's controller: the one component game code talks to. It lives on a persistent object of the splash
// scene, carries what the scene sets (scene names, unit identifiers, dialog objects), holds the package's run-time
// state and offers the package's operations; most of them check a condition and hand over to a format manager.
//
// Its fields are public under the names the package's documents use: the scene builder sets the configuration ones,
// the format managers read and write the state ones. Game code uses the get/set accessors and the operations.
// Main thread only: callbacks of outside parties reach it through the runtime's hand-over queue.
//
// Each group of operations below is defined beside the manager it hands over to (quantora_*.cpp).
class Quantora final : public engine::ComponentOf<Quantora>,
                       public engine::FrameCalls,
                       public Gate,
                       public PackageHost {
 public:
  static constexpr const char* kTypeName = "Quantora";

  // The single controller of the current runtime: the stored one while its object lives, else the first Quantora
  // in the loaded scenes (whose object is then kept across scene loads); null when there is none.
  static Quantora* Instance();

  // ---- Configuration, as the scene sets it ----
  std::string sdkVersion = "Quantorix_4.3";
  std::string SplashSceneName;
  std::string MainMenuSceneName;
  bool EnableOrbisk = false;
  bool EnableLogs = true;
  bool DoubleBannerAds = true;
  bool EnableNoInternetCheck = false;
  Placeholders Placeholder_Banner = Placeholders::Default;
  Placeholders Placeholder_BigBanner = Placeholders::Default;
  Placeholders Placeholder_RVInter = Placeholders::Default;
  Placeholders Placeholder_Inter = Placeholders::Default;
  Placeholders Placeholder_RV = Placeholders::Default;
  Placeholders Placeholder_OpenAd = Placeholders::Default;
  bool isBannerClicked = false;
  bool EnableBannerOnInit = false;
  bool isChildDirected = false;
  // Unit identifiers and the SDK key are deployment settings: the splash builder copies them in from there.
  std::string NetworkAOpenAdID, NetworkABannerID, NetworkABigBannerID, NetworkAInterID, NetworkARVideoID,
      NetworkARVInterID;
  std::string NetworkBSDKKey;
  std::string NetworkBOpenAdID, NetworkBBannerUnitID, NetworkBBigBannerUnitID;
  std::string NetworkBInterestitialUnitID;
  std::string NetworkBInterestitialUnitIDWithoutNetworkA;
  std::string NetworkBRewardedVideoUnitID;
  engine::ObjectRef OrbiskHelperObj;
  engine::ObjectRef OpenAdBG;
  engine::ObjectRef RateUsDialog;
  engine::Ref<RewardedInterPanel> RewardPanel;
  engine::ObjectRef NoInternetDialog;
  engine::ObjectRef RVInterObj;

  // ---- Run-time state ----
  bool AdShowingAtTheMoment = false;
  bool EnableQualityControl = false;
  std::string currentActiveSceneName;
  UtcTime lastAdShownTime{};  // the creation time once created
  int adTimerInter = 0;
  bool enableTelemetraLogs = true;
  bool AdsSDKInitialized = false;
  int UserReviewLevelNo = 3;
  bool bannerCalledBeforeInit = false, bannerHideCallSent = false, bigBannerHideCallSent = false,
       bannerBeingShown = false, BigbannerBeingShown = false;
  float maxWaitToShowOpenAd = 10;
  bool isTestModeEnabled = false;
  bool OpenAdCheck_BannerBeingShown = false, OpenAdCheck_BigBannerBeingShown = false;
  bool EnableForceUpdate = true;
  bool SDKInitCallSent = false;
  int SDKsessionNumber = 0;
  bool EnableAdBreak = false;
  int AdBreakTimer = 60;
  bool byPassCutomRateUsDialog = false;
  bool LogTrailmarkExtraEvents = false;
  bool LoadAdsCallNotSentAlready = false;
  bool logOnce = true;
  Callback SDKInitSuccessCallback;
  bool StartTelemetraInitialization = false;
  UtcTime SDKStartTime{};
  bool tempBoolForTimeCheckInter = false;
  Callback orbiskHelperRemoteFuntion;
  bool callOrbiskRemoteOnce = false;
  bool runOnce = false;
  bool flg_openStorefrontReviewDialog = false;
  bool pauseOpenAds = false;
  engine::RoutineHandle OpenAdWaitRoutineTemp;
  engine::RoutineHandle UpdateCheckRoutine;
  bool logNoInternetOnceOnly = true;
  Callback adBreakCallBack;
  engine::RoutineHandle adBreakRoutine;
  std::shared_ptr<engine::SceneLoad> SceneSwitchasyncOperation;
  engine::RoutineHandle CR_OpenAdBackUpIfTelemetraFails;
  // Revenue state (the analytics facade's).
  double userLevelLTV = 0;
  double previousOnedayAdRevenueCache = 0;
  double AdRevenueByFormat = 0;
  std::string AdFormat;
  bool logLTV = false;
  std::string thresholdEventName;
  // Paid values waiting for the main thread's next frame, in arrival order; AdRevenueByFormat is their sum and
  // AdFormat the latest one's format.
  std::vector<std::pair<double, std::string>> pendingRevenue;

  // Consent: the consent service's answer once its flow has ended (network B is told this), and whether the user
  // declined (start-up then goes on to the main menu with no ad initialisation; ad requests are refused).
  bool hasUserConsent = false;
  bool consentDeclined = false;
  bool CanRequestAds() const { return !consentDeclined; }

  // The default banner placement given to initQuantora, read by the banner managers as their current one.
  engine::services::AdPositionA NetworkABannerPosition = engine::services::AdPositionA::Top;
  engine::services::BannerPositionB NetworkBBannerPosition = engine::services::BannerPositionB::TopCenter;
  engine::services::AdSizeA NetworkABannerSize = engine::services::AdSizeA::Banner();

  // ---- Accessors: each only reads or writes its field ----
  bool getEnableLogs() const { return EnableLogs; }
  void setEnableLogs(bool value) { EnableLogs = value; }
  bool getDoubleBannerAds() const { return DoubleBannerAds; }
  void setDoubleBannerAds(bool value) { DoubleBannerAds = value; }
  bool getEnableNoInternetCheck() const { return EnableNoInternetCheck; }
  void setEnableNoInternetCheck(bool value) { EnableNoInternetCheck = value; }
  Placeholders getPlaceholder_Banner() const { return Placeholder_Banner; }
  void setPlaceholder_Banner(Placeholders value) { Placeholder_Banner = value; }
  Placeholders getPlaceholder_BigBanner() const { return Placeholder_BigBanner; }
  void setPlaceholder_BigBanner(Placeholders value) { Placeholder_BigBanner = value; }
  Placeholders getPlaceholder_RVInter() const { return Placeholder_RVInter; }
  void setPlaceholder_RVInter(Placeholders value) { Placeholder_RVInter = value; }
  Placeholders getPlaceholder_Inter() const { return Placeholder_Inter; }
  void setPlaceholder_Inter(Placeholders value) { Placeholder_Inter = value; }
  Placeholders getPlaceholder_RV() const { return Placeholder_RV; }
  void setPlaceholder_RV(Placeholders value) { Placeholder_RV = value; }
  Placeholders getPlaceholder_OpenAd() const { return Placeholder_OpenAd; }
  void setPlaceholder_OpenAd(Placeholders value) { Placeholder_OpenAd = value; }
  bool getisBannerClicked() const { return isBannerClicked; }
  void setisBannerClicked(bool value) { isBannerClicked = value; }
  bool getAdShowingAtTheMoment() const { return AdShowingAtTheMoment; }
  void setAdShowingAtTheMoment(bool value) { AdShowingAtTheMoment = value; }
  bool getEnableQualityControl() const { return EnableQualityControl; }
  void setEnableQualityControl(bool value) { EnableQualityControl = value; }
  const std::string& getcurrentActiveSceneName() const { return currentActiveSceneName; }
  void setcurrentActiveSceneName(std::string value) { currentActiveSceneName = std::move(value); }
  UtcTime getlastAdShownTime() const { return lastAdShownTime; }
  void setlastAdShownTime(UtcTime value) { lastAdShownTime = value; }
  int getadTimerInter() const { return adTimerInter; }
  void setadTimerInter(int value) { adTimerInter = value; }
  bool getenableTelemetraLogs() const { return enableTelemetraLogs; }
  void setenableTelemetraLogs(bool value) { enableTelemetraLogs = value; }
  bool getAdsSDKInitialized() const { return AdsSDKInitialized; }
  void setAdsSDKInitialized(bool value) { AdsSDKInitialized = value; }
  int getUserReviewLevelNo() const { return UserReviewLevelNo; }
  void setUserReviewLevelNo(int value) { UserReviewLevelNo = value; }
  bool getbannerCalledBeforeInit() const { return bannerCalledBeforeInit; }
  void setbannerCalledBeforeInit(bool value) { bannerCalledBeforeInit = value; }
  bool getbannerHideCallSent() const { return bannerHideCallSent; }
  void setbannerHideCallSent(bool value) { bannerHideCallSent = value; }
  bool getbigBannerHideCallSent() const { return bigBannerHideCallSent; }
  void setbigBannerHideCallSent(bool value) { bigBannerHideCallSent = value; }
  bool getbannerBeingShown() const { return bannerBeingShown; }
  void setbannerBeingShown(bool value) { bannerBeingShown = value; }
  bool getBigbannerBeingShown() const { return BigbannerBeingShown; }
  void setBigbannerBeingShown(bool value) { BigbannerBeingShown = value; }
  float getmaxWaitToShowOpenAd() const { return maxWaitToShowOpenAd; }
  void setmaxWaitToShowOpenAd(float value) { maxWaitToShowOpenAd = value; }
  bool getisTestModeEnabled() const { return isTestModeEnabled; }
  void setisTestModeEnabled(bool value) { isTestModeEnabled = value; }
  bool getOpenAdCheck_BannerBeingShown() const { return OpenAdCheck_BannerBeingShown; }
  void setOpenAdCheck_BannerBeingShown(bool value) { OpenAdCheck_BannerBeingShown = value; }
  bool getOpenAdCheck_BigBannerBeingShown() const { return OpenAdCheck_BigBannerBeingShown; }
  void setOpenAdCheck_BigBannerBeingShown(bool value) { OpenAdCheck_BigBannerBeingShown = value; }
  bool getEnableForceUpdate() const { return EnableForceUpdate; }
  void setEnableForceUpdate(bool value) { EnableForceUpdate = value; }
  bool getSDKInitCallSent() const { return SDKInitCallSent; }
  void setSDKInitCallSent(bool value) { SDKInitCallSent = value; }
  int getSDKsessionNumber() const { return SDKsessionNumber; }
  void setSDKsessionNumber(int value) { SDKsessionNumber = value; }
  bool getEnableAdBreak() const { return EnableAdBreak; }
  void setEnableAdBreak(bool value) { EnableAdBreak = value; }
  int getAdBreakTimer() const { return AdBreakTimer; }
  void setAdBreakTimer(int value) { AdBreakTimer = value; }
  bool getbyPassCutomRateUsDialog() const { return byPassCutomRateUsDialog; }
  void setbyPassCutomRateUsDialog(bool value) { byPassCutomRateUsDialog = value; }
  bool getLogTrailmarkExtraEvents() const { return LogTrailmarkExtraEvents; }
  void setLogTrailmarkExtraEvents(bool value) { LogTrailmarkExtraEvents = value; }
  bool getLoadAdsCallNotSentAlready() const { return LoadAdsCallNotSentAlready; }
  void setLoadAdsCallNotSentAlready(bool value) { LoadAdsCallNotSentAlready = value; }
  UtcTime getSDKStartTime() const { return SDKStartTime; }
  void setSDKStartTime(UtcTime value) { SDKStartTime = value; }

  // ---- Controller operations ----
  void initQuantora(engine::services::AdPositionA NetworkABannerPosition,
                    engine::services::BannerPositionB bannerPosition, bool isDefaultBannerAdaptive);
  bool isSDKInitialized() const { return AdsSDKInitialized; }
  void setSDKInitCallback(Callback sdkInitCallBack) { SDKInitSuccessCallback = std::move(sdkInitCallBack); }
  void StartTelemetraInitializations() { StartTelemetraInitialization = true; }
  void ATTStatusRecieved(int status);
  int getSessionNumber() const { return SDKsessionNumber; }
  // Before every ad request: true when the network is reachable, or when it is not and the no-internet dialog is
  // switched off (the request goes on offline).
  bool isInternetAvailable();
  void disableNoInternetDialog();
  void setMainmenuScene();
  // The package's debug log: "Quantora: MESSAGE" while EnableLogs, else one notice per run. Build a message only
  // when EnableLogs is on (or pass a literal): a request path logs on every decision.
  void log(const std::string& msg);
  void log(const char* msg);
  // The logs are on whatever the configuration document says: the run was given a --config (a configured
  // simulation), or the deployment value "package.logs" is "on".
  bool LogsForcedOn();
  void LogException(const std::exception* e, const std::string& msg);
  void _ShowAndroidToastMessage(const std::string& message);

  // ---- Interstitials, rewarded videos, rewarded interstitials ----
  bool ShowInterestitial(Placeholders placeHolderName, Callback interAdClosed = {});
  bool isInterestitialAvailable(Placeholders placeholder);
  bool canShowInterBecauseOfTimeCheck();
  void showRewardedVideoAds(Placeholders placeHolderName, Callback rewardedAdCompleted,
                            Callback rewardedFailedCallback = {});
  bool isRewardedVideoAvailable(Placeholders placeholder);
  void showRVInter(Placeholders placeHolderName, Callback rewardedAdCompleted, Callback rewardedFailedCallback = {});
  void ShowRewardedInterStitialHandler(Callback Reward, const std::string& msg, Callback NoThanksAd, bool isBigBanner);
  // NoThanksAd true: declining the offer shows an interstitial at Revive; the form above runs its callback instead.
  void ShowRewardedInterStitialHandler(Callback Reward, const std::string& msg, bool NoThanksAd, bool isBigBanner);
  void enabelRVInterAds();
  bool isRewardedInterestitialAvailble();

  // ---- Banners and medium rectangles ----
  void ShowBanner(Placeholders BannerAdPlaceholderName, engine::services::AdSizeA NetworkAAdsize,
                  engine::services::AdPositionA NetworkAAdPosition, engine::services::BannerPositionB bannerPosition);
  void showBigBanner(Placeholders BannerAdPlaceholderName, engine::services::AdPositionA NetworkAAdPosition,
                     engine::services::BannerPositionB bannerPosition);
  void hideBanner();
  void hideBigBanner();
  bool canShowDoubleBanners();

  // ---- App-open ads ----
  void pauseOpenAdsTemporarily();
  void enableOpenAdsWhichWereTemporarilyPaused();
  bool isOpenAdsPaused() const { return pauseOpenAds; }
  bool getShowMultipleOpenAds();
  void StartOpenAdLogic(const std::string& msg);
  void StartOpenAdLogic_cr(float delayInSeconds);
  void startTelemetraBackupRoutine();

  // ---- Ad breaks, review and update prompts ----
  void setAdBreakCallBack(Callback YourAdBreakFuntion, bool runOnlyOnce);
  void stopAdBreakLogic();
  bool ShowRateUsDialog(int currentGameLevel);
  void openReviewDialogByStorefront();
  void setUserReviewValue(int value);
  void startCheckingForAnUpdate();
  // The review manager's share of the controller's start, frame step and fetch: prepare the review flow
  // (loadData), open it now (its ShowRateUsDialog), and its EnableInAppReview switch.
  void prepareStoreReview();
  void showStorefrontReviewFlow();
  void setInAppReviewEnabled(bool enabled);

  // ---- Analytics ----
  void logEvent(const std::string& eventName) override;
  void logEventWithStringValueParameter(const std::string& eventName, const std::string& parameterName,
                                        const std::string& parameterValue);
  void logEventWithIntValueParameter(const std::string& eventName, const std::string& parameterName,
                                     long long parameterValue);
  void logLevelProgression(int levelStatus, int levelType, int LevelNumber, int levelFailReason);
  void logPowerUpUsage(int PowerUpNameStanderdized, const std::string& powerUpNameAsPerGame);
  // Any thread: records a paid value for the main thread's next frame (each value is accumulated once).
  void updateUserLevelLTV(double value, const std::string& format);
  void updateUserLevelLTVOnMainThread();
  void LogTcpaTelemetraAdRevenueEvent(double previousAdsLTV, double currentAdsLTV, const std::string& format);

  // ---- Remote configuration ----
  long long getRemoteLong(const std::string& key, long long DefaultValue);
  bool getRemoteValuebool(const std::string& key, bool DefaultValue);
  double getValueDouble(const std::string& key, double DefaultValue);
  std::string getValueString(const std::string& key, const std::string& DefaultValue);
  // The game's hook that adds remote defaults (key to value, as text) and its hook run after a good fetch.
  void setTelemetraRemoteFuntionsForGameLogic(std::function<void(std::map<std::string, std::string>&)> custom,
                                              Callback PullGameLogicRemoteFuntion);
  void setOrbiskFuntionsForGameLogic(Callback PullGameLogicRemoteFuntion);

  // ---- The gate's operations (quantora_gate_calls.cpp): each forwards to the operation above of the same purpose.
  // Those that return a result pass it on; the others take every call, their outcome reaching the caller through
  // its callbacks. The callbacks run through the runtime's dispatcher, and not once this controller is gone. ----
  bool GateShowBanner(Placeholders placement, engine::services::AdSizeA networkASize,
                      engine::services::AdPositionA networkAPosition,
                      engine::services::BannerPositionB networkBPosition) override;
  bool GateShowBigBanner(Placeholders placement, engine::services::AdPositionA networkAPosition,
                         engine::services::BannerPositionB networkBPosition) override;
  bool GateHideBigBanner() override;
  bool GateShowInterestitial(Placeholders placement, Callback closed) override;
  bool GateShowRewardedVideo(Placeholders placement, Callback completed, Callback failed) override;
  bool GateShowRVInter(Placeholders placement, Callback completed, Callback failed) override;
  bool GateShowRewardedInterstitialOffer(Callback reward, const std::string& message, bool noThanksAd,
                                         bool isBigBanner) override;
  bool GateShowRateUsDialog(int currentGameLevel) override;

  void VisitRefs(engine::RefVisitor& visitor) override {
    visitor.Visit(OrbiskHelperObj);
    visitor.Visit(OpenAdBG);
    visitor.Visit(RateUsDialog);
    visitor.Visit(RewardPanel);
    visitor.Visit(NoInternetDialog);
    visitor.Visit(RVInterObj);
  }

  // The settings of the current ads configuration, into the controller and the managers (start and fetch).
  void ApplyPackageSettings(const PackageSettings& settings);

  // ---- What the analytics facade asks of the controller (quantora_host.cpp) ----
  void HostLog(const std::string& msg) override { log(msg); }
  bool HostOrbiskEnabled() const override { return EnableOrbisk; }
  bool HostTelemetraLogsEnabled() const override { return enableTelemetraLogs; }
  bool HostTestMode() const override { return isTestModeEnabled; }
  bool HostChildDirected() const override { return isChildDirected; }
  bool HostTrailmarkExtraEvents() const override { return LogTrailmarkExtraEvents; }
  int HostSessionNumber() const override { return SDKsessionNumber; }
  void HostSetSessionNumber(int session) override { SDKsessionNumber = session; }
  Placeholders HostPlacement(TelemetraManager::AdFormats format) const override;
  void HostFullScreenAdPaid() override;
  void HostRevenue(double value, const std::string& format) override { updateUserLevelLTV(value, format); }
  void HostStartOpenAds() override;
  void HostStartBackupRoutine() override { startTelemetraBackupRoutine(); }
  void HostApplySettings(const PackageSettings& settings) override { ApplyPackageSettings(settings); }
  void HostStoreRemoteSwitches() override;
  void HostRemoteValuesApplied(bool logAdRequests, bool logBannerAdData) override;
  void HostSetOrbiskGameLogic(std::function<void()> pull) override { setOrbiskFuntionsForGameLogic(std::move(pull)); }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnFocusChanged(bool focused) override;
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  engine::Routine MainMenuPreload();
  engine::Routine MainMenuWithoutAds();
  void StartConsentFlow();
  void ConsentFlowEnded(bool startAnalytics);
  bool OnMainThreadNow() const { return std::this_thread::get_id() == mainThreadId_; }

  std::shared_ptr<engine::HandOverQueue> mainThread_;
  std::thread::id mainThreadId_;
  bool sceneListening_ = false;
  engine::services::ServiceHub* services_ = nullptr;  // the runtime's, which outlives this controller
};

}  // namespace quantora
