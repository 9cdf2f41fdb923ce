/*
 * Loads, presents and reports network B's app-open ads and brings up the ad networks at launch.
 * The base class drives the flow: its OnFrame consumes flags and calls the overrides here, and the
 * network's events come back through the OnAppOpen methods into the base's Handle methods. A
 * launch load is marked by flg_loadOpenAdonStartUpForInterLoading until a loaded or failed event
 * clears it, and either outcome keeps the first interstitial from waiting a whole interval.
 */
#include "mediation/networks/network_b_open_ads.h"

#include <sstream>

#include "mediation/networks/first_loads.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"

namespace quantora {

using engine::services::AdFormatB;
using engine::services::AdInfoB;
using engine::services::ErrorInfoB;

void NetworkBOpenAds::OnCreated() {
  ClaimInstance(*this);
  // Gives the age logged by IsOpenAdAvailable a sensible start before any ad has loaded;
  // HandleLoaded resets it with each ad.
  loadTime = UtcNow();
}

void NetworkBOpenAds::OnFirstFrame() {
  // Every callback may come from any thread: each reaches the controller on the main thread.
  const MainThreadHandOver main(*this);
  using Info = const AdInfoB&;
  using Error = const ErrorInfoB&;
  using Unit = const std::string&;
  engine::services::FullScreenHandlersB h;
  h.displayed = main.Wrap<Unit, Info>([this](Unit unit, Info info) { OnAppOpenDisplayedEvent(unit, info); });
  h.displayFailed = main.Wrap<Unit, Error, Info>(
      [this](Unit unit, Error error, Info info) { OnAppOpenDisplayFailedEvent(unit, error, info); });
  h.hidden = main.Wrap<Unit, Info>([this](Unit unit, Info info) { OnAppOpenHiddenEvent(unit, info); });
  h.loadFailed = main.Wrap<Unit, Error>([this](Unit unit, Error error) { OnAppOpenLoadFailedEvent(unit, error); });
  h.loaded = main.Wrap<Unit, Info>([this](Unit unit, Info info) { OnAppOpenLoadedEvent(unit, info); });
  // Revenue may come from another thread: the whole paid event is handed over.
  h.revenuePaid = [queue = RT().HandOver()](const std::string&, const AdInfoB& info) {
    HandOverPaid(queue, ReportFormat::OpenAd, info);
  };
  h.clicked = main.Wrap<Unit, Info>([this](Unit unit, Info info) { OnAppOpenClickedEvent(unit, info); });
  subscription_ = Services().NetworkB().Subscribe(AdFormatB::AppOpen, std::move(h));
}

void NetworkBOpenAds::OnDestroyed() {
  // The id is 0 if the object goes away before its first frame, when nothing has been subscribed.
  if (subscription_) Services().NetworkB().Unsubscribe(subscription_);
  subscription_ = 0;
}

void NetworkBOpenAds::LoadOpenAds() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("Loading Open Ads. ");
  Services().NetworkB().Load(AdFormatB::AppOpen, q->NetworkBOpenAdID);
}

bool NetworkBOpenAds::IsOpenAdAvailable() {
  Quantora* q = Quantora::Instance();
  if (!q) return false;
  const bool ready = Services().NetworkB().IsReady(AdFormatB::AppOpen, q->NetworkBOpenAdID);
  // Age runs from the last loaded event: 5400 seconds give 1.5 hours. An ad the network still
  // calls ready is refused once its age reaches kFreshHours, and showOpenAds then asks for a new
  // one.
  const double hours = SecondsSince(loadTime) / 3600.0;
  std::ostringstream line;
  line << "NetworkB OpenAd age: " << hours << " hours, ad held: " << (ready ? "True" : "False");
  q->log(line.str());
  return ready && hours < kFreshHours;
}

void NetworkBOpenAds::InternalOpeanAdOnStartup() {
  // On the launch path network A starts only after B has answered, from inside B's callback, so
  // the launch ad is requested before A's initialisation begins.
  InitialiseNetworkB(false, [this] {
    // True only when a new load was really asked for. If the ad is already there or launch ads are
    // disabled, no event should be treated as the launch load's answer.
    if (RequestLaunchAd()) flg_loadOpenAdonStartUpForInterLoading = true;
    if (AnyFormatOnNetworkA())
      InitialiseNetworkA([this] { NetworkASDKInnit = true; });
    else
      FormatLog("NetworkA Not Inited for Banners.");
  });
}

void NetworkBOpenAds::InitialiseWithoutLaunchAd() {
  // Loads asked of network B before it has initialised fail: the ad for a later resume waits for it.
  InitialiseNetworkB(false, [this] { flg_LoadOpenAd = true; });
  // No launch ad is at stake here, so A is started at once without waiting for B's answer.
  if (AnyFormatOnNetworkA())
    InitialiseNetworkA([this] { NetworkASDKInnit = true; });
  else
    FormatLog("NetworkA Not Inited for Banners.");
}

void NetworkBOpenAds::LoadNetworkAFirstAds() {
  Quantora* q = Quantora::Instance();
  PlaceholderReader& reader = PlaceholderReader::Instance();
  FirstLoads& loads = FirstLoads::Of(RT());
  RunFirstLoad("loadNetworkAInterAd", loads.loadNetworkAInterAd);
  if (RewardedInterstitialsOnNetworkA()) {
    // RewardedInterstitialsOnNetworkA has just found this record and its RVInter, so both can be
    // used below without another null test.
    const Placeholder* rvInters = reader.getPlceHolderObj(reader.RVInterPlaceholder);
    if (rvInters->RVInter->Enabled) {
      RunFirstLoad("enabelRVInterAds", loads.enabelRVInterAds);
      RunFirstLoad("loadNetworkARVInter", loads.loadNetworkARVInter);
    }
  }
  if (reader.areRewardedNetworkA) {
    ReportNetworkA(ReportStatus::AdRequest, ReportFormat::RewardedVideo, q->Placeholder_RV);
    RunFirstLoad("loadNetworkARewardedAds", loads.loadNetworkARewardedAds);
  }
}

void NetworkBOpenAds::LoadNetworkBFirstAds() {
  Quantora* q = Quantora::Instance();
  const PlaceholderReader& reader = PlaceholderReader::Instance();
  if (reader.areInterNetworkB) {
    ReportNetworkB(ReportStatus::AdRequest, ReportFormat::Interestitial, q->Placeholder_RV);
    RunFirstLoad("loadNetworkBAd", FirstLoads::Of(RT()).loadNetworkBAd);
  }
  if (reader.areRewardedNetworkB) {
    ReportNetworkB(ReportStatus::AdRequest, ReportFormat::RewardedVideo, q->Placeholder_RV);
    // Goes straight to the network through the base class; unlike the interstitial above, it
    // depends on no registered first load.
    LoadNetworkBRewardedVideo();
  }
}

bool NetworkBOpenAds::CanPresentAd() {
  Quantora* q = Quantora::Instance();
  // Asked again after the short delay before a show. Only readiness counts here; the age was
  // already judged by showOpenAds.
  return q && Services().NetworkB().IsReady(AdFormatB::AppOpen, q->NetworkBOpenAdID);
}

void NetworkBOpenAds::PresentAd() {
  // Relies on showOpenAdInternal having checked the controller and CanPresentAd in the same call,
  // hence no null test.
  Services().NetworkB().Show(AdFormatB::AppOpen, Quantora::Instance()->NetworkBOpenAdID);
}

void NetworkBOpenAds::ReportShowRequest() {
  ReportNetworkB(ReportStatus::AdRequest, ReportFormat::OpenAd, Quantora::Instance()->Placeholder_OpenAd);
}

void NetworkBOpenAds::OnAppOpenDisplayedEvent(const std::string& unit, const AdInfoB& info) { HandleDisplayed(); }

void NetworkBOpenAds::OnAppOpenDisplayFailedEvent(const std::string& unit, const ErrorInfoB& error,
                                                  const AdInfoB& info) {
  HandleFailedToShow(error.message);
}

void NetworkBOpenAds::OnAppOpenHiddenEvent(const std::string& unit, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  HandleClosed();
  // Without multiple open ads a resume never shows one, so reloading would fetch an ad for
  // nothing.
  if (q->getShowMultipleOpenAds()) CallLater("delayLoadCall", kReloadDelaySeconds);
}

void NetworkBOpenAds::OnAppOpenLoadFailedEvent(const std::string& unit, const ErrorInfoB& error) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  HandleLoadFailed(error.message);
  if (flg_loadOpenAdonStartUpForInterLoading) {
    flg_loadOpenAdonStartUpForInterLoading = false;
    // No start-up ad came: the first interstitial is not held back by a whole interval either.
    q->lastAdShownTime = UtcNow() - std::chrono::seconds(q->adTimerInter);
    q->log("Setting LAST at onOpenAdFailed");
  }
}

void NetworkBOpenAds::OnAppOpenLoadedEvent(const std::string& unit, const AdInfoB& info) {
  HandleLoaded();
  if (flg_loadOpenAdonStartUpForInterLoading) {
    flg_loadOpenAdonStartUpForInterLoading = false;
    // Tells HandleClosed that the ad being closed is the launch ad, so it sets lastAdShownTime
    // back by adTimerInter once.
    flg_temp = true;
  }
}

void NetworkBOpenAds::OnAppOpenRevenuePaidEvent(const std::string& unit, const AdInfoB& info) {
  HandOverPaid(RT().HandOver(), ReportFormat::OpenAd, info);
}

void NetworkBOpenAds::OnAppOpenClickedEvent(const std::string& unit, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  ReportNetworkB(ReportStatus::AdClick, ReportFormat::OpenAd, q->Placeholder_OpenAd, &info);
}

}  // namespace quantora
