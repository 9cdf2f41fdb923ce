/*
 * Brings the ads controller from creation through configuration and consent to the main menu, and
 * carries its logging, revenue and analytics calls. The first frame applies the built-in settings,
 * starts a held-back load of the main menu and then asks for consent; the answer either raises a
 * flag that starts analytics or opens the menu without ads. OnFrame is the meeting point: other
 * steps raise flags, and it does the work on the main thread. Ad revenue takes the same road,
 * queued in pendingRevenue and added to the stored total one frame step later. Callbacks hold a
 * Ref and look the controller up again, since it may be gone when they run.
 */
#include "mediation/quantora.h"

#include <sstream>

#include "analytics/orbisk_helper.h"
#include "analytics/telemetra_manager.h"
#include "mediation/deployment_settings.h"
#include "mediation/no_internet_dialog.h"
#include "platform/runtime.h"
#include "platform/service_config.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::ServiceHub;

// Kept in the runtime's statics, so each runtime has its own controller. The Ref can outlast the
// object, which is why readers check both Get and IsDestroyed.
struct ControllerSlot {
  engine::Ref<Quantora> controller;
};

// Persistence is set on the topmost object because the controller may sit deeper in a hierarchy;
// an object without a parent is its own root.
engine::SceneObject& RootOf(engine::SceneObject& object) {
  engine::SceneObject* root = &object;
  while (root->Parent()) root = root->Parent();
  return *root;
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// A failed search stores null, so the next call simply searches again. A controller found here
// before its OnCreated is already stored and persistent when that runs.
Quantora* Quantora::Instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  ControllerSlot& slot = rt->Statics<ControllerSlot>();
  if (Quantora* q = slot.controller.Get(); q && !q->IsDestroyed()) return q;
  Quantora* found = rt->FindFirstActive<Quantora>();
  slot.controller = found;
  if (found) {
    engine::SceneObject& root = RootOf(found->Object());
    if (!root.IsPersistent()) rt->MarkPersistent(root);
  }
  return found;
}

// ---- Lifecycle ----

void Quantora::OnCreated() {
  services_ = &ServiceHub::Of(RT());
  // The queue and thread id are taken here because creation happens on the main thread;
  // StartConsentFlow and updateUserLevelLTV compare against this id to decide whether to post.
  mainThread_ = RT().HandOver();
  mainThreadId_ = std::this_thread::get_id();
  ControllerSlot& slot = RT().Statics<ControllerSlot>();
  // A live controller already in the slot keeps it; only an empty or dead slot is taken over.
  if (!slot.controller.Get() || slot.controller.Get()->IsDestroyed()) {
    slot.controller = this;
    engine::SceneObject& root = RootOf(Object());
    if (!root.IsPersistent()) RT().MarkPersistent(root);
  }
  Gate::Open(*this, *this);
  lastAdShownTime = ServiceHub::Of(RT()).UtcClock().UtcNow();

  // The rest of this method is for Orbisk alone and leaves early in several cases, so any start-up
  // step that must run regardless belongs above this point.
  if (!EnableOrbisk) {
    log("Orbisk is Disabled on Quantora. Enable it there to use it.");
    return;
  }
  if (!OrbiskHelperObj) {
    log("Orbisk is Enabled but OrbiskHelperObj is not set.");
    return;
  }
  if (OrbiskHelperObj->ActiveSelf()) {
    log("Orbisk Helper is already active.");
  } else {
    OrbiskHelperObj->SetActive(true);
    log("Orbisk Enabled on Awake.");
  }
  // Hands over a callback that setOrbiskFuntionsForGameLogic stored while there was no helper. The
  // flag is raised only once a helper exists, and it keeps the callback from being handed over
  // twice.
  if (orbiskHelperRemoteFuntion && !callOrbiskRemoteOnce) {
    if (OrbiskHelper* helper = OrbiskHelper::Instance()) {
      callOrbiskRemoteOnce = true;
      helper->setRemoteConfigOnSuccess(orbiskHelperRemoteFuntion);
      log("Orbisk Remote is Set.");
    }
  }
}

// The deployment value must be exactly "on"; any other spelling leaves the decision to the
// configuration.
bool Quantora::LogsForcedOn() {
  engine::Runtime& rt = RT();
  return rt.Statics<engine::ServiceConfig>().given || DeploymentSettings::Of(rt).Get("package.logs") == "on";
}

void Quantora::ApplyPackageSettings(const PackageSettings& s) {
  // A document that turns logs off cannot silence a run that forces them: false || true stays on.
  EnableLogs = s.EnableLogs || LogsForcedOn();
  DoubleBannerAds = s.DoubleBannerAds;
  EnableQualityControl = s.EnableQualityControl;
  adTimerInter = s.adTimerInter;
  enableTelemetraLogs = s.enableTelemetraLogs;
  maxWaitToShowOpenAd = s.maxWaitToShowOpenAd;
  UserReviewLevelNo = s.UserReviewLevelNo;
  isTestModeEnabled = s.isTestModeEnabled;
  EnableNoInternetCheck = s.EnableNoInternetCheck;
  setInAppReviewEnabled(s.EnableInAppReview);
  LogTrailmarkExtraEvents = s.LogTrailmarkExtraEvents;
  // These two switches live in the analytics manager, not in the controller, so they are written
  // there directly.
  TelemetraManager& telemetra = TelemetraManager::Instance();
  telemetra.logAdRequests = s.logAdRequests;
  telemetra.logBannerAdData = s.logBannerAdData;
  EnableAdBreak = s.EnableAdBreak;
  AdBreakTimer = s.AdBreakTimer;
  byPassCutomRateUsDialog = s.byPassCutomRateUsDialog;
  EnableForceUpdate = s.EnableForceUpdate;
}

void Quantora::OnFirstFrame() {
  PlaceholderReader& reader = PlaceholderReader::Instance();
  // Set before the read so that its failures reach the package's log. The hook looks the
  // controller up on every call instead of capturing this, because the reader belongs to the
  // runtime and can outlive the controller.
  reader.log = [](const std::string& line) {
    if (Quantora* q = Quantora::Instance()) q->log(line);
  };
  // When the read fails, the values set by the scene or by the field defaults stay in force.
  if (reader.getfromFile()) {
    if (auto settings = reader.Settings()) ApplyPackageSettings(*settings);
  }
  log("Start Method Called.");
  StartRoutine(MainMenuPreload());
  const UtcTime now = ServiceHub::Of(RT()).UtcClock().UtcNow();
  SDKStartTime = now;
  // Both totals start from the stored one, 0 on a first run, so the first payment is measured
  // against what earlier sessions earned.
  previousOnedayAdRevenueCache = RT().Settings().GetFloat("userLevelLTV", 0.0f);
  userLevelLTV = previousOnedayAdRevenueCache;
  currentActiveSceneName = SplashSceneName;
  sceneListening_ = true;
  RT().Scenes().AddLoadedListener(engine::Ref<Quantora>(this), [this](const std::string&) {
    if (sceneListening_) currentActiveSceneName = RT().Scenes().ActiveSceneName();
  });

  // Run-time state only: the switches the built-in configuration set stay until a fetch replaces them.
  AdShowingAtTheMoment = false;
  lastAdShownTime = now;
  AdsSDKInitialized = false;
  SDKInitCallSent = false;
  bannerCalledBeforeInit = bannerHideCallSent = bigBannerHideCallSent = false;
  bannerBeingShown = BigbannerBeingShown = false;
  OpenAdCheck_BannerBeingShown = OpenAdCheck_BigBannerBeingShown = false;

  // With 4 stored this session becomes 5; with nothing stored the field's own value is the base,
  // so 0 gives 1. It is saved at once so that an early exit still counts.
  SDKsessionNumber = RT().Settings().GetInt("SDKsessionNumber", SDKsessionNumber) + 1;
  RT().Settings().SetInt("SDKsessionNumber", SDKsessionNumber);
  RT().Settings().Save();
  log("User Session No is " + std::to_string(SDKsessionNumber));

  // Kept last: the consent service may answer within this call, and the resets above would
  // otherwise overwrite state that its answer leads to.
  StartConsentFlow();
}

// Runs in two stages, an information update and then the form if one is required. An error in
// either stage ends the flow with analytics started; without an error, CanRequestAds decides.
void Quantora::StartConsentFlow() {
  const engine::Ref<Quantora> self(this);
  // The consent service may answer from another thread: everything after it runs on the main thread.
  auto onMain = [queue = mainThread_, mainId = mainThreadId_](std::function<void()> step) {
    // An answer already on the main thread runs at once, any other is posted. The lambda holds
    // copies of the queue and the id, so it touches no controller member from a foreign thread.
    if (std::this_thread::get_id() == mainId)
      step();
    else
      queue->Post(std::move(step));
  };
  auto formDismissed = [self, onMain](std::optional<engine::services::ConsentError> formError) {
    onMain([self, formError] {
      Quantora* q = self.Get();
      if (!q) return;
      if (formError) {
        q->RT().Log("Consent form error: " + formError->message);
        q->ConsentFlowEnded(true);
        return;
      }
      q->ConsentFlowEnded(ServiceHub::Of(q->RT()).Consent().CanRequestAds());
    });
  };
  ServiceHub::Of(RT()).Consent().RequestConsentInfoUpdate(
      {isChildDirected}, [self, onMain, formDismissed](std::optional<engine::services::ConsentError> error) {
        onMain([self, error, formDismissed] {
          Quantora* q = self.Get();
          if (!q) return;
          if (error) {
            q->log("Error in OnConsentInfoUpdated " + error->message);
            q->ConsentFlowEnded(true);
            return;
          }
          // The flow is not over here; it ends in formDismissed, which receives the form's result.
          ServiceHub::Of(q->RT()).Consent().LoadAndShowConsentFormIfRequired(formDismissed);
        });
      });
}

// hasUserConsent is read from the service whatever the argument says, so after a consent error
// analytics can start while hasUserConsent is false. Analytics only gets a flag here, and the next
// OnFrame starts it.
void Quantora::ConsentFlowEnded(bool startAnalytics) {
  hasUserConsent = ServiceHub::Of(RT()).Consent().CanRequestAds();
  if (startAnalytics) {
    StartTelemetraInitialization = true;
    return;
  }
  // Declined: no analytics, no ad networks, no requests; the app still goes on to the main menu.
  consentDeclined = true;
  log("Consent was not given: ads will not be requested.");
  StartRoutine(MainMenuWithoutAds());
}

engine::Routine Quantora::MainMenuWithoutAds() {
  // Consent can be answered before MainMenuPreload has waited out its frame, so the load may not
  // exist yet; without this wait the menu would never be let through.
  co_await engine::WaitUntil{[this] { return SceneSwitchasyncOperation != nullptr; }};
  setMainmenuScene();
}

engine::Routine Quantora::MainMenuPreload() {
  co_await engine::NextFrame{};
  if (!SceneSwitchasyncOperation) {
    // Loading without activation keeps the splash scene up until setMainmenuScene allows the
    // switch.
    SceneSwitchasyncOperation = RT().Scenes().LoadInBackground(MainMenuSceneName, /*allowActivation=*/false);
    log("Call sent to load MainMenu");
  } else {
    log("SceneSwitchasyncOperation is Now Null.");
  }
}

void Quantora::setMainmenuScene() {
  if (SceneSwitchasyncOperation) {
    SceneSwitchasyncOperation->SetAllowActivation(true);
    log("Call sent to Show MainMenu ");
  } else {
    log("SceneSwitchasyncOperation is Null ");
  }
}

void Quantora::OnFrame() {
  // Each flag is cleared before its work, so a request raised during that work is kept for the
  // next frame. Several requests within one frame become a single run.
  if (StartTelemetraInitialization) {
    StartTelemetraInitialization = false;
    TelemetraManager::Instance().InitializeTelemetra();
  }
  if (flg_openStorefrontReviewDialog) {
    flg_openStorefrontReviewDialog = false;
    showStorefrontReviewFlow();
  }
  if (logLTV) {
    logLTV = false;
    updateUserLevelLTVOnMainThread();
  }
}

// The scene listener stays registered; this only makes it ignore later scene loads.
void Quantora::OnDeactivated() { sceneListening_ = false; }

void Quantora::ATTStatusRecieved(int status) {
  if (OrbiskHelper* helper = OrbiskHelper::Instance()) helper->initializeForiOS();
  // A status of 100 leaves the flag as it was; every other value asks for analytics to start in
  // the next OnFrame.
  if (status != 100) StartTelemetraInitialization = true;
  log("Orbisk Initiated.");
}

// ---- Initialisation ----

void Quantora::initQuantora(engine::services::AdPositionA networkABannerPosition,
                            engine::services::BannerPositionB bannerPosition, bool isDefaultBannerAdaptive) {
  // runOnce is set only after the quality control and review steps, so an exception in those lets
  // a later call try again. An exception after that point is logged and not retried.
  if (runOnce) return;
  RT().Log("SDK VERSION: " + sdkVersion);
  NetworkBBannerPosition = bannerPosition;
  NetworkABannerPosition = networkABannerPosition;
  NetworkABannerSize = engine::services::AdSizeA::Banner();
  try {
    if (EnableQualityControl) {
      engine::services::AndroidBridge& android = ServiceHub::Of(RT()).Android();
      android.CallStatic("QualityControl", "create");
      android.CallStatic("QualityControl", "start");
      log("QC Started");
    }
    prepareStoreReview();
    runOnce = true;
    logEventWithStringValueParameter("SDKInfo", "Version", sdkVersion);
    if (EnableForceUpdate)
      startCheckingForAnUpdate();
    else
      log("App Update is Disabled.");
    // Both flags go up before the banner request and the success callback, so code called from
    // there already sees the package as initialised.
    SDKInitCallSent = true;
    AdsSDKInitialized = true;
    if (EnableBannerOnInit || bannerCalledBeforeInit) {
      log("Show Banner Called Before Init.");
      ShowBanner(Placeholder_Banner, NetworkABannerSize, NetworkABannerPosition, NetworkBBannerPosition);
      bannerCalledBeforeInit = false;
      if (SDKInitSuccessCallback) SDKInitSuccessCallback();
    }
  } catch (const std::exception& e) {
    LogException(&e, "initQuantora");
  }
  // The last fetch stored the switch; before any fetch the built-in configuration's value holds.
  EnableNoInternetCheck = RT().Settings().GetInt("EnableNoInternetCheck", EnableNoInternetCheck ? 1 : 0) == 1;
  log(std::string("Internet Check Value is ") + TrueFalse(EnableNoInternetCheck));
}

// ---- Internet check ----

bool Quantora::isInternetAvailable() {
  ServiceHub& hub = ServiceHub::Of(RT());
  if (hub.NetworkReach().Reachable()) {
    log("Network Aavailable.");
    return true;
  }
  // The event goes out once in the controller's life, however many requests find the network down.
  if (logNoInternetOnceOnly) {
    logNoInternetOnceOnly = false;
    logEvent("NoInternetConnection");
  }
  if (EnableNoInternetCheck) {
    if (NoInternetDialog) NoInternetDialog->SetActive(true);
    // In front of :: the compiler looks only for types and namespaces, so this name means the
    // dialog's class and not the field of the same name used just above. The time scale changes
    // even when no dialog object is set.
    RT().SetTimeScale(NoInternetDialog::kBlockedTimeScale);
    return false;
  }
  log("No Internet Dialog is Disabled.");
  return true;
}

void Quantora::disableNoInternetDialog() {
  // Returns to normal speed, 1, whatever the scale was before the block.
  RT().SetTimeScale(1);
  if (NoInternetDialog) NoInternetDialog->SetActive(false);
}

// ---- Log and toast ----

void Quantora::log(const std::string& msg) {
  std::string line;
  if (EnableLogs) {
    line = "Quantora: " + msg;
  } else if (logOnce) {
    // The first message after logs are off is replaced by this notice; later ones produce nothing.
    logOnce = false;
    line = "Quantora: All Logs are Disabled";
  } else {
    return;
  }
  // Must come before the trace, which moves the text out of line.
  RT().Log(line);
  // The same line under the package's own kind, so that a tool (the ad inspector) lists it without reading its text.
  nlohmann::ordered_json fields;
  fields["text"] = std::move(line);
  RT().Trace("package", std::move(fields));
}

// The explicit std::string arguments select the other overload, so this does not call itself. The
// empty one is enough because with logs off the message is replaced by the notice.
void Quantora::log(const char* msg) {
  // No text is made while the logs are off: the request paths log on every decision.
  if (EnableLogs)
    log(std::string(msg));
  else if (logOnce)
    log(std::string());
}

void Quantora::LogException(const std::exception* e, const std::string& msg) {
  if (!msg.empty()) log("Exception Helper Message: " + msg);
  if (e) log(std::string("Exception: ") + e->what());
}

void Quantora::_ShowAndroidToastMessage(const std::string& message) {
  engine::services::AndroidBridge& android = ServiceHub::Of(RT()).Android();
  if (!android.HasCurrentActivity()) return;
  android.ShowToast(message, engine::services::ToastLength::Short);
}

// ---- Analytics ----

void Quantora::logEvent(const std::string& eventName) { TelemetraManager::Instance().logEvent(eventName); }

void Quantora::logEventWithStringValueParameter(const std::string& eventName, const std::string& parameterName,
                                                const std::string& parameterValue) {
  TelemetraManager::Instance().logEventWithStringValueParameter(eventName, parameterName, parameterValue);
}

void Quantora::logEventWithIntValueParameter(const std::string& eventName, const std::string& parameterName,
                                             long long parameterValue) {
  TelemetraManager::Instance().logEventWithIntValueParameter(eventName, parameterName, parameterValue);
}

void Quantora::logLevelProgression(int levelStatus, int levelType, int LevelNumber, int levelFailReason) {
  // The integers are cast without a range check, so callers must pass values of TelemetraManager's
  // own enumerations.
  TelemetraManager::Instance().logLevelProgression(static_cast<TelemetraManager::LevelStatus>(levelStatus),
                                                   static_cast<TelemetraManager::LevelType>(levelType), LevelNumber,
                                                   static_cast<TelemetraManager::LevelFailReason>(levelFailReason));
}

void Quantora::logPowerUpUsage(int PowerUpNameStanderdized, const std::string& powerUpNameAsPerGame) {
  TelemetraManager::Instance().logPowerUpUsage(static_cast<TelemetraManager::PowerUpNames>(PowerUpNameStanderdized),
                                               powerUpNameAsPerGame);
}

// ---- Lifetime value ----

void Quantora::updateUserLevelLTV(double value, const std::string& format) {
  if (!OnMainThreadNow()) {
    // A paid callback off the main thread: the controller is only touched there.
    const engine::Ref<Quantora> self(this);
    // The posted step calls this method again, now on the main thread, so the checks below still
    // apply. If the controller is gone by then, the value is dropped.
    mainThread_->Post([self, value, format] {
      if (Quantora* q = self.Get()) q->updateUserLevelLTV(value, format);
    });
    return;
  }
  // A revenue that is not a plain amount would poison the stored total for good.
  if (!(value >= 0 && value < 1e9)) {
    // NaN fails both comparisons and so lands here, as do negative amounts, infinity and anything
    // from 1e9 up; 0 passes.
    log("Ignoring an ad revenue that is not an amount of 0 or more: " + std::to_string(value));
    return;
  }
  pendingRevenue.emplace_back(value, format);
  AdRevenueByFormat += value;
  AdFormat = format;
  logLTV = true;
}

void Quantora::updateUserLevelLTVOnMainThread() {
  std::vector<std::pair<double, std::string>> taken;
  // Taking the whole list first leaves an empty one for payments that arrive while these are being
  // reported, and the loop never walks a vector that is growing.
  taken.swap(pendingRevenue);
  AdRevenueByFormat = 0;
  for (const auto& [value, format] : taken) {
    // Each payment moves the total on its own. From 1.0, payments of 0.5 and 0.25 give the steps
    // 1.0 to 1.5 and 1.5 to 1.75, so each threshold is tested against the payment that crossed it.
    userLevelLTV = previousOnedayAdRevenueCache + value;
    RT().Settings().SetFloat("userLevelLTV", static_cast<float>(userLevelLTV));
    LogTcpaTelemetraAdRevenueEvent(previousOnedayAdRevenueCache, userLevelLTV, format);
    std::ostringstream line;
    line << "*** " << previousOnedayAdRevenueCache << " : " << value << " : " << userLevelLTV;
    log(line.str());
    // Has to follow the event and the log line, which both need the total from before this
    // payment.
    previousOnedayAdRevenueCache = userLevelLTV;
  }
  // One write for the whole batch instead of one for each payment.
  if (!taken.empty()) RT().Settings().Save();
}

void Quantora::LogTcpaTelemetraAdRevenueEvent(double previousAdsLTV, double currentAdsLTV, const std::string& format) {
  TelemetraManager& telemetra = TelemetraManager::Instance();
  const std::pair<double, const char*> thresholds[] = {{telemetra.LtvDay1Top50, "AdLTV_OneDay_Top50Percent"},
                                                       {telemetra.LtvDay1Top40, "AdLTV_OneDay_Top40Percent"},
                                                       {telemetra.LtvDay1Top30, "AdLTV_OneDay_Top30Percent"},
                                                       {telemetra.LtvDay1Top20, "AdLTV_OneDay_Top20Percent"},
                                                       {telemetra.LtvDay1Top10, "AdLTV_OneDay_Top10Percent"}};
  for (const auto& [threshold, name] : thresholds) {
    // Only the step that crosses a threshold counts. For a threshold of 1.5, going from 1.0 to 1.5
    // reports it, and 1.5 to 1.75 does not because the earlier total is no longer below it. One
    // large payment can cross several thresholds, and each gets its own event.
    if (!(previousAdsLTV < threshold && currentAdsLTV >= threshold)) continue;
    thresholdEventName = name;
    if (!telemetra.isTelemetraOkToUse()) {
      log("Telemetra not Working.");
      continue;
    }
    // A failure is caught for each event, so the remaining thresholds are still tested and the
    // caller goes on to advance its total.
    try {
      ServiceHub::Of(RT()).Analytics().LogEvent(
          name, std::vector<engine::services::Parameter>{{"value", currentAdsLTV}, {"Format", format}});
      std::ostringstream line;
      line << "LTV Logged: " << currentAdsLTV << ": With Event: : " << name;
      log(line.str());
    } catch (const std::exception& e) {
      LogException(&e, "LogTcpaTelemetraAdRevenueEvent");
    }
  }
}

// ---- Remote configuration ----

long long Quantora::getRemoteLong(const std::string& key, long long DefaultValue) {
  return TelemetraManager::Instance().getRemoteLong(key, DefaultValue);
}

bool Quantora::getRemoteValuebool(const std::string& key, bool DefaultValue) {
  return TelemetraManager::Instance().getRemoteValuebool(key, DefaultValue);
}

double Quantora::getValueDouble(const std::string& key, double DefaultValue) {
  return TelemetraManager::Instance().getValueDouble(key, DefaultValue);
}

std::string Quantora::getValueString(const std::string& key, const std::string& DefaultValue) {
  return TelemetraManager::Instance().getValueString(key, DefaultValue);
}

void Quantora::setTelemetraRemoteFuntionsForGameLogic(std::function<void(std::map<std::string, std::string>&)> custom,
                                                      Callback PullGameLogicRemoteFuntion) {
  TelemetraManager::Instance().setTelemetraRemoteValuesGameLogicFN(std::move(custom),
                                                                   std::move(PullGameLogicRemoteFuntion));
}

void Quantora::setOrbiskFuntionsForGameLogic(Callback PullGameLogicRemoteFuntion) {
  OrbiskHelper* helper = OrbiskHelper::Instance();
  // Tested before the EnableOrbisk switch, so the callback is kept even while Orbisk is off;
  // OnCreated hands it over if Orbisk is enabled and a helper exists by then.
  if (!helper) {
    orbiskHelperRemoteFuntion = std::move(PullGameLogicRemoteFuntion);
    log("Orbisk Helper is not created yet. The remote callback will be handed over later.");
    return;
  }
  if (!EnableOrbisk) {
    log("Orbisk is used but it is switched off on Quantora.");
    return;
  }
  helper->setRemoteConfigOnSuccess(std::move(PullGameLogicRemoteFuntion));
  // Stops OnCreated from later handing over an older stored callback in place of this one.
  callOrbiskRemoteOnce = true;
}

}  // namespace quantora
