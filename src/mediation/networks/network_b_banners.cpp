/*
 * Shows and hides network B's banner and medium rectangle and reports what happens to them. Both
 * formats run through the same Loaded, FailedToLoad and Clicked, where a BannerKind names the
 * controller fields to use. Subscribed events are moved to the main thread first, except revenue,
 * which goes through a hand-over queue. A banner asked for too early is kept as owedBanner_ plus
 * its position and adaptive choice, and OnNetworkInitialised replays it through ShowBanner.
 */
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
  bannerSubscription_ = network.SubscribeBanner(engine::services::AdFormatB::Banner, HandlersFor(kSimpleBannerKind));
  bigBannerSubscription_ =
      network.SubscribeBanner(engine::services::AdFormatB::MediumRectangle, HandlersFor(kBigBannerKind));
}

// The wrapped handlers keep kind by reference for as long as the subscription lives, so pass only
// the long-lived kind constants here; a temporary would leave them dangling.
engine::services::BannerHandlersB NetworkBBanners::HandlersFor(const BannerKind& kind) {
  // Every callback may come from any thread: each reaches the controller on the main thread.
  const MainThreadHandOver main(*this);
  using Info = const AdInfoB&;
  using Error = const ErrorInfoB&;
  using Unit = const std::string&;
  engine::services::BannerHandlersB h;
  h.loaded = main.Wrap<Unit, Info>([this, &kind](Unit, Info) { Loaded(kind); });
  h.loadFailed = main.Wrap<Unit, Error>([&kind](Unit, Error e) { FailedToLoad(kind, e); });
  h.clicked = main.Wrap<Unit, Info>([&kind](Unit, Info info) { Clicked(kind, info); });
  // Revenue may come from another thread: the whole paid event is handed over.
  h.revenuePaid = [queue = RT().HandOver(), format = kind.format](Unit, Info info) {
    // Captures just the queue and the format, by value, so nothing of this component is touched
    // from a foreign thread.
    HandOverPaid(queue, format, info);
  };
  return h;
}

void NetworkBBanners::Loaded(const BannerKind& kind) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // The format is told apart by the address of kind, not its contents: a copy of kBigBannerKind
  // would compare unequal and hide the simple banner instead.
  BannerLoaded(*q, kind, [this, &kind] { &kind == &kBigBannerKind ? hideBigBanner() : hideBanner(); });
}

void NetworkBBanners::FailedToLoad(const BannerKind& kind, const ErrorInfoB& error) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerFailedToLoad(kind, error.message);
  // beingShown is a pointer to a member of Quantora, so only the flag belonging to this format is
  // cleared.
  q->*kind.beingShown = false;
}

void NetworkBBanners::Clicked(const BannerKind& kind, const AdInfoB& info) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerClicked(*q, kind);
  ReportNetworkB(ReportStatus::AdClick, kind.format, q->*kind.placement, &info);
}

void NetworkBBanners::OnDestroyed() {
  // Ids stay 0 until the first frame; a component destroyed before that has nothing to undo and
  // does not ask for the network at all.
  if (!bannerSubscription_ && !bigBannerSubscription_) return;
  engine::services::AdNetworkB& network = Services().NetworkB();
  if (bannerSubscription_) network.Unsubscribe(bannerSubscription_);
  if (bigBannerSubscription_) network.Unsubscribe(bigBannerSubscription_);
  bannerSubscription_ = bigBannerSubscription_ = 0;
}

void NetworkBBanners::ShowBanner(BannerPositionB bannerPosition, bool canBannerBeAdaptive) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerShowAsked(*q, kSimpleBannerKind);
  // Stored before the initialisation test because both the replay in OnNetworkInitialised and the
  // open-ad code that restores hidden banners read the position from here.
  CurrentSimpleBannerPosition = bannerPosition;
  engine::services::AdNetworkB& network = Services().NetworkB();
  if (!network.IsInitialized()) {
    q->bannerCalledBeforeInit = true;
    owedBanner_ = true;
    CurrentBannerTypeIsAdaptive = canBannerBeAdaptive;
    q->log(" Calling Show Banner SDK is not Initialized. Make sure you have called init funtion.");
    return;
  }
  // This call settles the debt; left set, a later OnNetworkInitialised would show the banner a
  // second time.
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
  BannerHideAsked(*q, kSimpleBannerKind);
  // A hide also cancels a banner still owed, so one asked for and then hidden before
  // initialisation does not pop up afterwards.
  owedBanner_ = false;
  try {
    Services().NetworkB().DestroyBanner(q->NetworkBBannerUnitID);
  } catch (const std::exception& e) {
    q->log(std::string("Exception While Hiding Banner ") + e.what());
  }
}

void NetworkBBanners::OnNetworkInitialised() {
  Quantora* q = Quantora::Instance();
  // Until AdsSDKInitialized is set, the controller's own initialisation shows the early banner, so
  // replaying it here too would create it twice.
  if (!q || !owedBanner_ || !q->AdsSDKInitialized) return;
  q->log("Showing the Banner asked for before NetworkB was Initialized.");
  ShowBanner(CurrentSimpleBannerPosition, CurrentBannerTypeIsAdaptive);
}

void NetworkBBanners::showBigBanner(BannerPositionB bigBannerPosition) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerShowAsked(*q, kBigBannerKind);
  // Kept even if the request is dropped below; a later restore after an open ad uses the last
  // position asked for.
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
  BannerHideAsked(*q, kBigBannerKind);
  Services().NetworkB().DestroyMRec(q->NetworkBBigBannerUnitID);
}

void NetworkBBanners::SimpleHandleOnAdLoaded(const std::string&, const AdInfoB&) { Loaded(kSimpleBannerKind); }

void NetworkBBanners::SimpleHandleOnAdFailedToLoad(const std::string&, const ErrorInfoB& error) {
  FailedToLoad(kSimpleBannerKind, error);
}

// Takes the queue from the runtime at the time of the call, whereas the subscribed handler holds
// the one captured at subscription.
void NetworkBBanners::OnAdRevenuePaidEventBanner(const std::string&, const AdInfoB& info) {
  HandOverPaid(RT().HandOver(), ReportFormat::Banner, info);
}

void NetworkBBanners::onBannerClicked(const std::string&, const AdInfoB& info) { Clicked(kSimpleBannerKind, info); }

void NetworkBBanners::BigHandleOnAdLoaded(const std::string&, const AdInfoB&) { Loaded(kBigBannerKind); }

void NetworkBBanners::BigHandleOnAdFailedToLoad(const std::string&, const ErrorInfoB& error) {
  FailedToLoad(kBigBannerKind, error);
}

void NetworkBBanners::OnAdRevenuePaidEventBigBanner(const std::string&, const AdInfoB& info) {
  HandOverPaid(RT().HandOver(), ReportFormat::MedRect, info);
}

void NetworkBBanners::onBigBannerClicked(const std::string&, const AdInfoB& info) { Clicked(kBigBannerKind, info); }

}  // namespace quantora
