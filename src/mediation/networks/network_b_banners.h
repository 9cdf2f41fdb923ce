#pragma once

#include "mediation/networks/banner_kind.h"
#include "mediation/networks/format_support.h"
#include "platform/component.h"
#include "platform/services/ad_network_b.h"

namespace quantora {

// Ad network B's banner and medium rectangle, one of each per unit: a new show re-creates it over the same unit.
// Lives beside the controller on a persistent object of the splash scene; subscribes its handlers once, before its
// first frame, for its whole life.
class NetworkBBanners final : public engine::ComponentOf<NetworkBBanners> {
 public:
  static constexpr const char* kTypeName = "NetworkBBanners";

  // The component of the current runtime; null when there is none.
  static NetworkBBanners* Instance() { return RuntimeInstance<NetworkBBanners>(); }

  engine::services::BannerPositionB CurrentSimpleBannerPosition = engine::services::BannerPositionB::TopCenter;
  engine::services::BannerPositionB CurrentBigBannerPosition = engine::services::BannerPositionB::BottomLeft;
  bool CurrentBannerTypeIsAdaptive = false;  // whether the banner asked for last is adaptive

  // Before the network has initialised the banner is owed (bannerCalledBeforeInit) and shown by the controller's
  // initialisation; a medium rectangle is dropped.
  void ShowBanner(engine::services::BannerPositionB bannerPosition, bool canBannerBeAdaptive);
  void hideBanner();
  void showBigBanner(engine::services::BannerPositionB bigBannerPosition);
  void hideBigBanner();
  // Network B has initialised: a banner asked for before, while the package was already initialised, is shown now
  // (the controller's initialisation shows the ones asked for before it).
  void OnNetworkInitialised();

  // The network's events, on the main thread (revenue is handed over from whichever thread it comes on).
  void SimpleHandleOnAdLoaded(const std::string& unit, const engine::services::AdInfoB& info);
  void SimpleHandleOnAdFailedToLoad(const std::string& unit, const engine::services::ErrorInfoB& error);
  void OnAdRevenuePaidEventBanner(const std::string& unit, const engine::services::AdInfoB& info);
  void onBannerClicked(const std::string& unit, const engine::services::AdInfoB& info);
  void BigHandleOnAdLoaded(const std::string& unit, const engine::services::AdInfoB& info);
  void BigHandleOnAdFailedToLoad(const std::string& unit, const engine::services::ErrorInfoB& error);
  void OnAdRevenuePaidEventBigBanner(const std::string& unit, const engine::services::AdInfoB& info);
  void onBigBannerClicked(const std::string& unit, const engine::services::AdInfoB& info);

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  engine::services::BannerHandlersB HandlersFor(const BannerKind& kind);
  void Loaded(const BannerKind& kind);
  static void FailedToLoad(const BannerKind& kind, const engine::services::ErrorInfoB& error);
  static void Clicked(const BannerKind& kind, const engine::services::AdInfoB& info);

  bool owedBanner_ = false;  // asked for before the network could serve it, and not hidden since
  int bannerSubscription_ = 0;
  int bigBannerSubscription_ = 0;
};

}  // namespace quantora
