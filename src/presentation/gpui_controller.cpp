#include "presentation/gpui_controller.h"

namespace taxi {
namespace {

struct HudStatics {
  engine::Ref<GPUIController> instance;
};

}  // namespace

GPUIController* GPUIController::instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  GPUIController* hud = rt->Statics<HudStatics>().instance.Get();
  return hud && !hud->IsDestroyed() ? hud : nullptr;
}

void GPUIController::OnCreated() { RT().Statics<HudStatics>().instance = this; }

void GPUIController::OnDestroyed() {
  auto& statics = RT().Statics<HudStatics>();
  if (statics.instance.Get() == this) statics.instance = nullptr;
}

}  // namespace taxi
