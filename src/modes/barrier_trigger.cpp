#include "modes/barrier_trigger.h"

#include "platform/media/animator.h"
#include "platform/physics/collider.h"

namespace taxi {
namespace {

bool IsTaxiTrigger(const engine::Collider& collider) {
  const engine::SceneObject& o = collider.Object();
  return o.Tag() == "MyCar_Trig" && o.Layer() == BarrierTrigger::kTaxiTriggerLayer;
}

}  // namespace

void BarrierTrigger::Fire(const char* fired, const char* cleared) {
  engine::SceneObject* gate = BarrierAnim.Get();
  auto* animator = gate ? gate->GetComponent<engine::media::Animator>() : nullptr;
  if (!animator) return;
  animator->SetEnabled(true);
  // A trigger left unconsumed (an "open" while the gate is already open) would otherwise act later, reopening a
  // gate just closed.
  animator->ResetTrigger(cleared);
  animator->SetTrigger(fired);
}

void BarrierTrigger::OnTriggerStayed(engine::Collider& other) {
  if (!trigger || !IsTaxiTrigger(other)) return;
  // The close of an earlier visit would shut the gate on the taxi that has just come back.
  if (pendingClose_) StopRoutine(pendingClose_);
  pendingClose_ = {};
  Fire("open", "close");
  trigger = false;
}

void BarrierTrigger::OnTriggerExited(engine::Collider& other) {
  if (!IsTaxiTrigger(other)) return;
  trigger = true;
  if (pendingClose_) StopRoutine(pendingClose_);
  pendingClose_ = StartRoutine(BarrierCloseDelay());
}

engine::Routine BarrierTrigger::BarrierCloseDelay() {
  co_await engine::WaitRealSeconds{kCloseDelay};
  pendingClose_ = {};
  Fire("close", "open");
}

}  // namespace taxi
