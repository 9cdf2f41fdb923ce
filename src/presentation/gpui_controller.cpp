#include "presentation/gpui_controller.h"

#include "state/scene_refs.h"

namespace taxi {

void GPUIController::DescribeOperations(engine::Operations<GPUIController>&) {}

GPUIController* GPUIController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<GPUIController>() : nullptr;
}

PlayerVehicleSource* GPUIController::vmc() const {
  engine::Component* c = vmc_.GetComponent();
  return c && !c->IsDestroyed() ? dynamic_cast<PlayerVehicleSource*>(c) : nullptr;
}

void GPUIController::SetVehicleManager(engine::Component& manager) { vmc_ = engine::Ref<engine::Component>(&manager); }

void GPUIController::ShowCompleteDialog() { islevelcomplete = true; }

void GPUIController::ShowLevelFailDialog() {}

void GPUIController::VisitRefs(engine::RefVisitor& v) {
  for (engine::ObjectRef* r : {&DriveCanvas,
                               &DriveCamera,
                               &MapLoading,
                               &FreeMode,
                               &CutsceneParent,
                               &pauseDialog,
                               &levelFailDialog,
                               &levelCompleteDialog,
                               &coinBar,
                               &MiniMap,
                               &AdLoading,
                               &RoadCrossingCutScene,
                               &RoadAccidentCutScene,
                               &FuelCutScene,
                               &FireHydrantCutScene,
                               &ZebraCrossingCutscene,
                               &LakeViewCutscene,
                               &FullviewCutscene,
                               &StormCutscene,
                               &pinetree,
                               &WoodenbridgeCutscene,
                               &mapcanvas,
                               &citysun,
                               &offroadsun})
    v.Visit(*r);
  for (engine::ObjectRef& r : Customers) v.Visit(r);
  v.Visit(buttonSound);
  v.Visit(dnmanager);
  v.Visit(vmc_);
}

void GPUIController::OnCreated() { SceneRefs::Of(RT()).Register(*this); }

void GPUIController::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

}  // namespace taxi
