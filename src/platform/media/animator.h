#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/media/animator_controller.h"
#include "platform/media/clip_player.h"

namespace engine::media {

// A state machine of animation states (AnimatorController): each state plays a clip or tweens its object (and
// children) to a pose; transitions fire on triggers, booleans and the end of a state.
//
// Each late step (frame step 9) while active and enabled: with no current state it enters the default one (a pose
// snaps); otherwise it takes the first transition, in the controller's order, whose conditions hold (consuming the
// triggers it names), or else advances the current state. A state entered in frame N first advances in frame N + 1.
// One transition at most per frame. Triggers stay set until a transition consumes them or ResetTrigger.
//
// Time: scaled frame time (frozen at time scale 0) unless SetUnscaledTime(true).
// The enabled switch stops and starts the machine. Deactivation (of the object or the component) forgets the
// current state and every set trigger, leaving the pose where it is; booleans keep their values. The next
// activation enters the default state again.
class Animator : public ComponentOf<Animator>, public LateFrameCalls {
 public:
  static constexpr const char* kTypeName = "Animator";
  static void DescribeOperations(Operations<Animator>& ops);

  Animator() = default;
  // A copy carries the controller and the time setting; its parameters start cleared.
  Animator(const Animator& other);

  // Replaces the controller: parameters cleared, no current state (the default is entered at once when active and
  // enabled), the clips of its clip states loaded (a missing clip is logged and its state holds still).
  void SetController(std::shared_ptr<const AnimatorController> controller);
  // By content name (LoadAnimatorController); false (logged) when it cannot be loaded.
  bool SetController(const std::string& contentName);
  const std::shared_ptr<const AnimatorController>& Controller() const { return settings_.controller; }

  // Parameters. Naming one the controller does not declare (of that kind) is logged and ignored.
  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  bool IsTriggerSet(const std::string& trigger) const { return triggers_.count(trigger) > 0; }
  void SetBool(const std::string& parameter, bool value);
  bool GetBool(const std::string& parameter) const;

  // Enters `state` at once, with no fade (a pose state tweens from where things are). False (logged) for an
  // unknown state, or when not active and enabled.
  bool Play(const std::string& state);

  // The current state's name; "" before the first entry and after a deactivation.
  const std::string& CurrentState() const;
  bool IsInState(const std::string& state) const { return current_ && current_->name == state; }
  // Seconds in the current state.
  double StateTime() const { return stateTime_; }
  // A once clip at its end, a pose reached, or a state with neither; a looping clip never finishes.
  bool StateFinished() const;
  // A cross-fade between clip states is under way.
  bool IsInTransition() const { return player_.Fading(); }
  const ClipPlayer& Player() const { return player_; }

  void SetUnscaledTime(bool on) { settings_.unscaled = on; }
  bool UnscaledTime() const { return settings_.unscaled; }

 protected:
  void OnActivated() override;
  void OnDeactivated() override;
  void OnLateFrame() override;

 private:
  struct Settings {
    std::shared_ptr<const AnimatorController> controller;
    std::vector<std::shared_ptr<const AnimationClip>> clips;  // one per state, null for pose and empty states
    bool unscaled = false;
  };
  struct PoseStart {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    bool found = false;
  };

  void Enter(const AnimatorState& state, double fade, bool snap);
  void StepPose(double seconds);
  void WritePose(float progress);
  std::shared_ptr<const AnimationClip> ClipOf(const AnimatorState& state) const;
  bool Holds(const AnimatorTransition& t) const;
  void SetTriggerOperation(const std::string& trigger) { SetTrigger(trigger); }
  void ResetTriggerOperation(const std::string& trigger) { ResetTrigger(trigger); }
  void PlayOperation(const std::string& state) { Play(state); }

  Settings settings_;
  const AnimatorState* current_ = nullptr;  // points into settings_.controller
  double stateTime_ = 0;
  std::int64_t stateFrame_ = 0;  // frame the current state was entered in
  double poseElapsed_ = 0;
  std::vector<PoseStart> poseStart_;  // per pose target of the current state
  std::set<std::string> triggers_;
  std::map<std::string, bool> bools_;
  ClipPlayer player_;
};

}  // namespace engine::media
