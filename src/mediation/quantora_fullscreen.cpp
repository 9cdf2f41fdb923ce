// The controller's interstitial, rewarded-video and rewarded-interstitial operations: each checks what the
// controller owns (the internet check, initialisation) and hands over to its manager.
#include <exception>
#include <string>

#include "mediation/fullscreen_support.h"
#include "mediation/interstitials.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"
#include "mediation/rewarded.h"
#include "mediation/rv_inter.h"
#include "platform/scene_object.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

constexpr const char* kNotInitialized = "!!!!SDK is not Initialized. Make sure you have called init funtion.!!!";
// The user declined consent: start-up went on without ads, and no request reaches a network.
constexpr const char* kNoConsent = "Ads cannot be requested without the user's consent.";

// True (with the log line and the trace) when another full-screen ad holds the screen: the request is refused here,
// since a network would refuse it too, not always with a callback.
bool RefusedOnScreen(Quantora& q, const char* format) {
  // A null holder means the screen is free. Otherwise the string names the kind of ad showing and
  // goes into the log line.
  const char* holder = FullScreenHolder();
  if (!holder) return false;
  // The flag is tested first to spare building the message when logging is off; the trace below is
  // written either way.
  if (q.EnableLogs) q.log(std::string("Cannot show a ") + format + " ad: a " + holder + " ad is on screen.");
  TraceAdDecision("", format, "refused", "", "on screen");
  return true;
}

}  // namespace

// Returns the manager's answer, or false when a gate here refuses. Those refusals do not invoke
// interAdClosed, so a caller waiting on it must carry on by itself when it gets false.
bool Quantora::ShowInterestitial(Placeholders placeHolderName, Callback interAdClosed) {
  try {
    // First: the ad on screen keeps its placement for the events it still reports.
    if (RefusedOnScreen(*this, "interstitial")) return false;
    if (!isInternetAvailable()) {
      log("No Internet to Show Inter Ads");
      TraceAdDecision("", "interstitial", "refused", "", "offline");
      return false;
    }
    // Set once the screen and internet checks pass, but ahead of initialisation and consent, so a
    // request refused by either of those still changes the placement.
    Placeholder_Inter = placeHolderName;
    if (EnableLogs) log(std::string("Trying to show ad for ") + PlaceholderName(placeHolderName));
    if (!AdsSDKInitialized) {
      log(kNotInitialized);
      TraceAdDecision("", "interstitial", "refused", "", "not initialised");
      return false;
    }
    if (!CanRequestAds()) {
      log(kNoConsent);
      TraceAdDecision("", "interstitial", "refused", "", "consent");
      return false;
    }
    InterestitialsManager* manager = InterestitialsManager::Instance();
    if (!manager) {
      TraceAdDecision("", "interstitial", "refused", "", "no manager");
      return false;
    }
    // The callback is moved into the manager and must not be used here afterwards.
    return manager->ShowInterestitial(std::move(interAdClosed));
  } catch (const std::exception& e) {
    log(std::string("Exception While Showing Inter ") + e.what());
    return false;
  }
}

// A missing manager counts as not available. This asks only the manager and does not run the
// internet, initialisation or consent gates of ShowInterestitial, so true is no promise that a
// show will succeed.
bool Quantora::isInterestitialAvailable(Placeholders placeholder) {
  InterestitialsManager* manager = InterestitialsManager::Instance();
  return manager && manager->isInterestitialReadyToShow(placeholder);
}

// Tells whether more than adTimerInter seconds have passed since lastAdShownTime, and keeps the
// answer in tempBoolForTimeCheckInter as well. The comparison is strict: with a timer of 30,
// exactly 30 seconds gives false and anything beyond gives true.
bool Quantora::canShowInterBecauseOfTimeCheck() {
  const UtcTime now = services_->UtcClock().UtcNow();
  // On the clock's own ticks: the decision runs on every request, and no seconds are made unless they are logged.
  tempBoolForTimeCheckInter = now - lastAdShownTime > std::chrono::seconds(adTimerInter);
  if (EnableLogs)
    log("LastAdShow Time: " + std::to_string(engine::services::SecondsBetween(lastAdShownTime, now)) + "/" +
        std::to_string(adTimerInter) + " So Returning: " + (tempBoolForTimeCheckInter ? "True" : "False"));
  return tempBoolForTimeCheckInter;
}

// Has no return value, so the caller learns the outcome through the callbacks. The manager takes
// both of them once the gates here have passed.
void Quantora::showRewardedVideoAds(Placeholders placeHolderName, Callback rewardedAdCompleted,
                                    Callback rewardedFailedCallback) {
  try {
    // First: the ad on screen keeps its placement for the events it still reports.
    if (RefusedOnScreen(*this, "rewarded")) {
      // The failure callback is optional, hence the test before the call.
      if (rewardedFailedCallback) rewardedFailedCallback();
      return;
    }
    // Stored before the initialisation, internet and consent checks, so a refusal by any of them
    // still leaves the new placement set.
    Placeholder_RV = placeHolderName;
    if (EnableLogs) log(std::string("Trying to show ad for ") + PlaceholderName(placeHolderName));
    // The rewarded paths wait only for SDKInitCallSent, whereas interstitials need
    // AdsSDKInitialized.
    if (!SDKInitCallSent) {
      log(kNotInitialized);
      TraceAdDecision("", "rewarded", "refused", "", "not initialised");
      if (rewardedFailedCallback) rewardedFailedCallback();
      return;
    }
    if (!isInternetAvailable()) {
      TraceAdDecision("", "rewarded", "refused", "", "offline");
      _ShowAndroidToastMessage("Rewarded Videos are Not Available. Check your Internet Connection.");
      return;
    }
    if (!CanRequestAds()) {
      log(kNoConsent);
      TraceAdDecision("", "rewarded", "refused", "", "consent");
      _ShowAndroidToastMessage("Rewarded Videos are Not Available. Check your internet connection.");
      return;
    }
    RVManager* manager = RVManager::Instance();
    if (!manager) log("RV MANAGER IS NULL.");
    // A missing manager and a manager that returns false end in the same message to the user. The
    // null test must stay first, as it guards the call after it.
    if (!manager || !manager->showRewardedVideoAds(std::move(rewardedAdCompleted), std::move(rewardedFailedCallback)))
      _ShowAndroidToastMessage("Rewarded Videos are Not Available. Check your internet connection.");
  } catch (const std::exception& e) {
    log(std::string("Exception While Showing RVs ") + e.what());
  }
}

bool Quantora::isRewardedVideoAvailable(Placeholders placeholder) {
  RVManager* manager = RVManager::Instance();
  return manager && manager->isRewardedVideoAdAvailable(placeholder);
}

// Runs its own gates, then lets the configuration record decide between network A's rewarded
// interstitial and an ordinary rewarded video.
void Quantora::showRVInter(Placeholders placeHolderName, Callback rewardedAdCompleted,
                           Callback rewardedFailedCallback) {
  try {
    if (RefusedOnScreen(*this, "rewardedInterstitial")) {
      if (rewardedFailedCallback) rewardedFailedCallback();
      return;
    }
    Placeholder_RVInter = placeHolderName;
    if (!SDKInitCallSent) {
      log(kNotInitialized);
      TraceAdDecision("", "rewardedInterstitial", "refused", "", "not initialised");
      if (rewardedFailedCallback) rewardedFailedCallback();
      return;
    }
    if (!isInternetAvailable()) {
      TraceAdDecision("", "rewardedInterstitial", "refused", "", "offline");
      _ShowAndroidToastMessage("Rewarded Videos are Not Available. Check your internet connection.");
      return;
    }
    if (!CanRequestAds()) {
      log(kNoConsent);
      TraceAdDecision("", "rewardedInterstitial", "refused", "", "consent");
      _ShowAndroidToastMessage("Rewarded Videos are Not Available. Check your internet connection.");
      return;
    }
    PlaceholderReader& reader = PlaceholderReader::Instance();
    const Placeholder* record = reader.getPlceHolderObj(reader.RVInterPlaceholder);
    // Folds three cases into one refusal: no record, no RVInter section, or a section that is
    // switched off. Past this check, record->RVInter can be dereferenced.
    const bool enabled = record && record->RVInter && record->RVInter->Enabled;
    if (!enabled) {
      log("Rewarded Inters are Nor NetworkA or They are Not Enabled.");
      TraceAdDecision("", "rewardedInterstitial", "refused", "", "disabled");
      return;
    }
    if (record->RVInter->Network != kNetworkA) {
      // The rewarded-video path repeats its own gates and sets Placeholder_RV too, so both
      // placement fields then hold this request. Its traces carry the format "rewarded".
      showRewardedVideoAds(placeHolderName, std::move(rewardedAdCompleted), std::move(rewardedFailedCallback));
      return;
    }
    NetworkARVInter* manager = NetworkARVInter::Instance();
    // Traced here because no manager exists to do it. When a manager exists but returns false,
    // this function adds only the message to the user.
    if (!manager) TraceAdDecision("A", "rewardedInterstitial", "refused", NetworkARVInterID, "not loaded");
    if (!manager || !manager->showNetworkARVInter(placeHolderName, std::move(rewardedAdCompleted),
                                                  std::move(rewardedFailedCallback)))
      _ShowAndroidToastMessage("Rewarded Videos are Not Available. Check your Internet Connection.");
  } catch (const std::exception& e) {
    log(std::string("Exception While Showing RV Inter ") + e.what());
  }
}

namespace {

// Shared by both ShowRewardedInterStitialHandler overloads. It fills in the offer panel and
// switches it on; no ad is requested here while a panel exists.
void OpenRewardedInterOffer(Quantora& q, Callback Reward, const std::string& msg, bool NoThanksAd, Callback declined,
                            bool isBigBanner) {
  RewardedInterPanel* panel = q.RewardPanel.Get();
  // Without a panel the offer counts as declined: the Revive interstitial is tried first if asked
  // for, its result ignored, then the declined callback runs. Reward is not called.
  if (!panel) {
    if (NoThanksAd) q.ShowInterestitial(Placeholders::Revive);
    if (declined) declined();
    return;
  }
  // All fields are written before the panel is activated, so it never wakes with the previous
  // offer's values. Assigning an empty declined callback also clears one left from an earlier
  // offer.
  panel->Reward = std::move(Reward);
  if (auto* label = panel->RewardMsg.Get()) label->SetText(msg);
  panel->NothankAd = NoThanksAd;
  panel->NoThanksCallBack = std::move(declined);
  panel->For_Big_banner = isBigBanner;
  // Recorded as deferred, not refused, and before activation, so it precedes whatever the panel
  // traces once it is running.
  TraceAdDecision("A", "rewardedInterstitial", "deferred", q.NetworkARVInterID, "countdown");
  panel->Object().SetActive(true);
}

}  // namespace

// Here a refusal can lead to an interstitial, chosen by the flag, and the panel gets no declined
// callback.
void Quantora::ShowRewardedInterStitialHandler(Callback Reward, const std::string& msg, bool NoThanksAd,
                                               bool isBigBanner) {
  OpenRewardedInterOffer(*this, std::move(Reward), msg, NoThanksAd, nullptr, isBigBanner);
}

// Here NoThanksAd is a callback, not a flag: the panel runs with the interstitial option off and
// the callback stored as NoThanksCallBack.
void Quantora::ShowRewardedInterStitialHandler(Callback Reward, const std::string& msg, Callback NoThanksAd,
                                               bool isBigBanner) {
  OpenRewardedInterOffer(*this, std::move(Reward), msg, false, std::move(NoThanksAd), isBigBanner);
}

// Does nothing when RVInterObj no longer resolves to an object.
void Quantora::enabelRVInterAds() {
  if (engine::SceneObject* object = RVInterObj.Get()) object->SetActive(true);
}

// Reflects network A's manager alone. When the record names another network, showRVInter plays a
// rewarded video instead, and isRewardedVideoAvailable is the check that fits.
bool Quantora::isRewardedInterestitialAvailble() {
  NetworkARVInter* manager = NetworkARVInter::Instance();
  return manager && manager->isRewardedIntertitialAvailable();
}

}  // namespace quantora
