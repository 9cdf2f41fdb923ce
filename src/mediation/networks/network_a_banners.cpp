/*
 * Creates, loads, hides and reports network A's banner and medium rectangle. A show drops the held
 * view, creates a new one, attaches its handlers and then starts the load. The outcome returns
 * through those handlers, which move to the main thread and act only while their view is still the
 * held one. Hide, Loaded and Clicked serve both kinds through a BannerKind, which ViewOf turns
 * into the member holding the view. Paid events go through ReportPaid instead, without the
 * held-view check.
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
  // Reached for Center: ShowBanner then sends the request without the extra.
  return nullptr;
}

// Amounts arrive in millionths of the currency unit: 2500 micros in USD gives "0.0025 USD".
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

// Takes the member itself by reference, so the owner's pointer ends up null. The handlers are
// cleared before Destroy so that nothing raised while the view goes away reaches this component.
// An empty pointer is accepted.
void NetworkABanners::Drop(std::shared_ptr<BannerViewA>& view) {
  if (!view) return;
  view->SetHandlers({});
  view->Destroy();
  view.reset();
}

engine::services::BannerHandlersA NetworkABanners::HandlersFor(const std::shared_ptr<BannerViewA>& view, bool big) {
  const MainThreadHandOver main(*this);
  // The view keeps these handlers, so a shared pointer captured in them would keep the view alive
  // through itself.
  std::weak_ptr<BannerViewA> weak = view;
  // Both kinds are namespace constants, so the handlers below may hold a reference to one long
  // after this function has returned.
  const BannerKind& kind = big ? kBigBannerKind : kSimpleBannerKind;
  // Resolved on the main thread: the view may have been replaced by then.
  auto current = [this, weak, &kind] {
    auto live = weak.lock();
    return live && live == ViewOf(kind);
  };
  // Wraps a call so that the held-view test runs together with it on the main thread, not when the
  // event is raised. The arguments are copied because a posted call runs after the network's own
  // references may have ended.
  auto whileCurrent = [main, current](auto call) {
    return [main, current, call](const auto&... args) {
      main.Run([current, call, args...] {
        if (current()) call(args...);
      });
    };
  };
  engine::services::BannerHandlersA h;
  h.loaded = whileCurrent([this, &kind] { Loaded(kind); });
  h.failed =
      whileCurrent([&kind](const engine::services::AdErrorA& error) { BannerFailedToLoad(kind, error.message); });
  h.opened = whileCurrent([this, &kind] { Clicked(kind); });
  h.closed = whileCurrent(
      [big] { FormatLog(big ? "BigBannerHandleAdClosed event received" : "BannerHandleAdClosed event received"); });
  // Revenue of a view already replaced was still earned: it is reported whatever happened to the view since. The
  // whole paid event is handed to the main thread, from whichever thread it comes.
  h.paid = [queue = RT().HandOver(), big](const engine::services::AdValueA& value) { ReportPaid(queue, big, value); };
  return h;
}

// Kinds are told apart by address, so pass one of the two constants: a copy of kBigBannerKind
// would select the simple banner.
std::shared_ptr<BannerViewA>& NetworkABanners::ViewOf(const BannerKind& kind) {
  return &kind == &kBigBannerKind ? BigBannerView : SimplebannerView;
}

void NetworkABanners::Hide(const BannerKind& kind) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  // Noted before looking for a view, so the flags change even when none is held.
  BannerHideAsked(*q, kind);
  std::shared_ptr<BannerViewA>& view = ViewOf(kind);
  if (view) {
    // A view still loading is held too, so it goes at once together with its handlers, and its
    // loaded event is no longer acted on.
    Drop(view);
    q->log(kind.hidingLine);
  }
}

// When a hide is pending, Hide sets hideCallSent again while it drops the view, and BannerLoaded
// clears the flag after Hide returns. The flag therefore ends false and the next view is not
// hidden by the same request.
void NetworkABanners::Loaded(const BannerKind& kind) {
  if (Quantora* q = Quantora::Instance()) BannerLoaded(*q, kind, [this, &kind] { Hide(kind); });
}

void NetworkABanners::Clicked(const BannerKind& kind) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerClicked(*q, kind);
  ReportNetworkA(ReportStatus::AdClick, kind.format, q->*kind.placement);
}

void NetworkABanners::ShowBanner(AdSizeA adSize, AdPositionA bannerPosition, bool CanBannerBeCollapseAble,
                                 bool CanBannerBeAdaptive) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerShowAsked(*q, kSimpleBannerKind);
  // This is the size asked for. With an adaptive banner the view gets the network's size instead,
  // and this member still holds the caller's.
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
  // The old view goes before the new one is created, so two banners never overlap.
  Drop(SimplebannerView);

  SimplebannerView = network.CreateBannerView(q->NetworkABannerID, size, bannerPosition);
  // Starts from an empty request, or a "collapsible" extra from an earlier show would be sent with
  // a banner that did not ask for it.
  SimpleBannerRequest = {};
  if (CanBannerBeCollapseAble) {
    q->log("Banners are Collapseable");
    if (const char* edge = CollapseEdge(bannerPosition)) SimpleBannerRequest.AddExtra("collapsible", edge);
  }
  // The view must already be in its member, since the handlers compare against it, and they must
  // be attached before LoadAd so that an early result is not missed.
  SimplebannerView->SetHandlers(HandlersFor(SimplebannerView, false));
  SimplebannerView->LoadAd(SimpleBannerRequest);
  ReportNetworkA(ReportStatus::AdRequest, ReportFormat::Banner, q->Placeholder_Banner);
}

void NetworkABanners::hideBanner() { Hide(kSimpleBannerKind); }

void NetworkABanners::showBigBanner(AdPositionA bigBannerPosition) {
  Quantora* q = Quantora::Instance();
  if (!q) return;
  BannerShowAsked(*q, kBigBannerKind);
  CurrentBigBannerPosition = bigBannerPosition;
  Drop(BigBannerView);
  BigBannerView =
      Services().NetworkA().CreateBannerView(q->NetworkABigBannerID, AdSizeA::MediumRectangle(), bigBannerPosition);
  BigBannerRequest = {};
  BigBannerView->SetHandlers(HandlersFor(BigBannerView, true));
  BigBannerView->LoadAd(BigBannerRequest);
  ReportNetworkA(ReportStatus::AdRequest, ReportFormat::MedRect, q->Placeholder_BigBanner);
}

void NetworkABanners::hideBigBanner() { Hide(kBigBannerKind); }

// This and the other public event methods act on their kind directly, without the test for a
// replaced view that HandlersFor adds.
void NetworkABanners::SimpleHandleOnAdLoaded() { Loaded(kSimpleBannerKind); }

void NetworkABanners::SimpleHandleOnAdFailedToLoad(const engine::services::AdErrorA& error) {
  BannerFailedToLoad(kSimpleBannerKind, error.message);
}

void NetworkABanners::SimpleHandleOnAdOpened() { Clicked(kSimpleBannerKind); }

void NetworkABanners::SimpleHandleOnAdClosed() { FormatLog("BannerHandleAdClosed event received"); }

void NetworkABanners::onBannerAdPaid(const engine::services::AdValueA& value) {
  ReportPaid(RT().HandOver(), false, value);
}

void NetworkABanners::BigHandleOnAdLoaded() { Loaded(kBigBannerKind); }

void NetworkABanners::BigHandleOnAdFailedToLoad(const engine::services::AdErrorA& error) {
  BannerFailedToLoad(kBigBannerKind, error.message);
}

void NetworkABanners::BigHandleOnAdOpened() { Clicked(kBigBannerKind); }

void NetworkABanners::BigHandleOnAdClosed() { FormatLog("BigBannerHandleAdClosed event received"); }

void NetworkABanners::onBigBannerAdPaid(const engine::services::AdValueA& value) {
  ReportPaid(RT().HandOver(), true, value);
}

// Static, and given the queue, so a paid handler needs nothing from the component and can run on
// any thread. The text is built on the calling thread, while the logging waits for the main
// thread.
void NetworkABanners::ReportPaid(const std::shared_ptr<engine::HandOverQueue>& queue, bool big,
                                 const engine::services::AdValueA& value) {
  const std::string line = (big ? "onBigBannerAdPaid " : "onBannerAdPaid ") + PaidText(value);
  HandOverPaid(queue, big ? ReportFormat::MedRect : ReportFormat::Banner, value, [line] { FormatLog(line); });
}

}  // namespace quantora
