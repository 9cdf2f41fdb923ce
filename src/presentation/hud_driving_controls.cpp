/*
 * Attaches on-screen driving controls to the HUD's controls layer and hands them its chase camera;
 * without that layer it does nothing.
 */
#include "platform/driving/chase_camera.h"
#include "platform/driving/on_screen_controls.h"
#include "presentation/hud_builder.h"

namespace taxi {

void AddDrivingControls(const HudParts& parts) {
  if (!parts.driveCanvas) return;
  auto& controls = parts.driveCanvas->AddComponent<engine::OnScreenDrivingControls>();
  controls.SetCamera(parts.chaseCamera);
}

}  // namespace taxi
