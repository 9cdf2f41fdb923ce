#include "frontend/widgets/rate_us_orientation_manager.h"

#include "platform/services/device_access.h"
#include "platform/services/device_services.h"

namespace taxi {

void RateUsOrientationManager::OnActivated() {
  using engine::services::Orientation;
  const Orientation now = engine::services::ScreenOf(RT()).Current();
  const bool portrait = now == Orientation::Portrait || now == Orientation::PortraitUpsideDown;
  // The other layout goes, so that a dialog shown again after a turn of the device is not doubled.
  if (engine::SceneObject* other = (portrait ? LandscapeDialog : PortraitDialog).Get()) other->SetActive(false);
  if (engine::SceneObject* shown = (portrait ? PortraitDialog : LandscapeDialog).Get()) shown->SetActive(true);
}

}  // namespace taxi
