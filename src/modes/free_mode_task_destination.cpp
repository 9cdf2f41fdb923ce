#include "modes/free_mode_task_destination.h"

#include "modes/free_mode_task_enabler.h"
#include "platform/physics/collider.h"
#include "platform/tweens.h"

namespace taxi {
namespace {

// The entry of `levels` that `object` is, or lies under; nullptr when none holds it.
engine::SceneObject* HoldingSetUp(const std::vector<engine::ObjectRef>& levels, engine::SceneObject& object) {
  for (engine::SceneObject* o = &object; o; o = o->Parent())
    for (const engine::ObjectRef& level : levels)
      if (level.Get() == o) return o;
  return nullptr;
}

}  // namespace

void FreeModeTaskDestination::OnTriggerEntered(engine::Collider& other) {
  engine::SceneObject& hit = other.Object();
  if (hit.Tag() != "Finish") return;
  FreeModeTaskEnabler* enabler = FreeModeTaskEnabler::Instance();
  if (!enabler) {
    RT().Log("FreeModeTaskDestination: reached \"" + hit.Name() + "\" with no task enabler");
    return;
  }
  // The set-up is chosen now: another task may have been taken before the completion step runs.
  engine::SceneObject* holder = HoldingSetUp(enabler->Levels, hit);
  const engine::ObjectRef setUp = holder;
  const bool held = holder != nullptr;
  RT().TweenSystem().DelayedCall(kCompleteAfter, [this, setUp, held] { Complete(setUp, held); }).SetTarget(*this);
}

void FreeModeTaskDestination::Complete(engine::ObjectRef setUp, bool held) {
  FreeModeTaskEnabler* enabler = FreeModeTaskEnabler::Instance();
  if (!enabler) return;
  if (engine::SceneObject* panel = enabler->TaskCompleteBg.Get()) panel->SetActive(true);
  engine::SceneObject* done = setUp.Get();
  // A volume that no set-up holds ends the current task.
  const int levelNo = FreeModeTaskEnabler::Statics(RT()).LevelNo;
  if (!held && levelNo >= 0 && static_cast<std::size_t>(levelNo) < enabler->Levels.size())
    done = enabler->Levels[static_cast<std::size_t>(levelNo)].Get();
  if (done) done->SetActive(false);
  RT().Log("FreeModeTaskDestination: task complete" + (done ? " (" + done->Name() + ")" : std::string()));
}

}  // namespace taxi
