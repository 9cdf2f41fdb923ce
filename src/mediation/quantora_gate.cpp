/*
 * Keeps one current gate per runtime, together with the component that owns it, so callers can
 * look it up without holding a pointer of their own.
 */
#include "mediation/quantora_gate.h"

namespace quantora {
namespace {

struct GateSlot {
  Gate* gate = nullptr;
  engine::ComponentRefBase owner;  // the gate is only used while this resolves, so it never dangles
};

}  // namespace

Gate* Gate::Find() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  const GateSlot& slot = rt->Statics<GateSlot>();
  const engine::Component* owner = slot.owner.GetComponent();
  // A disabled or inactive owner hides its gate without clearing the slot, so the gate can be
  // found again once the owner is re-enabled.
  return owner && owner->IsActiveAndEnabled() ? slot.gate : nullptr;
}

void Gate::Open(engine::Component& owner, Gate& gate) {
  GateSlot& slot = owner.RT().Statics<GateSlot>();
  slot.gate = &gate;
  slot.owner = engine::ComponentRefBase(&owner);
}

void Gate::Close(engine::Runtime& rt, const Gate& gate) {
  GateSlot& slot = rt.Statics<GateSlot>();
  // If gate B opened after gate A, closing A late must not clear B's registration.
  if (slot.gate != &gate) return;
  slot.gate = nullptr;
  slot.owner = {};
}

}  // namespace quantora
