/*
 * Loads, holds and presents network A's app-open ad, and starts the ad networks and the first
 * loads of the other full-screen formats. LoadOpenAds asks for an ad, and its callback replaces
 * the held one, attaches handlers and reports the load. Show events return through those handlers
 * on the main thread and are dropped when their ad is no longer held. Forget detaches and destroys
 * the held ad, both before a new one takes its place and when a shown one is finished.
 */
#include "mediation/networks/network_a_open_ads.h"

#include <cmath>
#include <sstream>

#include "mediation/networks/first_loads.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"

namespace quantora {

using engine::services::AdFormatA;
using engine::services::FullScreenAdA;

void NetworkAOpenAds::OnCreated() {
  ClaimInstance(*this);
  // Gives IsOpenAdAvailable a real time to measure from before any load, since it logs an age even
  // when no ad is held.
  loadTime = UtcNow();
}

void NetworkAOpenAds::OnDestroyed() { Forget(); }

// Handlers are cleared before Destroy so that the ad's end does not come back as an event. With no
// ad held, it returns without touching the screen flags.
void NetworkAOpenAds::Forget() {
  if (!appOpenAd) return;
  appOpenAd->SetHandlers({});
  appOpenAd->Destroy();
  appOpenAd.reset();
  // An ad let go while on screen never reports its close: the screen is free again.
  if (holdsScreen) {
    isShowingOpenAd = false;
    ReleaseScreen();
  }
}

void NetworkAOpenAds::ForgetUnshowableAd() { Forget(); }

engine::services::FullScreenHandlersA NetworkAOpenAds::HandlersFor(const std::shared_ptr<FullScreenAdA>& ad) {
  const MainThreadHandOver main(*this);
  // Weak because the ad keeps these handlers: a shared pointer in them would keep it alive through
  // itself.
  std::weak_ptr<FullScreenAdA> weak = ad;
  auto current = [this, weak] {
    auto live = weak.lock();
    return live && live == appOpenAd;
  };
  engine::services::FullScreenHandlersA h;
  // The whole paid event is handed to the main thread, from whichever thread it comes.
  h.paid = [queue = RT().HandOver()](const engine::services::AdValueA& value) {
    HandOverPaid(queue, ReportFormat::OpenAd, value);
  };
  h.impression = [main, current, this] {
    main.Run([current, this] {
      if (current()) HandleAdImpressionRecorded();
    });
  };
  h.clicked = [main, current, this] {
    main.Run([current, this] {
      if (current()) HandleAdClicked();
    });
  };
  h.opened = [main, current, this] {
    main.Run([current, this] {
      if (current()) HandleAdOpened();
    });
  };
  h.closed = [main, current, this] {
    main.Run([current, this] {
      if (current()) HandleAdClosed();
    });
  };
  h.failedToShow = [main, current, this](const engine::services::AdErrorA& error) {
    main.Run([current, this, error] {
      if (current()) HandleAdFailedToOpen(error);
    });
  };
  return h;
}

void NetworkAOpenAds::LoadOpenAds() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  adRequest = {};
  q->log("Loading OpenAds!");
  // Wrap brings the result to the main thread and drops it if this component is gone by then,
  // which makes capturing `this` valid.
  Services().NetworkA().Load(
      AdFormatA::AppOpen, q->NetworkAOpenAdID, adRequest,
      MainThreadHandOver(*this).Wrap<std::shared_ptr<FullScreenAdA>, std::optional<engine::services::AdErrorA>>(
          [this](std::shared_ptr<FullScreenAdA> ad, std::optional<engine::services::AdErrorA> error) {
            // A failed load returns before Forget, so an ad already held stays available. The
            // fallback text covers a failure that comes without an error.
            if (!ad) {
              HandleLoadFailed(error ? error->message : std::string("no ad"));
              return;
            }
            RT().Log("NetworkA App open ad loaded with response : " + ad->ResponseInfo());
            // The order matters: the old ad is let go first, the new one is stored before its
            // handlers are attached because they compare against appOpenAd, and HandleLoaded runs
            // once the ad is in place.
            Forget();
            appOpenAd = std::move(ad);
            appOpenAd->SetHandlers(HandlersFor(appOpenAd));
            HandleLoaded();
          }));
}

bool NetworkAOpenAds::IsOpenAdAvailable() {
  // The age is compared in hours: 5400 seconds become 1.5.
  const double hours = SecondsSince(loadTime) / 3600.0;
  std::ostringstream line;
  line << "NetworkA OpenAd age: " << hours << " hours, ad held: " << (appOpenAd ? "True" : "False");
  FormatLog(line.str());
  return appOpenAd && hours < kFreshHours;
}

void NetworkAOpenAds::InternalOpeanAdOnStartup() {
  // Network B is started only from network A's callback, after the launch ad has been asked for,
  // so its start-up does not come ahead of that request.
  InitialiseNetworkA([this] {
    if (RequestLaunchAd()) flg_temp = true;
    NetworkASDKInnit = true;
    if (AnyFormatOnNetworkB())
      InitialiseNetworkB(true, {});
    else
      FormatLog("Inters & RV from NetworkA.");
  });
}

void NetworkAOpenAds::InitialiseWithoutLaunchAd() {
  // With no launch ad to put first, network B is started without waiting for network A's callback.
  if (AnyFormatOnNetworkB()) InitialiseNetworkB(false, {});
  InitialiseNetworkA([this] {
    NetworkASDKInnit = true;
    // The ad for a later resume is asked for once the network can serve it.
    flg_LoadOpenAd = true;
  });
}

void NetworkAOpenAds::LoadNetworkAFirstAds() {
  Quantora* q = Quantora::Instance();
  PlaceholderReader& reader = PlaceholderReader::Instance();
  FirstLoads& loads = FirstLoads::Of(RT());
  if (reader.areInterNetworkA) {
    RunFirstLoad("loadNetworkAInterAd", loads.loadNetworkAInterAd);
    ReportNetworkA(ReportStatus::AdRequest, ReportFormat::Interestitial, q->Placeholder_RV);
  }
  if (RewardedInterstitialsOnNetworkA()) {
    const Placeholder* rvInters = reader.getPlceHolderObj(reader.RVInterPlaceholder);
    if (rvInters->RVInter->Enabled) {
      // Must run before the load: the manager it brings to life fills in loadNetworkARVInter when
      // created. `loads` is a reference, so the next line sees the entry just filled.
      RunFirstLoad("enabelRVInterAds", loads.enabelRVInterAds);
      RunFirstLoad("loadNetworkARVInter", loads.loadNetworkARVInter);
      ReportNetworkA(ReportStatus::AdRequest, ReportFormat::RewardedInterestitial, q->Placeholder_RV);
    }
  }
  if (reader.areRewardedNetworkA) {
    ReportNetworkA(ReportStatus::AdRequest, ReportFormat::RewardedVideo, q->Placeholder_RV);
    RunFirstLoad("loadNetworkARewardedAds", loads.loadNetworkARewardedAds);
  }
}

void NetworkAOpenAds::LoadNetworkBFirstAds() {
  Quantora* q = Quantora::Instance();
  // Asked for without a configuration check here, unlike the rewarded video below.
  RunFirstLoad("loadNetworkBAd", FirstLoads::Of(RT()).loadNetworkBAd);
  if (PlaceholderReader::Instance().areRewardedNetworkB) {
    ReportNetworkB(ReportStatus::AdRequest, ReportFormat::RewardedVideo, q->Placeholder_RV);
    LoadNetworkBRewardedVideo();
  }
}

bool NetworkAOpenAds::CanPresentAd() { return appOpenAd && appOpenAd->CanShowAd(); }

// Call only after CanPresentAd has returned true: the held ad is used without a null check.
void NetworkAOpenAds::PresentAd() { appOpenAd->Show(); }

void NetworkAOpenAds::ReportShowRequest() {
  ReportNetworkA(ReportStatus::AdRequest, ReportFormat::OpenAd, Quantora::Instance()->Placeholder_OpenAd);
}

void NetworkAOpenAds::HandleAdPaid(const engine::services::AdValueA& value) {
  HandOverPaid(RT().HandOver(), ReportFormat::OpenAd, value);
}

void NetworkAOpenAds::HandleAdImpressionRecorded() { FormatLog("App open ad recorded an impression."); }

void NetworkAOpenAds::HandleAdClicked() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  RT().Log("App open ad was clicked.");
  ReportNetworkA(ReportStatus::AdClick, ReportFormat::OpenAd, q->Placeholder_OpenAd);
}

void NetworkAOpenAds::HandleAdOpened() { HandleDisplayed(); }

void NetworkAOpenAds::HandleAdClosed() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  HandleClosed();
  if (SplashSceneActive()) flg_stopSceneWaitRoutines = true;
  // With multiple open ads switched off, no reload is scheduled here.
  if (q->getShowMultipleOpenAds()) CallLater("delayLoadCall", kReloadDelaySeconds);
  // A closed ad is spent. Letting it go makes IsOpenAdAvailable and CanPresentAd answer false
  // until another load delivers one.
  Forget();
}

void NetworkAOpenAds::HandleAdFailedToOpen(const engine::services::AdErrorA& error) {
  HandleFailedToShow(error.message);
  // An ad that failed to show never shows: keeping it would report it available for four hours.
  Forget();
}

}  // namespace quantora
