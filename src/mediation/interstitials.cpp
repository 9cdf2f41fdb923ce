/*
 * Decides whether an interstitial may be shown, shows it through NetworkA or one of two NetworkB
 * units, and keeps those slots loaded. A request goes through Decide, which picks an outcome from
 * the placement's record, the session, the interval and ad readiness; ShowInterestitial then acts
 * on it. Network callbacks come back on the main thread through main_, where the close, hidden and
 * failure handlers give back the screen, resume open ads and start the next load. One availability
 * flag per slot gates loading, so a handler has to clear the flag before it asks for a reload. The
 * close callback outlives the request and is run by OnFrame after a NetworkA ad, or directly by
 * the hidden event after a NetworkB ad.
 */
#include "mediation/interstitials.h"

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

// The screen is taken and released under this one name; a release under another name would leave
// it held.
constexpr const char* kFormat = "interstitial";

std::string Name(Placeholders p) { return PlaceholderName(p); }

}  // namespace

void InterestitialsManager::DescribeOperations(engine::Operations<InterestitialsManager>& ops) {
  // RetryLoad schedules the load by this string, so the two spellings have to stay the same.
  ops.Add("loadInterestitials", &InterestitialsManager::loadInterestitials);
}

void InterestitialsManager::OnCreated() {
  services_ = &ServiceHub::Of(RT());
  // Remembers the current thread as the main one, so it has to be built here, and before the
  // handlers below, which each copy it.
  main_ = MainThreadCalls<InterestitialsManager>(*this);
  engine::services::FullScreenHandlersB h;
  using M = InterestitialsManager;
  h.loaded = OnMainThread(main_, &M::NetworkBOnInterstitialLoadedEvent);
  h.loadFailed = OnMainThread(main_, &M::NetworkBOnInterstitialLoadFailedEvent);
  h.displayed = OnMainThread(main_, &M::NetworkBOnInterstitialDisplayedEvent);
  h.displayFailed = OnMainThread(main_, &M::NetworkBOnInterstitialAdFailedToDisplayEvent);
  h.clicked = OnMainThread(main_, &M::NetworkBOnInterstitialClickedEvent);
  h.hidden = OnMainThread(main_, &M::NetworkBOnInterstitialHiddenEvent);
  // May come from another thread: only the hand-over is done there.
  auto queue = main_.Queue();
  // Captures the queue and not the manager, so the paid event does not depend on the manager still
  // being alive.
  h.revenuePaid = [queue](const std::string& unit, const engine::services::AdInfoB& info) {
    PaidAd paid;
    paid.format = Tm::AdFormats::Interestitial;
    paid.networkB = info;
    paid.fullScreen = true;
    HandOverPaidAd(queue, std::move(paid));
  };
  subscription_ = ServiceHub::Of(RT()).NetworkB().Subscribe(AdFormatB::Interstitial, std::move(h));
  PackageLog("NetworkB Callbacks Added.");
}

void InterestitialsManager::OnDestroyed() {
  // Once the manager is gone its close and failure handlers no longer run, so nothing later would
  // give the screen back for an ad still showing.
  ReleaseFullScreen(kFormat);
  if (subscription_) ServiceHub::Of(RT()).NetworkB().Unsubscribe(subscription_);
  // Zero stands for no subscription, which is what the check above tests.
  subscription_ = 0;
  if (NetworkAInterestitialAd) NetworkAInterestitialAd->Destroy();
  NetworkAInterestitialAd.reset();
}

void InterestitialsManager::OnFrame() {
  if (!interAdClosed) return;
  // Lowered before the callback runs, so a close reported during the callback is kept for a later
  // frame instead of being wiped out.
  interAdClosed = false;
  if (InterAdClosedCallBack) {
    auto callback = std::move(InterAdClosedCallBack);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly. Doing this
    // before the call lets the callback request another ad and store a new callback without losing
    // it.
    InterAdClosedCallBack = nullptr;
    callback();
  }
}

// Applies the rules in a fixed order and stops at the first one that refuses: record, switch,
// session, double ad, interval, readiness. It changes none of the manager's fields;
// ShowInterestitial does that from the returned decision.
InterestitialDecision InterestitialsManager::Decide() {
  InterestitialDecision d;
  Quantora* q = Quantora::Instance();
  if (!q) {
    d.reason = "no controller";
    return d;
  }
  // The placement comes from the controller, not from an argument, so Placeholder_Inter has to be
  // set before a show is requested.
  const Placeholders placement = q->Placeholder_Inter;
  d.record = PlaceholderReader::Instance().getPlceHolderObj(placement, AdFormat::Inter);
  if (!d.record || !d.record->Inter) {
    q->log("RV Json Object is Null. Check JSON");
    d.reason = "no record";
    return d;
  }
  const AdType& inter = *d.record->Inter;
  d.networkA = inter.Network == kNetworkA;
  if (!inter.Enabled) {
    if (q->EnableLogs) q->log("Inter are Disabled from Json for Placeholder: " + Name(placement));
    d.reason = "disabled";
    return d;
  }
  // The start session itself is allowed: with StartFromSession 3, session 2 is refused and session
  // 3 passes.
  if (q->SDKsessionNumber < inter.StartFromSession) {
    if (q->EnableLogs)
      q->log("Inters Cannot be Shown Due to Session Number. " + std::to_string(inter.StartFromSession) + "/" +
             std::to_string(q->SDKsessionNumber));
    d.reason = "session";
    return d;
  }
  // Tells ShowInterestitial to keep the new close callback. The refusals above leave an earlier
  // stored callback in place.
  d.pastRecordChecks = true;
  // Handled before the interval check because a follow-up ad is requested right after the first
  // one closed, when lastAdShownTime has just been set.
  if (showDoubleAd || inter.Network == kNetworkBSecondInterstitial) {
    d.doubleAdPath = true;
    // The record may name NetworkA while the second NetworkB unit is used; clearing this makes
    // TraceRefusal report the right network and unit.
    d.networkA = false;
    if (services_->NetworkB().IsReady(AdFormatB::Interstitial, q->NetworkBInterestitialUnitIDWithoutNetworkA)) {
      d.outcome = InterestitialDecision::Outcome::ShowDoubleAd;
    } else {
      q->log("Double Ad is Not Loaded.");
      d.reason = "double ad not loaded";
    }
    return d;
  }
  if (!q->canShowInterBecauseOfTimeCheck()) {
    q->log("Cannot Show Ads because of time.");
    d.reason = "interval";
    return d;
  }
  if (d.networkA) {
    const bool ready = NetworkAInterestitialAd && NetworkAInterestitialAd->CanShowAd();
    // NotLoaded is kept apart from Refused because only NotLoaded logs a failed show and starts a
    // reload.
    d.outcome = ready ? InterestitialDecision::Outcome::ShowNetworkA : InterestitialDecision::Outcome::NotLoaded;
  } else {
    const bool ready = services_->NetworkB().IsReady(AdFormatB::Interstitial, q->NetworkBInterestitialUnitID);
    d.outcome = ready ? InterestitialDecision::Outcome::ShowNetworkB : InterestitialDecision::Outcome::NotLoaded;
  }
  if (d.outcome == InterestitialDecision::Outcome::NotLoaded) d.reason = "not loaded";
  return d;
}

// Network and unit stay empty when there is no controller or no interstitial record, since neither
// can then be named.
void InterestitialsManager::TraceRefusal(const InterestitialDecision& d, const char* reason) const {
  const Quantora* q = Quantora::Instance();
  std::string network, unit;
  if (q && d.record && d.record->Inter) {
    network = std::string(d.networkA ? "A" : "B");
    unit = d.networkA       ? q->NetworkAInterID
           : d.doubleAdPath ? q->NetworkBInterestitialUnitIDWithoutNetworkA
                            : q->NetworkBInterestitialUnitID;
  }
  TraceAdDecision(network, kFormat, "refused", unit, reason);
}

bool InterestitialsManager::ShowInterestitial(std::function<void()> InterestitialAdClosedEvent) {
  Quantora* q = Quantora::Instance();
  if (!q) return false;
  InterestitialDecision d = Decide();
  // A copy is kept because the hidden event, which comes after this call has returned, reads
  // DoubleAds and Network from it.
  if (d.record) interTemp = *d.record;
  // Kept once the record, its switch and the session allow the request, even when a later rule refuses it.
  if (d.pastRecordChecks && InterestitialAdClosedEvent) InterAdClosedCallBack = std::move(InterestitialAdClosedEvent);
  // The follow-up request is used up whether or not its ad was ready, so the next request goes
  // through the normal rules.
  if (d.doubleAdPath) showDoubleAd = false;

  auto& networkB = ServiceHub::Of(RT()).NetworkB();
  switch (d.outcome) {
    case InterestitialDecision::Outcome::Refused:
      TraceRefusal(d, d.reason);
      return false;
    case InterestitialDecision::Outcome::ShowDoubleAd:
      q->log("Showing D Ad or Showing MID 3");
      // Screen and pause come before Show because a callback arriving on the main thread runs at
      // once. A failure reported inside Show would otherwise release first, and the screen would
      // then be taken with nothing showing.
      TakeFullScreen(kFormat);
      q->pauseOpenAdsTemporarily();
      networkB.Show(AdFormatB::Interstitial, q->NetworkBInterestitialUnitIDWithoutNetworkA);
      return true;
    case InterestitialDecision::Outcome::ShowNetworkA:
      TakeFullScreen(kFormat);
      q->pauseOpenAdsTemporarily();
      NetworkAInterestitialAd->Show();
      return true;
    case InterestitialDecision::Outcome::ShowNetworkB:
      TakeFullScreen(kFormat);
      q->pauseOpenAdsTemporarily();
      networkB.Show(AdFormatB::Interstitial, q->NetworkBInterestitialUnitID);
      return true;
    case InterestitialDecision::Outcome::NotLoaded:
      TraceRefusal(d, d.reason);
      if (d.networkA) {
        q->log("NetworkA Inter Ad Failed to Show.");
        Tm::Instance().logNetworkAData(Tm::AdStatus::AdFailedToShow, Tm::AdFormats::Interestitial,
                                       q->Placeholder_Inter);
        // A held ad that can no longer be shown (already shown, or failed) is neither loading nor loaded: without
        // this the reload below would never start again.
        if (NetworkAInterestitialAd && !NetworkAInterestitialAd->CanShowAd()) {
          NetworkAInterestitialAd->Destroy();
          NetworkAInterestitialAd.reset();
          NetworkAAdAvailable = false;
        }
      } else {
        q->log("NetworkB Inter Ad Failed to Show.");
        Tm::Instance().logNetworkBData(Tm::AdStatus::AdFailedToShow, Tm::AdFormats::Interestitial,
                                       q->Placeholder_Inter);
      }
      // Slots whose flag is up are skipped. While a NetworkA load is running no ad is held, so its
      // flag stays up and no second request is sent.
      loadInterestitials();
      return false;
  }
  return false;
}

// Fills each empty slot that the reader's settings call for. With areInterNetworkA and
// DoubleAdsEnabled set, areInterNetworkB unset and all flags down, one NetworkA and one NetworkB
// request go out. NetworkA's flag rises when its load starts; the NetworkB flags are raised by the
// loaded event.
void InterestitialsManager::loadInterestitials() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("Trying to Load Interestitials.");
  const PlaceholderReader& reader = PlaceholderReader::Instance();
  auto& networkB = ServiceHub::Of(RT()).NetworkB();
  if (reader.areInterNetworkA && !NetworkAAdAvailable) {
    Tm::Instance().logNetworkAData(Tm::AdStatus::AdRequest, Tm::AdFormats::Interestitial, q->Placeholder_Inter);
    loadNetworkAInterAd();
    q->log("Call Sent to Load NetworkA Inter 1");
  }
  if (reader.areInterNetworkB && !NetworkBAdAvailable) {
    networkB.Load(AdFormatB::Interstitial, q->NetworkBInterestitialUnitID);
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdRequest, Tm::AdFormats::Interestitial, q->Placeholder_Inter);
    q->log("Call Sent to Load NetworkB Inter 1");
  }
  if (reader.DoubleAdsEnabled && !DoubleAdAvailable) {
    networkB.Load(AdFormatB::Interstitial, q->NetworkBInterestitialUnitIDWithoutNetworkA);
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdRequest, Tm::AdFormats::Interestitial, q->Placeholder_Inter);
    q->log("Call Sent to Load NetworkB Inter 2");
  }
}

void InterestitialsManager::loadNetworkAInterAd() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  if (NetworkAInterestitialAd) NetworkAInterestitialAd->Destroy();
  NetworkAInterestitialAd.reset();
  // Raised before the request, so the flag means loading or loaded and a call made meanwhile does
  // not replace the request. A failed result lowers it again, and the next loadInterestitials call
  // tries anew.
  NetworkAAdAvailable = true;
  const MainThreadCalls<InterestitialsManager> main = main_;
  ServiceHub::Of(RT()).NetworkA().Load(
      AdFormatA::Interstitial, q->NetworkAInterID, engine::services::AdRequestA{},
      [main](std::shared_ptr<engine::services::FullScreenAdA> ad, std::optional<engine::services::AdErrorA> error) {
        main.Run([ad = std::move(ad), error = std::move(error)](InterestitialsManager& m) {
          if (ad && !error) {
            m.NetworkAInterestitialAd = ad;
            m.NetworkAAdAvailable = true;
            m.AttachNetworkAHandlers(ad);
            return;
          }
          // An ad delivered together with an error counts as failed and is destroyed, not kept.
          if (ad) ad->Destroy();
          PackageLog(error ? error->message : std::string("no ad"));
          m.NetworkAAdAvailable = false;
        });
      });
}

void InterestitialsManager::AttachNetworkAHandlers(const std::shared_ptr<engine::services::FullScreenAdA>& ad) {
  const MainThreadCalls<InterestitialsManager> main = main_;
  // Used only to compare identities and never dereferenced. A shared_ptr captured in handlers that
  // the ad itself holds would keep the ad alive.
  const engine::services::FullScreenAdA* which = ad.get();
  engine::services::FullScreenHandlersA h;
  h.opened = [main] { main.Run([](InterestitialsManager&) { PackageLog("NetworkA Inter Ad opened."); }); };
  h.impression = [main] {
    main.Run([](InterestitialsManager&) { PackageLog("NetworkA Inter Ad recorded an impression."); });
  };
  h.clicked = [main] { main.Run([](InterestitialsManager& m) { m.NetworkAOnAdClicked(); }); };
  h.closed = [main, which] { main.Run([which](InterestitialsManager& m) { m.NetworkAOnAdClosed(which); }); };
  h.failedToShow = [main, which](const engine::services::AdErrorA& error) {
    main.Run([which, error](InterestitialsManager& m) { m.NetworkAOnAdFailedToShow(which, error); });
  };
  auto queue = main_.Queue();
  h.paid = [queue](const engine::services::AdValueA& value) {
    PaidAd paid;
    paid.format = Tm::AdFormats::Interestitial;
    paid.networkA = value;
    paid.fullScreen = true;
    HandOverPaidAd(queue, std::move(paid));
  };
  ad->SetHandlers(std::move(h));
}

void InterestitialsManager::NetworkAOnAdClicked() {
  if (Quantora* q = Quantora::Instance())
    Tm::Instance().logNetworkAData(Tm::AdStatus::AdClick, Tm::AdFormats::Interestitial, q->Placeholder_Inter);
}

void InterestitialsManager::NetworkAOnAdClosed(const engine::services::FullScreenAdA* ad) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  PackageLog("NetworkA Inter Ad closed.");
  ReleaseFullScreen(kFormat);
  // A late close from an ad that has been replaced must not mark the current one as gone. For the
  // current ad the flag has to drop before loadInterestitials, or the reload would be skipped.
  if (ad == NetworkAInterestitialAd.get()) NetworkAAdAvailable = false;
  q->lastAdShownTime = engine::services::ServiceHub::Of(RT()).UtcClock().UtcNow();
  loadInterestitials();
  q->AdShowingAtTheMoment = false;
  // Only marks the close; OnFrame runs the stored callback later, after this handler has finished
  // its state changes.
  interAdClosed = true;
  q->enableOpenAdsWhichWereTemporarilyPaused();
}

// The screen and open ads are restored whichever ad failed, but only the ad still held is
// destroyed and replaced. lastAdShownTime stays as it was, so a failed show does not restart the
// interval.
void InterestitialsManager::NetworkAOnAdFailedToShow(const engine::services::FullScreenAdA* ad,
                                                     const engine::services::AdErrorA& error) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log(error.message);
  ReleaseFullScreen(kFormat);
  q->enableOpenAdsWhichWereTemporarilyPaused();
  // A failed ad cannot be shown again: let it go and load another one.
  if (ad == NetworkAInterestitialAd.get() && NetworkAInterestitialAd) {
    NetworkAInterestitialAd->Destroy();
    NetworkAInterestitialAd.reset();
    NetworkAAdAvailable = false;
    loadInterestitials();
  }
}

// Unlike loadInterestitials, it does not consult areInterNetworkB, and it raises the first unit's
// flag before the request, so a repeated call sends no second one for that unit.
void InterestitialsManager::loadNetworkBAd() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  auto& networkB = ServiceHub::Of(RT()).NetworkB();
  if (!NetworkBAdAvailable) {
    NetworkBAdAvailable = true;
    networkB.Load(AdFormatB::Interstitial, q->NetworkBInterestitialUnitID);
    q->log("Call Sent to Load NetworkB Inter For the First Time");
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdRequest, Tm::AdFormats::Interestitial, q->Placeholder_Inter);
  }
  if (PlaceholderReader::Instance().DoubleAdsEnabled && !DoubleAdAvailable) {
    networkB.Load(AdFormatB::Interstitial, q->NetworkBInterestitialUnitIDWithoutNetworkA);
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdRequest, Tm::AdFormats::Interestitial, q->Placeholder_Inter);
  }
}

// Answers for loading only: the switch, session and interval are not checked, so a show may still
// be refused after true. A false answer also starts a load, which can make a later call succeed.
bool InterestitialsManager::isInterestitialReadyToShow(Placeholders placeholer) {
  Quantora* q = Quantora::Instance();
  if (!q) return false;
  const Placeholder* record = PlaceholderReader::Instance().getPlceHolderObj(placeholer, AdFormat::Inter);
  if (!record || !record->Inter) return false;
  interTemp = *record;
  bool ready;
  if (interTemp->Inter->Network == kNetworkA)
    ready = NetworkAInterestitialAd && NetworkAInterestitialAd->CanShowAd();
  else
    ready = ServiceHub::Of(RT()).NetworkB().IsReady(AdFormatB::Interstitial, q->NetworkBInterestitialUnitID);
  if (!ready) loadInterestitials();
  return ready;
}

void InterestitialsManager::NetworkBOnInterstitialLoadedEvent(const std::string& unit,
                                                              const engine::services::AdInfoB&) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // Both NetworkB slots share one subscription, so the unit id decides which flag an event belongs
  // to.
  if (unit == q->NetworkBInterestitialUnitID) {
    NetworkBAdAvailable = true;
    q->log("NetworkB Inter Ad Loaded 1");
  } else if (unit == q->NetworkBInterestitialUnitIDWithoutNetworkA) {
    DoubleAdAvailable = true;
    q->log("NetworkB Inter Ad Loaded 2");
  }
}

void InterestitialsManager::NetworkBOnInterstitialLoadFailedEvent(const std::string& unit,
                                                                  const engine::services::ErrorInfoB& error) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log(error.message);
  // The flag is lowered before the retry is scheduled; otherwise loadInterestitials would take the
  // slot as filled and skip it.
  if (unit == q->NetworkBInterestitialUnitID) NetworkBAdAvailable = false;
  if (unit == q->NetworkBInterestitialUnitIDWithoutNetworkA) DoubleAdAvailable = false;
  RetryLoad();
}

void InterestitialsManager::NetworkBOnInterstitialAdFailedToDisplayEvent(const std::string& unit,
                                                                         const engine::services::ErrorInfoB& error,
                                                                         const engine::services::AdInfoB&) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log(error.message);
  ReleaseFullScreen(kFormat);
  q->enableOpenAdsWhichWereTemporarilyPaused();
  if (unit == q->NetworkBInterestitialUnitID) NetworkBAdAvailable = false;
  if (unit == q->NetworkBInterestitialUnitIDWithoutNetworkA) DoubleAdAvailable = false;
  RetryLoad();
}

void InterestitialsManager::RetryLoad() {
  ++retryAttempt;
  // The delay doubles with each failure and stops growing at the sixth: attempt 1 gives 2, attempt
  // 3 gives 8, attempt 6 and later give 64. Both NetworkB units share the count.
  retryDelay = std::pow(2.0, std::min(6, retryAttempt));
  CallLater("loadInterestitials", retryDelay);
}

void InterestitialsManager::NetworkBOnInterstitialDisplayedEvent(const std::string&, const engine::services::AdInfoB&) {
  PackageLog("NetworkB Inter Ad displayed.");
}

void InterestitialsManager::NetworkBOnInterstitialClickedEvent(const std::string&,
                                                               const engine::services::AdInfoB& info) {
  if (Quantora* q = Quantora::Instance())
    Tm::Instance().logNetworkBData(Tm::AdStatus::AdClick, Tm::AdFormats::Interestitial, q->Placeholder_Inter, info);
}

void InterestitialsManager::NetworkBOnInterstitialHiddenEvent(const std::string& unit,
                                                              const engine::services::AdInfoB&) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("InterHandleAdClosed event received");
  ReleaseFullScreen(kFormat);
  q->lastAdShownTime = ServiceHub::Of(RT()).UtcClock().UtcNow();
  q->AdShowingAtTheMoment = false;
  // Runs before any follow-up ad is requested, so with double ads the caller is told after the
  // first ad, not after the second.
  if (InterAdClosedCallBack) {
    auto callback = std::move(InterAdClosedCallBack);
    InterAdClosedCallBack = nullptr;
    callback();
  }
  // Has to come before the follow-up show below, which pauses open ads again; resuming afterwards
  // would undo that pause.
  q->enableOpenAdsWhichWereTemporarilyPaused();
  if (unit == q->NetworkBInterestitialUnitID) {
    NetworkBAdAvailable = false;
    const std::string placement = Name(q->Placeholder_Inter);
    // A placement set to the second unit gets no follow-up, as its own ad already comes from that
    // unit.
    if (interTemp && interTemp->Inter && interTemp->Inter->DoubleAds &&
        interTemp->Inter->Network != kNetworkBSecondInterstitial) {
      showDoubleAd = true;
      q->log("Showing Double Ads. For " + placement);
      // Passes no callback, as the caller's has already been handed its turn above. With
      // showDoubleAd set, Decide takes the second unit and skips the interval.
      ShowInterestitial(nullptr);
    } else {
      q->log("No Double Ads Enabled." + placement);
      loadInterestitials();
    }
  } else if (unit == q->NetworkBInterestitialUnitIDWithoutNetworkA) {
    // The second unit's close never sets showDoubleAd, so a chain ends after two ads. The reload
    // here can also refill the first slot, left empty when the follow-up was shown.
    DoubleAdAvailable = false;
    loadInterestitials();
  }
}

void InterestitialsManager::NetworkBOnAdRevenuePaidEvent(const std::string&, const engine::services::AdInfoB& info) {
  PaidAd paid;
  paid.format = Tm::AdFormats::Interestitial;
  paid.networkB = info;
  paid.fullScreen = true;
  HandOverPaidAd(main_.Queue(), std::move(paid));
}

}  // namespace quantora
