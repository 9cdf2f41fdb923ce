#pragma once

#include <memory>

#include "mediation/networks/banner_kind.h"
#include "mediation/networks/format_support.h"
#include "platform/component.h"
#include "platform/services/ad_network_a.h"

namespace quantora {

// Ad network A's banner and medium rectangle: at most one view of each alive. Lives beside the controller on a
// persistent object of the splash scene. Keeps the controller's banner flags (bannerBeingShown, the pending-hide
// flags, isBannerClicked) that the app-open logic reads.
class NetworkABanners final : public engine::ComponentOf<NetworkABanners> {
 public:
  static constexpr const char* kTypeName = "NetworkABanners";

  // The component of the current runtime; null when there is none.
  static NetworkABanners* Instance() { return RuntimeInstance<NetworkABanners>(); }

  std::shared_ptr<engine::services::BannerViewA> SimplebannerView;
  std::shared_ptr<engine::services::BannerViewA> BigBannerView;
  engine::services::AdRequestA SimpleBannerRequest, BigBannerRequest;
  engine::services::AdSizeA CurrentSimpleBannerSize = engine::services::AdSizeA::Banner();
  // Top until the controller's initialisation stores the configured position.
  engine::services::AdPositionA CurrentSimpleBannerPosition = engine::services::AdPositionA::Top;
  engine::services::AdPositionA CurrentBigBannerPosition = engine::services::AdPositionA::BottomLeft;
  bool isCurrentoverRideTelemetraSize = false;  // the current banner is adaptive

  // Replaces any banner view by a new one and loads it; it shows itself once loaded. Collapsible banners at the
  // top or bottom carry the "collapsible" extra; adaptive ones take the anchored adaptive size at full width.
  void ShowBanner(engine::services::AdSizeA adSize, engine::services::AdPositionA bannerPosition,
                  bool CanBannerBeCollapseAble, bool CanBannerBeAdaptive);
  // Destroys the banner; a banner still loading is removed as soon as it arrives.
  void hideBanner();
  void showBigBanner(engine::services::AdPositionA bigBannerPosition);
  void hideBigBanner();

  // The views' events, on the main thread.
  void SimpleHandleOnAdLoaded();
  void SimpleHandleOnAdFailedToLoad(const engine::services::AdErrorA& error);
  void SimpleHandleOnAdOpened();
  void SimpleHandleOnAdClosed();
  // Paid events may come from any thread: they only hand the event over.
  void onBannerAdPaid(const engine::services::AdValueA& value);
  void BigHandleOnAdLoaded();
  void BigHandleOnAdFailedToLoad(const engine::services::AdErrorA& error);
  void BigHandleOnAdOpened();
  void BigHandleOnAdClosed();
  void onBigBannerAdPaid(const engine::services::AdValueA& value);

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  // Handlers bound to one view: events of a view that has since been replaced or hidden are dropped.
  engine::services::BannerHandlersA HandlersFor(const std::shared_ptr<engine::services::BannerViewA>& view, bool big);
  static void ReportPaid(const std::shared_ptr<engine::HandOverQueue>& queue, bool big,
                         const engine::services::AdValueA& value);
  static void Drop(std::shared_ptr<engine::services::BannerViewA>& view);
  std::shared_ptr<engine::services::BannerViewA>& ViewOf(const BannerKind& kind);
  void Hide(const BannerKind& kind);
  void Loaded(const BannerKind& kind);
  void Clicked(const BannerKind& kind);
};

}  // namespace quantora
