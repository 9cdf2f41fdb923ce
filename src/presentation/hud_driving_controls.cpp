/*
 * Connects the driving layer's buttons to an on-screen controls component that it adds to that
 * layer and points at the chase camera.
 */
#include "platform/driving/chase_camera.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/ui/button.h"
#include "presentation/hud_builder.h"

namespace taxi {

void AddDrivingControls(const HudParts& parts) {
  // A HUD built without a driving layer gets no controls at all.
  if (!parts.driveCanvas) return;
  auto& controls = parts.driveCanvas->AddComponent<engine::OnScreenDrivingControls>();
  controls.SetCamera(parts.chaseCamera);
  // Each pedal and arrow holds its control while a pointer or a finger is down on it.
  for (const auto& [button, control] : {std::pair{"Throttle", "throttle"}, std::pair{"Brake", "brake"},
                                        std::pair{"Left", "left"}, std::pair{"Right", "right"}}) {
    // A button missing from the layer, or a child without a Button component, is skipped, and the
    // other controls still get their bindings.
    engine::SceneObject* o = parts.driveCanvas->FindChild(button);
    if (auto* b = o ? o->GetComponent<engine::ui::Button>() : nullptr)
      b->AddHoldBinding(controls, "Hold", "Release", std::string(control));
  }
  if (engine::SceneObject* o = parts.driveCanvas->FindChild("ResetButton"))
    if (auto* b = o->GetComponent<engine::ui::Button>()) b->AddBinding(controls, "Reset");
}

}  // namespace taxi
