#include "presentation/gpui_controller.h"

#include "state/scene_refs.h"

namespace taxi {

GPUIController* GPUIController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<GPUIController>() : nullptr;
}

void GPUIController::OnCreated() { SceneRefs::Of(RT()).Register(*this); }

void GPUIController::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

}  // namespace taxi
