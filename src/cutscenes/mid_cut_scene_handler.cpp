/*
 * Plays short scenes when the taxi enters a tagged volume, driven by a table that ties each tag to
 * a scene object and a duration on the HUD controller. Entering a volume finds its row, Begin
 * hides the driving view and freezes the taxi, and a delayed call later runs End with the same row
 * to undo this. Two counters shared by Begin and End let scenes overlap without the first to
 * finish giving back what another still needs.
 */
#include "cutscenes/mid_cut_scene_handler.h"

#include <array>

#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"
#include "platform/tweens.h"
#include "presentation/camera_switch.h"
#include "presentation/gpui_controller.h"

namespace taxi {

// Holds member pointers instead of objects, so the static table can be applied to whichever HUD
// instance exists when a scene begins or ends.
struct MidCutSceneHandler::Event {
  const char* tag;
  engine::ObjectRef GPUIController::*scene;
  double (*duration)(const GPUIController&);
  bool hidesMap;
  bool showsPineTree = false;
};

namespace {

// Gives the int and float duration fields one function signature, so both kinds fit in the same
// table column.
template <class T, T GPUIController::*field>
double Seconds(const GPUIController& hud) {
  return static_cast<double>(hud.*field);
}

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

// Looks up the current taxi on every call; without a vehicle source, a taxi or a physics body it
// does nothing.
void FreezeTaxi(const GPUIController& hud, bool frozen) {
  PlayerVehicleSource* manager = hud.vmc();
  engine::SceneObject* taxi = manager ? manager->CurrentTaxi() : nullptr;
  if (auto* body = taxi ? taxi->GetComponent<engine::PhysicsBody>() : nullptr) body->SetKinematic(frozen);
}

}  // namespace

// Compared in this order; the first tag that matches is handled.
static const std::array<MidCutSceneHandler::Event, 9> kEvents{{
    {"RoadCross", &GPUIController::RoadCrossingCutScene, &Seconds<int, &GPUIController::RoadCrossTime>, false},
    {"RoadAccident", &GPUIController::RoadAccidentCutScene, &Seconds<int, &GPUIController::RoadAccidentTime>, false},
    {"FuelStation", &GPUIController::FuelCutScene, &Seconds<int, &GPUIController::FuelTime>, false},
    {"FireHydrantBroken", &GPUIController::FireHydrantCutScene, &Seconds<int, &GPUIController::FireHydrantTime>, false},
    {"zebrapassing", &GPUIController::ZebraCrossingCutscene, &Seconds<float, &GPUIController::ZebraCrossingtime>, true},
    {"lakeview", &GPUIController::LakeViewCutscene, &Seconds<float, &GPUIController::LakeViewtime>, true},
    {"fullview", &GPUIController::FullviewCutscene, &Seconds<float, &GPUIController::Fullviewtime>, true},
    {"storm", &GPUIController::StormCutscene, &Seconds<float, &GPUIController::Stormtime>, true, true},
    {"woodenbridge", &GPUIController::WoodenbridgeCutscene, &Seconds<float, &GPUIController::Woodenbridgetime>, true},
}};

void MidCutSceneHandler::OnTriggerEntered(engine::Collider& other) {
  engine::SceneObject& volume = other.Object();
  for (const Event& event : kEvents) {
    if (volume.Tag() != event.tag) continue;
    GPUIController* hud = GPUIController::instance();
    // The volume is hidden only in Begin, so giving up here leaves it active.
    if (!hud) {
      RT().Log(std::string("MidCutSceneHandler: no HUD for the route event \"") + event.tag + "\"");
      return;
    }
    Begin(*hud, event, volume);
    return;
  }
}

void MidCutSceneHandler::Begin(GPUIController& hud, const Event& event, engine::SceneObject& volume) {
  SwitchCamera(hud.DriveCamera, false);
  Show(hud.DriveCanvas, false);
  volume.SetActive(false);
  FreezeTaxi(hud, true);
  Show(hud.*event.scene, true);
  if (event.hidesMap) Show(hud.mapcanvas, false);
  ++running_;
  if (event.hidesMap) ++runningMapHiding_;

  // The event must be an element of kEvents, because its index comes from its address; "storm"
  // gives 7.
  const std::size_t row = static_cast<std::size_t>(&event - kEvents.data());
  // Unscaled, so that a paused game still ends the scene on time. Not tied to this component: a scene whose
  // taxi is gone still ends and gives the controls back.
  engine::Ref<MidCutSceneHandler> self(this);
  RT().TweenSystem().DelayedCall(
      event.duration(hud), [self, row] { End(self.Get(), row); }, true);
}

// Static so that it can run with a null handler; both flags then stay true and everything is
// restored.
void MidCutSceneHandler::End(MidCutSceneHandler* handler, std::size_t row) {
  const Event& event = kEvents[row];
  bool last = true, mapFree = true;
  if (handler) {
    // If "storm" and "RoadCross" overlap and the storm ends first, running_ drops from 2 to 1 and
    // runningMapHiding_ from 1 to 0: the map returns, but the taxi stays frozen.
    handler->running_ = handler->running_ > 0 ? handler->running_ - 1 : 0;
    if (event.hidesMap && handler->runningMapHiding_ > 0) --handler->runningMapHiding_;
    last = handler->running_ == 0;
    mapFree = handler->runningMapHiding_ == 0;
  }
  GPUIController* hud = GPUIController::instance();
  // The counters are already updated, so a missing HUD does not leave them too high.
  if (!hud) return;
  Show(hud->*event.scene, false);
  if (event.hidesMap && mapFree) Show(hud->mapcanvas, true);
  if (event.showsPineTree) Show(hud->pinetree, true);
  // An overlapping scene still playing keeps the taxi and the controls until it ends too.
  if (!last) return;
  FreezeTaxi(*hud, false);
  SwitchCamera(hud->DriveCamera, true);
  Show(hud->DriveCanvas, true);
}

}  // namespace taxi
