#pragma once

#include <vector>

#include "platform/runtime.h"

namespace taxi {

class FreeModeTaskEnabler;

// Free mode's task cycle, kept per process: a new visit to free mode in the same run continues where the last one
// stopped, and a fresh runtime starts again from set-up 1.
struct FreeModeTaskStatics {
  engine::Ref<FreeModeTaskEnabler> Instance;  // the active enabler; empty before one has started
  int LevelNo = 0;                            // number of the current task set-up, 1..4 once a task was taken
  int TaskCount = 0;                          // markers shown again by TaskCheck, counted up to 4
};

// Holds free mode's task set-ups and panels. Accepting a task (the confirmation panel's button) activates the next
// of the four set-ups in turn; TaskCheck shows the task markers again. It also lets the free-mode taxi drive: the
// taxi's body is released as soon as the taxi exists, whichever of this and the HUD's spawn runs first.
class FreeModeTaskEnabler : public engine::ComponentOf<FreeModeTaskEnabler>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "FreeModeTaskEnabler";
  static void DescribeOperations(engine::Operations<FreeModeTaskEnabler>& ops);

  // Set-ups in the cycle. After 4 the cycle wraps to 1.
  static constexpr int kSetUps = 4;

  // The active enabler of the current runtime; nullptr before one has started or once it is gone.
  static FreeModeTaskEnabler* Instance();
  static FreeModeTaskStatics& Statics(engine::Runtime& rt) { return rt.Statics<FreeModeTaskStatics>(); }

  // Task set-ups; entries 1 to 4 are used, entry 0 never. Each set-up's child 1 holds the destination, whose child
  // 0 is the destination marker with its minimap item.
  std::vector<engine::ObjectRef> Levels;
  engine::ObjectRef TaskChecks;          // parent of the task markers, each with a minimap item
  engine::ObjectRef TaskConfirmationBg;  // asks the player to take the task
  engine::ObjectRef TaskObjectiveBg;     // the objective panel; switched by the scene, not by this component
  engine::ObjectRef TaskCompleteBg;      // shown when a task is done

  // Takes the next task: set-ups 1, 2, 3, 4, 1, ... On the wrap back to 1 the destination's minimap icon is made
  // again. A set-up missing from Levels is logged and nothing is activated.
  void LevelEnabler();
  // Shows the task markers again; once four have been shown again, every call shows all of them with their icons.
  void TaskCheck();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Levels);
    v.Visit(TaskChecks);
    v.Visit(TaskConfirmationBg);
    v.Visit(TaskObjectiveBg);
    v.Visit(TaskCompleteBg);
  }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // Makes the current taxi drivable once per spawned taxi.
  void ReleaseTaxi();

  engine::ObjectRef releasedTaxi_;
};

}  // namespace taxi
