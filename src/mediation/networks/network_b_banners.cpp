#include "mediation/networks/network_b_banners.h"

#include <exception>

#include "mediation/quantora.h"
#include "platform/color.h"

namespace quantora {

using engine::services::AdInfoB;
using engine::services::BannerPositionB;
using engine::services::ErrorInfoB;

void NetworkBBanners::OnCreated() { ClaimInstance(*this); }

void NetworkBBanners::OnFirstFrame() {
  engine::services::AdNetworkB& network = Services().NetworkB();
  // Every callback may come from any thread: each reaches the controller on the main thread.
  const MainThreadHandOver main(*this);
  using Info = const AdInfoB&;
  using Error = const ErrorInfoB&;
  using Unit = const std::string&;
  engine::services::BannerHandlersB banner;
  banner.loaded = main.Wrap<Unit, Info>([this](Unit unit, Info info) { SimpleHandleOnAdLoaded(unit, info); });
  banner.loadFailed = main.Wrap<Unit, Error>([this](Unit unit, Error e) { SimpleHandleOnAdFailedToLoad(unit, e); });
  banner.clicked = main.Wrap<Unit, Info>([this](Unit unit, Info info) { onBannerClicked(unit, info); });
  // Revenue may come from another thread: the whole paid event is handed over.
  banner.revenuePaid = [queue = RT().HandOver()](const std::string&, const AdInfoB& info) {
    HandOverPaid(queue, ReportFormat::Banner, info);
  };
  bannerSubscription_ = network.SubscribeBanner(engine::services::AdFormatB::Banner, std::move(banner));

  engine::services::BannerHandlersB big;
  big.loaded = main.Wrap<Unit, Info>([this](Unit unit, Info info) { BigHandleOnAdLoaded(unit, info); });
  big.loadFailed = main.Wrap<Unit, Error>([this](Unit unit, Error e) { BigHandleOnAdFailedToLoad(unit, e); });
  big.clicked = main.Wrap<Unit, Info>([this](Unit unit, Info info) { onBigBannerClicked(unit, info); });
  big.revenuePaid = [queue = RT().HandOver()](const std::string&, const AdInfoB& info) {
    HandOverPaid(queue, ReportFormat::MedRect, info);
  };
  bigBannerSubscription_ = network.SubscribeBanner(engine::services::AdFormatB::MediumRectangle, std::move(big));
}

void NetworkBBanners::OnDestroyed() {
  if (!bannerSubscription_ && !bigBannerSubscription_) return;
  engine::services::AdNetworkB& network = Services().NetworkB();
  if (bannerSubscription_) network.Unsubscribe(bannerSubscription_);
  if (bigBannerSubscription_) network.Unsubscribe(bigBannerSubscription_);
  bannerSubscription_ = bigBannerSubscription_ = 0;
}

void NetworkBBanners::ShowBanner(BannerPositionB bannerPosition, bool canBannerBeAdaptive) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->bannerHideCallSent = false;
  CurrentSimpleBannerPosition = bannerPosition;
  engine::services::AdNetworkB& network = Services().NetworkB();
  if (!network.IsInitialized()) {
    q->bannerCalledBeforeInit = true;
    owedBanner_ = true;
    CurrentBannerTypeIsAdaptive = canBannerBeAdaptive;
    q->log(" Calling Show Banner SDK is not Initialized. Make sure you have called init funtion.");
    return;
  }
  owedBanner_ = false;
  const std::string& unit = q->NetworkBBannerUnitID;
  network.CreateBanner(unit, bannerPosition);
  if (canBannerBeAdaptive) {
    network.SetBannerExtraParameter(unit, "adaptive_banner", "true");
    q->log("Showing Adaptive Banner");
  } else {
    network.SetBannerBackgroundColor(unit, engine::Color::Black());
    q->log("Showing Banner: Size Banner");
  }
  network.ShowBanner(unit);
  ReportNetworkB(ReportStatus::AdRequest, ReportFormat::Banner, q->Placeholder_Banner);
}

void NetworkBBanners::hideBanner() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->bannerHideCallSent = true;
  q->bannerBeingShown = false;
  owedBanner_ = false;
  try {
    Services().NetworkB().DestroyBanner(q->NetworkBBannerUnitID);
  } catch (const std::exception& e) {
    q->log(std::string("Exception While Hiding Banner ") + e.what());
  }
}

void NetworkBBanners::OnNetworkInitialised() {
  Quantora* q = Quantora::Instance();
  if (!q || !owedBanner_ || !q->AdsSDKInitialized) return;
  q->log("Showing the Banner asked for before NetworkB was Initialized.");
  ShowBanner(CurrentSimpleBannerPosition, CurrentBannerTypeIsAdaptive);
}

void NetworkBBanners::showBigBanner(BannerPositionB bigBannerPosition) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->bigBannerHideCallSent = false;
  CurrentBigBannerPosition = bigBannerPosition;
  engine::services::AdNetworkB& network = Services().NetworkB();
  if (!network.IsInitialized()) {
    q->log("SDK is not Initialized. Make sure you have called init function.");
    return;
  }
  ReportNetworkB(ReportStatus::AdRequest, ReportFormat::MedRect, q->Placeholder_BigBanner);
  network.CreateMRec(q->NetworkBBigBannerUnitID, bigBannerPosition);
  network.ShowMRec(q->NetworkBBigBannerUnitID);
}

void NetworkBBanners::hideBigBanner() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->bigBannerHideCallSent = true;
  q->BigbannerBeingShown = false;
  Services().NetworkB().DestroyMRec(q->NetworkBBigBannerUnitID);
}

void NetworkBBanners::SimpleHandleOnAdLoaded(const std::string& unit, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BannerHandleAdLoaded event received");
  if (q->bannerHideCallSent) {
    hideBanner();
    q->bannerHideCallSent = false;
  } else {
    q->bannerBeingShown = true;
  }
}

void NetworkBBanners::SimpleHandleOnAdFailedToLoad(const std::string& unit, const ErrorInfoB& error) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BannerHandleFailedToReceiveAd event received with message: " + error.message);
  q->bannerBeingShown = false;
}

void NetworkBBanners::OnAdRevenuePaidEventBanner(const std::string& unit, const AdInfoB& info) {
  HandOverPaid(RT().HandOver(), ReportFormat::Banner, info);
}

void NetworkBBanners::onBannerClicked(const std::string& unit, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BannerAd Clicked");
  // The user leaves for the banner's content: coming back must not bring an app-open ad at once.
  q->pauseOpenAdsTemporarily();
  q->enableOpenAdsWhichWereTemporarilyPaused();
  q->isBannerClicked = true;
  ReportNetworkB(ReportStatus::AdClick, ReportFormat::Banner, q->Placeholder_Banner, &info);
}

void NetworkBBanners::BigHandleOnAdLoaded(const std::string& unit, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BigBannerHandleAdLoaded event received");
  if (q->bigBannerHideCallSent) {
    hideBigBanner();
    q->bigBannerHideCallSent = false;
  } else {
    q->BigbannerBeingShown = true;
  }
}

void NetworkBBanners::BigHandleOnAdFailedToLoad(const std::string& unit, const ErrorInfoB& error) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BigBannerHandleFailedToReceiveAd event received with message: " + error.message);
  q->BigbannerBeingShown = false;
}

void NetworkBBanners::OnAdRevenuePaidEventBigBanner(const std::string& unit, const AdInfoB& info) {
  HandOverPaid(RT().HandOver(), ReportFormat::MedRect, info);
}

void NetworkBBanners::onBigBannerClicked(const std::string& unit, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BigBannerAd Clicked");
  q->pauseOpenAdsTemporarily();
  q->enableOpenAdsWhichWereTemporarilyPaused();
  q->isBannerClicked = true;
  ReportNetworkB(ReportStatus::AdClick, ReportFormat::MedRect, q->Placeholder_BigBanner, &info);
}

}  // namespace quantora
