#pragma once

#include "platform/runtime.h"

namespace taxi {

// On the taxi's trigger volume: when a "Finish" volume enters it, one second of real time later the completion
// panel of the active FreeModeTaskEnabler is shown and the task set-up that holds that volume is hidden (the current
// task's set-up when none holds it).
class FreeModeTaskDestination : public engine::ComponentOf<FreeModeTaskDestination> {
 public:
  static constexpr const char* kTypeName = "FreeModeTaskDestination";

  // Real seconds between reaching the destination and the completion step.
  static constexpr double kCompleteAfter = 1.0;

 protected:
  void OnTriggerEntered(engine::Collider& other) override;

 private:
  // `setUp`: the set-up that held the volume (`held`), which may be gone by now.
  void Complete(engine::ObjectRef setUp, bool held);
};

}  // namespace taxi
