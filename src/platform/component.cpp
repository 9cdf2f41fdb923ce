/*
 * Connects a component to its runtime: handles are made and resolved here, changes of the enabled
 * flag become activation or deactivation, and timed routines and delayed calls go to the runtime's
 * Routines() under a handle to the component. The methods that use RT() test object_ first,
 * because the runtime pointer is valid only once the component is on an object.
 */
#include "platform/component.h"

#include "platform/assert.h"
#include "platform/runtime.h"
#include "platform/scheduler.h"

namespace engine {

ComponentRefBase::ComponentRefBase(const Component* component) {
  // Not yet on an object, or freed (its slot may name another component already): an empty handle.
  if (component && component->runtime_ && !component->dead_) {
    index = component->slot_;
    generation = component->runtime_->componentSlots_[component->slot_].generation;
    runtime = component->runtime_->Id();
  }
}

Component* ComponentRefBase::GetComponent() const {
  if (generation == 0) return nullptr;
  Runtime* rt = Runtime::CurrentOrNull();
  // The runtime's id must match too, since another runtime could have the same slot and generation
  // in use for an unrelated component.
  return rt && rt->Id() == runtime ? rt->ResolveComponent(index, generation) : nullptr;
}

bool Component::IsActiveAndEnabled() const {
  return object_ && enabled_ && activated_ && !IsDestroyed() && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  // Setting the same value again must not repeat the activation or deactivation.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an object only the flag is kept.
  if (!object_) return;
  if (enabled) {
    // While a scene is built, activation waits for the build's end (Runtime::EndBuild).
    if (!RT().Building() && object_->ActiveInHierarchy()) RT().ActivateComponent(*this);
  } else if (activated_) {
    // Deactivation runs at once, as for SetActive(false): a disabled component must not stay activated.
    RT().DeactivateComponent(*this);
  }
}

bool Component::CanStartRoutine() const {
  if (object_ && !IsDestroyed() && object_->ActiveInHierarchy()) return true;
  if (object_) RT().Log("Timed routine not started: " + Type().Name() + " on \"" + object_->Name() + "\" is inactive");
  return false;
}

RoutineHandle Component::StartRoutine(Routine routine) { return StartKept(std::move(routine), nullptr); }

RoutineHandle Component::StartKept(Routine routine, std::shared_ptr<void> keepAlive) {
  // On refusal the routine and its kept closure are released on return, having never reached the
  // scheduler.
  if (!CanStartRoutine()) return {};
  return RT().Routines().Start(ComponentRefBase(this), std::move(routine), std::move(keepAlive));
}

void Component::StopRoutine(RoutineHandle handle) {
  if (object_) RT().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
  if (object_) RT().Routines().StopOwnedBy(ComponentRefBase(this));
}

void Component::CallLater(const std::string& operation, double seconds) {
  ENGINE_ASSERT(Type().Find(operation) != nullptr,
                "delayed call of unknown operation " + Type().Name() + "." + operation);
  // The name is looked up again here, so an unknown operation is not scheduled even if execution
  // continues past the assertion.
  if (!object_ || IsDestroyed() || !Type().Find(operation)) return;
  RT().Routines().CallLater(ComponentRefBase(this), operation, seconds);
}

void Component::CancelCall(const std::string& operation) {
  if (object_) RT().Routines().Cancel(ComponentRefBase(this), operation);
}

void Component::CancelAllCalls() {
  if (object_) RT().Routines().CancelAll(ComponentRefBase(this));
}

bool Component::IsCallPending(const std::string& operation) const {
  return object_ && RT().Routines().IsPending(ComponentRefBase(this), operation);
}

// Looks only at the type's operations, so it also runs on a disabled component or one without an
// object.
bool Component::CallOperation(const std::string& operation, const OpArg& arg) {
  const ComponentType::Operation* op = Type().Find(operation);
  if (!op) return false;
  op->invoke(*this, arg);
  return true;
}

}  // namespace engine
