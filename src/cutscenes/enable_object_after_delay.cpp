/*
 * On activation, both lists are turned into one waiting routine per usable entry, and each routine
 * switches its own object once its delay has run out. Deactivation can switch on one further
 * object.
 */
#include "cutscenes/enable_object_after_delay.h"

#include <string>

namespace taxi {

void EnableObjectAfterDelay::OnActivated() {
  StartAll(EnableObjects, EnableTime, true, "EnableTime");
  StartAll(DisableObjects, DisableTime, false, "DisableTime");
}

// Each entry takes the delay at its own position: an object listed twice gets each of its delays.
void EnableObjectAfterDelay::StartAll(const std::vector<engine::ObjectRef>& objects, const std::vector<float>& times,
                                      bool active, const char* list) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]) continue;
    // With three objects and two delays, entries 0 and 1 start routines and entry 2 is logged and
    // skipped.
    if (i >= times.size()) {
      RT().Log("EnableObjectAfterDelay: \"" + objects[i]->Name() + "\" has no delay in " + list + " (entry " +
               std::to_string(i) + "); left as it is");
      continue;
    }
    StartRoutine(ManimulatesObject(objects[i], times[i], active));
  }
}

engine::Routine EnableObjectAfterDelay::ManimulatesObject(engine::ObjectRef obj, float time, bool active) {
  co_await engine::WaitRealSeconds{time};
  // The reference is resolved only after the wait, so an object gone by then is passed over.
  if (engine::SceneObject* o = obj.Get()) o->SetActive(active);
}

void EnableObjectAfterDelay::OnDeactivated() {
  if (!isEnableObjectOnHide) return;
  if (engine::SceneObject* o = EnableObjectOnHide.Get()) o->SetActive(true);
}

void EnableObjectAfterDelay::VisitRefs(engine::RefVisitor& v) {
  v.Visit(EnableObjects);
  v.Visit(DisableObjects);
  v.Visit(EnableObjectOnHide);
}

}  // namespace taxi
