#pragma once

#include "platform/media/animator.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/routine.h"
#include "platform/runtime.h"

namespace taxi {

// A bird that takes off and flies its path: on its own a random whole number of real seconds (1 to 4) after the
// level starts when `auto_` is set, or when a body tagged "Player" comes into its trigger volume.
class EagleTrigger : public engine::ComponentOf<EagleTrigger> {
 public:
  static constexpr const char* kTypeName = "EagleTrigger";
  static void DescribeOperations(engine::Operations<EagleTrigger>& ops);

  static constexpr int kMinWait = 1;  // real seconds, inclusive
  static constexpr int kMaxWait = 4;
  static constexpr double kTimedFlyDelay = 0.5;   // scaled seconds from take-off to flight
  static constexpr double kScaredFlyDelay = 0.3;  // the same, when scared off

  engine::Ref<engine::media::Animator> eagleAnimator;            // booleans "takeoff" and "fly"
  engine::Ref<engine::media::WaypointPathMover> eaglePathMover;  // disabled until the flight starts
  bool auto_ = false;                                            // take off on a timer ("auto" is a keyword here)

  void PlayFlyAnimation();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(eagleAnimator);
    v.Visit(eaglePathMover);
  }

 protected:
  void OnFirstFrame() override;
  void OnTriggerEntered(engine::Collider& other) override;

 private:
  engine::Routine delay();
  void TakeOff(double flyDelay);
};

}  // namespace taxi
