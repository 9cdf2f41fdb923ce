#pragma once

#include <memory>
#include <optional>

#include "mediation/networks/format_support.h"
#include "platform/component.h"
#include "platform/services/store_services.h"

namespace quantora {

// The store's in-app review flow: prepared once at initialisation, launched at most once per run. Lives beside the
// controller on a persistent object of the splash scene.
class StorefrontReviewManager final : public engine::ComponentOf<StorefrontReviewManager> {
 public:
  static constexpr const char* kTypeName = "StorefrontReviewManager";

  // The component of the current runtime; null when there is none.
  static StorefrontReviewManager* Instance() { return RuntimeInstance<StorefrontReviewManager>(); }

  std::optional<engine::services::ReviewInfo> _playReviewInfo;  // used once, then dropped
  engine::services::StoreReview* _reviewManager = nullptr;
  bool EnableInAppReview = false;  // the configuration's "SDKEnableInAppReview"

  // Requests a review flow from the store, when enabled; its information is kept for one launch.
  void loadData();
  // Launches the prepared flow; false, with nothing shown, when it is disabled, unprepared or already used.
  bool ShowRateUsDialog();

 protected:
  void OnCreated() override;

 private:
  engine::Routine RequestReviewFlow();
  engine::Routine LaunchReviewFlow();
};

}  // namespace quantora
