#include "modes/barrier_control.h"

#include "platform/stored_settings.h"
#include "state/mode_traits.h"

namespace taxi {

void BarrierControl::OnCreated() { CheckMode = StoredModeTraits(RT().Settings()).play == ModePlay::Parking; }

void BarrierControl::Play(const char* state) {
  if (engine::media::Animator* a = anim.Get()) a->Play(state);
}

void BarrierControl::OnTriggerEntered(engine::Collider&) {
  if (!CheckMode) return;
  // A lowering still waiting from an earlier leave would bring the arm down on what has just come in.
  for (engine::RoutineHandle handle : pendingDowns_) StopRoutine(handle);
  pendingDowns_.clear();
  Play("BarrierUp");
}

void BarrierControl::OnTriggerExited(engine::Collider&) {
  if (!CheckMode) return;
  if (engine::RoutineHandle handle = StartRoutine(BarrierDown())) pendingDowns_.push_back(handle);
}

engine::Routine BarrierControl::BarrierDown() {
  co_await engine::WaitRealSeconds{kLowerDelay};
  Play("BarrierDown");
}

}  // namespace taxi
