/*
 * Runs two parallel banner slots, a simple one and a medium rectangle, through the same cycle:
 * drop the old view, create a new one, attach handlers, load, report the request. View events
 * travel through the main-thread hand-over, are checked against the view the slot holds at that
 * moment, and then reach the Simple or Big handler, which updates the controller's flags or logs.
 * Paid events skip that check and go straight to the hand-over queue. The show and hide methods
 * and the loaded handlers share the controller's hide-call flags, so the order in which these are
 * set and cleared matters.
 */
#include "mediation/networks/network_a_banners.h"

#include <sstream>

#include "mediation/quantora.h"

namespace quantora {
namespace {

using engine::services::AdPositionA;
using engine::services::AdSizeA;
using engine::services::BannerViewA;

// The "collapsible" extra anchors the expanded banner to the edge it sits on; a centred banner has none.
const char* CollapseEdge(AdPositionA position) {
  switch (position) {
    case AdPositionA::Top:
    case AdPositionA::TopLeft:
    case AdPositionA::TopRight:
      return "top";
    case AdPositionA::Bottom:
    case AdPositionA::BottomLeft:
    case AdPositionA::BottomRight:
      return "bottom";
    case AdPositionA::Center:
      break;
  }
  // Null tells ShowBanner to load the banner without the extra.
  return nullptr;
}

// Converts micros to whole currency units: 12500 micros in USD gives "0.0125 USD". The stream's
// default precision keeps six significant digits, so 1234567890 micros reads "1234.57 USD". The
// text is only used for the log; the report carries the unrounded value.
std::string PaidText(const engine::services::AdValueA& value) {
  std::ostringstream out;
  out << static_cast<double>(value.valueMicros) / 1e6 << " " << value.currencyCode;
  return out.str();
}

}  // namespace

void NetworkABanners::OnCreated() { ClaimInstance(*this); }

void NetworkABanners::OnDestroyed() {
  Drop(SimplebannerView);
  Drop(BigBannerView);
}

// Takes the slot itself by reference, so the member is null afterwards and a second call does
// nothing. The handlers are detached before Destroy so that nothing raised during the teardown
// comes back to this component.
void NetworkABanners::Drop(std::shared_ptr<BannerViewA>& view) {
  if (!view) return;
  view->SetHandlers({});
  view->Destroy();
  view.reset();
}

engine::services::BannerHandlersA NetworkABanners::HandlersFor(const std::shared_ptr<BannerViewA>& view, bool big) {
  const MainThreadHandOver main(*this);
  // The view stores these handlers, so capturing a shared_ptr to it here would form a cycle and
  // keep the view alive after its slot was reset.
  std::weak_ptr<BannerViewA> weak = view;
  // Resolved on the main thread: the view may have been replaced by then.
  auto current = [this, weak, big] {
    auto live = weak.lock();
    // The null test is needed as well as the comparison: once the view is gone and its slot is
    // empty, both pointers are null and would compare equal.
    return live && live == (big ? BigBannerView : SimplebannerView);
  };
  engine::services::BannerHandlersA h;
  h.loaded = [main, current, this, big] {
    main.Run([current, this, big] {
      // Checked inside the queued work, not when the event arrives, because the slot can change
      // between the two.
      if (!current()) return;
      big ? BigHandleOnAdLoaded() : SimpleHandleOnAdLoaded();
    });
  };
  h.failed = [main, current, this, big](const engine::services::AdErrorA& error) {
    main.Run([current, this, big, error] {
      if (!current()) return;
      big ? BigHandleOnAdFailedToLoad(error) : SimpleHandleOnAdFailedToLoad(error);
    });
  };
  h.opened = [main, current, this, big] {
    main.Run([current, this, big] {
      if (!current()) return;
      big ? BigHandleOnAdOpened() : SimpleHandleOnAdOpened();
    });
  };
  h.closed = [main, current, this, big] {
    main.Run([current, this, big] {
      if (!current()) return;
      big ? BigHandleOnAdClosed() : SimpleHandleOnAdClosed();
    });
  };
  // Revenue of a view already replaced was still earned: it is reported whatever happened to the view since. The
  // whole paid event is handed to the main thread, from whichever thread it comes.
  h.paid = [queue = RT().HandOver(), big](const engine::services::AdValueA& value) { ReportPaid(queue, big, value); };
  return h;
}

void NetworkABanners::ShowBanner(AdSizeA adSize, AdPositionA bannerPosition, bool CanBannerBeCollapseAble,
                                 bool CanBannerBeAdaptive) {
  Quantora* q = Quantora::Instance();
  // Without a controller there is no unit ID or flag to work with, so the call leaves the current
  // banner and the stored settings untouched.
  if (!q) return;
  // Withdraws an earlier hide; left set, it would make SimpleHandleOnAdLoaded remove the new
  // banner on arrival.
  q->bannerHideCallSent = false;
  // Keeps the size the caller asked for, even when the adaptive size computed below is the one
  // used for the view.
  CurrentSimpleBannerSize = adSize;
  isCurrentoverRideTelemetraSize = CanBannerBeAdaptive;
  CurrentSimpleBannerPosition = bannerPosition;

  engine::services::AdNetworkA& network = Services().NetworkA();
  AdSizeA size = adSize;
  if (CanBannerBeAdaptive) {
    size = network.AnchoredAdaptiveBannerSize(AdSizeA::kFullWidth);
    q->log("Showing Adaptive Banner");
  } else {
    q->log("Showing Custom Size Banner");
  }
  // The old view goes before the new one is created, so the two never coexist in the slot.
  Drop(SimplebannerView);

  SimplebannerView = network.CreateBannerView(q->NetworkABannerID, size, bannerPosition);
  // Starts from an empty request, otherwise a "collapsible" extra from the previous banner would
  // carry over to one that should not collapse.
  SimpleBannerRequest = {};
  if (CanBannerBeCollapseAble) {
    q->log("Banners are Collapseable");
    if (const char* edge = CollapseEdge(bannerPosition)) SimpleBannerRequest.AddExtra("collapsible", edge);
  }
  // Attached after the slot is assigned and before loading starts, so that an early event finds
  // its handler and passes the check for the current view.
  SimplebannerView->SetHandlers(HandlersFor(SimplebannerView, false));
  SimplebannerView->LoadAd(SimpleBannerRequest);
  ReportNetworkA(ReportStatus::AdRequest, ReportFormat::Banner, q->Placeholder_Banner);
}

void NetworkABanners::hideBanner() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // Set even when there is no view to drop, so the flags record the hide request in either case.
  q->bannerHideCallSent = true;
  q->bannerBeingShown = false;
  if (SimplebannerView) {
    Drop(SimplebannerView);
    q->log("Hiding BannerAds");
  }
}

void NetworkABanners::showBigBanner(AdPositionA bigBannerPosition) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->bigBannerHideCallSent = false;
  CurrentBigBannerPosition = bigBannerPosition;
  // Same order as in ShowBanner: drop, create, assign, attach handlers, load. The size is fixed,
  // so there is no adaptive or collapsible choice here.
  Drop(BigBannerView);
  BigBannerView =
      Services().NetworkA().CreateBannerView(q->NetworkABigBannerID, AdSizeA::MediumRectangle(), bigBannerPosition);
  BigBannerRequest = {};
  BigBannerView->SetHandlers(HandlersFor(BigBannerView, true));
  BigBannerView->LoadAd(BigBannerRequest);
  ReportNetworkA(ReportStatus::AdRequest, ReportFormat::MedRect, q->Placeholder_BigBanner);
}

void NetworkABanners::hideBigBanner() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->bigBannerHideCallSent = true;
  q->BigbannerBeingShown = false;
  if (BigBannerView) {
    Drop(BigBannerView);
    q->log("Hiding BigBannerAds");
  }
}

void NetworkABanners::SimpleHandleOnAdLoaded() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BannerHandleAdLoaded event received");
  // A hide request still pending at this point wins over the load: the view is dropped and
  // bannerBeingShown ends up false.
  if (q->bannerHideCallSent) {
    hideBanner();
    // Must follow hideBanner, which sets this flag again; cleared earlier, it would stay set after
    // the request had been served.
    q->bannerHideCallSent = false;
  } else {
    q->bannerBeingShown = true;
  }
}

void NetworkABanners::SimpleHandleOnAdFailedToLoad(const engine::services::AdErrorA& error) {
  FormatLog("BannerHandleFailedToReceiveAd event received with message: " + error.message);
}

void NetworkABanners::SimpleHandleOnAdOpened() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BannerAd Clicked");
  // The user leaves for the banner's content: coming back must not bring an app-open ad at once.
  q->pauseOpenAdsTemporarily();
  q->enableOpenAdsWhichWereTemporarilyPaused();
  q->isBannerClicked = true;
  ReportNetworkA(ReportStatus::AdClick, ReportFormat::Banner, q->Placeholder_Banner);
}

void NetworkABanners::SimpleHandleOnAdClosed() { FormatLog("BannerHandleAdClosed event received"); }

void NetworkABanners::onBannerAdPaid(const engine::services::AdValueA& value) {
  // Passes through the queue even when called on the main thread, just like the handler installed
  // on the view.
  ReportPaid(RT().HandOver(), false, value);
}

void NetworkABanners::BigHandleOnAdLoaded() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BigBannerHandleAdLoaded event received");
  // Mirrors the simple banner: hide first, then clear the flag that hideBigBanner has just set.
  if (q->bigBannerHideCallSent) {
    hideBigBanner();
    q->bigBannerHideCallSent = false;
  } else {
    q->BigbannerBeingShown = true;
  }
}

void NetworkABanners::BigHandleOnAdFailedToLoad(const engine::services::AdErrorA& error) {
  FormatLog("BigBannerHandleFailedToReceiveAd event received with message: " + error.message);
}

void NetworkABanners::BigHandleOnAdOpened() {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  q->log("BigBannerAd Clicked");
  q->pauseOpenAdsTemporarily();
  q->enableOpenAdsWhichWereTemporarilyPaused();
  q->isBannerClicked = true;
  ReportNetworkA(ReportStatus::AdClick, ReportFormat::MedRect, q->Placeholder_BigBanner);
}

void NetworkABanners::BigHandleOnAdClosed() { FormatLog("BigBannerHandleAdClosed event received"); }

void NetworkABanners::onBigBannerAdPaid(const engine::services::AdValueA& value) {
  ReportPaid(RT().HandOver(), true, value);
}

void NetworkABanners::ReportPaid(const std::shared_ptr<engine::HandOverQueue>& queue, bool big,
                                 const engine::services::AdValueA& value) {
  // The text is built on the calling thread and captured by value. The queued work therefore needs
  // neither the view nor this component, and a payment can still be logged after both are gone.
  const std::string line = (big ? "onBigBannerAdPaid " : "onBannerAdPaid ") + PaidText(value);
  HandOverPaid(queue, big ? ReportFormat::MedRect : ReportFormat::Banner, value, [line] { FormatLog(line); });
}

}  // namespace quantora
