/*
 * Ties a star button's click to the rate manager while the component is active.
 */
#include "mediation/empty_star_model.h"

#include "mediation/rate_us_manager.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"

namespace quantora {

void EmptyStarModel::OnActivated() {
  auto* button = Object().GetComponent<engine::ui::Button>();
  if (!button) return;
  // The listener holds a reference instead of a bare pointer, so both star and manager are checked
  // at click time.
  const engine::Ref<EmptyStarModel> self(this);
  button->AddClickListener([self] {
    if (self && self->manager) self->manager->onRateClicked(self->currentIndex);
  });
}

void EmptyStarModel::OnDeactivated() {
  if (auto* button = Object().GetComponent<engine::ui::Button>()) button->ClearClickListeners();
}

}  // namespace quantora
