#include "mediation/empty_star_model.h"

#include "mediation/rate_us_manager.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"

namespace quantora {

void EmptyStarModel::OnActivated() {
  auto* button = Object().GetComponent<engine::ui::Button>();
  if (!button || !manager) return;
  // A binding rather than a listener: a script's `press RateUSManager.onRateClicked 4` finds this star.
  button->AddBinding(*manager, "onRateClicked", currentIndex);
}

void EmptyStarModel::OnDeactivated() {
  if (auto* button = Object().GetComponent<engine::ui::Button>()) button->ClearBindings();
}

}  // namespace quantora
