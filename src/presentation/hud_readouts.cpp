/*
 * Refreshes the driver's readouts each frame by pulling the taxi from the HUD's vehicle manager
 * and the destination and objective from two callbacks. Missing sources become zero speed, no
 * target or an empty line, and these in turn hide the chips and the marker. Labels and visibility
 * are written only when they change.
 */
#include "presentation/hud_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/physics/physics_body.h"
#include "platform/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "presentation/gpui_controller.h"
#include "presentation/player_vehicle_source.h"

namespace taxi {
namespace {

void SetText(const engine::Ref<engine::ui::Label>& label, const std::string& text) {
  if (engine::ui::Label* l = label.Get(); l && l->Text() != text) l->SetText(text);
}

void Show(const engine::ObjectRef& object, bool on) {
  if (engine::SceneObject* o = object.Get(); o && o->ActiveSelf() != on) o->SetActive(on);
}

}  // namespace

std::string HudReadouts::DistanceText(float metres) {
  char text[32];
  // The negated test also catches NaN, which a plain `metres < 0` would let through to lround.
  if (!(metres >= 0)) metres = 0;
  // The limit is 995 because rounding to tens would turn it into "1000 m": 994 gives "990 m", 995
  // gives "1.0 km".
  if (metres < 995) {
    std::snprintf(text, sizeof text, "%d m", static_cast<int>(std::lround(metres / 10) * 10));
  } else {
    std::snprintf(text, sizeof text, "%.1f km", static_cast<double>(metres) / 1000);
  }
  return text;
}

void HudReadouts::OnFrame() {
  GPUIController* hud = GPUIController::instance();
  PlayerVehicleSource* vehicles = hud ? hud->vmc() : nullptr;
  const engine::SceneObject* taxi = vehicles ? vehicles->CurrentTaxi() : nullptr;

  float kmh = 0;
  if (taxi)
    if (const auto* body = taxi->GetComponentInChildren<engine::PhysicsBody>(false)) {
      const engine::Vec3 v = body->Velocity();
      // Metres per second to km/h, vertical speed included: 10 m/s reads 36, which fills a 160
      // km/h gauge to 0.225.
      kmh = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 3.6f;
    }
  SetText(speedText, std::to_string(static_cast<int>(std::lround(kmh))));
  if (engine::ui::Image* gauge = speedGauge.Get())
    gauge->SetFillAmount(maxSpeedKmh > 0 ? std::min(1.0f, kmh / maxSpeedKmh) : 0);

  const engine::SceneObject* target = destination ? destination() : nullptr;
  // A distance needs both ends, while the marker below needs only the target, so it can show
  // before the taxi is spawned.
  const bool far = taxi && target;
  Show(distanceChip, far);
  Show(destinationMarker, target != nullptr);
  if (engine::SceneObject* marker = destinationMarker.Get(); marker && target)
    marker->SetWorldPosition(target->WorldPosition());
  if (far) {
    const engine::Vec3 a = taxi->WorldPosition(), b = target->WorldPosition();
    // Measured flat over x and z, so a difference in height adds nothing.
    SetText(distanceText, DistanceText(std::hypot(b.x - a.x, b.z - a.z)));
  }

  const std::string line = objective ? objective() : std::string();
  Show(objectiveChip, !line.empty());
  SetText(objectiveText, line);
}

}  // namespace taxi
