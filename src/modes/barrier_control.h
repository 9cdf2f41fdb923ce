#pragma once

#include <vector>

#include "platform/media/animator.h"
#include "platform/routine.h"
#include "platform/runtime.h"

namespace taxi {

// A barrier arm that rises while something passes through its trigger volume, in parking mode only: any body
// entering plays "BarrierUp"; each one leaving lowers it ("BarrierDown") kLowerDelay seconds of real time later,
// unless something has come in again meanwhile.
class BarrierControl : public engine::ComponentOf<BarrierControl> {
 public:
  static constexpr const char* kTypeName = "BarrierControl";

  static constexpr double kLowerDelay = 5.0;  // real seconds

  engine::Ref<engine::media::Animator> anim;  // states "BarrierUp" and "BarrierDown"; may be empty
  bool CheckMode = false;                     // the stored mode is parking, read on creation

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(anim); }

 protected:
  void OnCreated() override;
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;

 private:
  engine::Routine BarrierDown();
  void Play(const char* state);

  std::vector<engine::RoutineHandle> pendingDowns_;
};

}  // namespace taxi
