/*
 * Runs a state machine over a shared controller: each state plays a clip through the ClipPlayer,
 * eases the object and its children to a pose, or does neither. Callers set triggers and bools at
 * any time, but these are only looked at in the late frame step, which takes at most one
 * transition and otherwise advances the current state. Every change of state goes through Enter,
 * which resets the timing and starts the clip or records where the pose begins. current_ points
 * into the controller's state list, so it must be cleared before the controller is let go.
 */
#include "platform/media/animator.h"

#include <algorithm>

#include "platform/runtime.h"

namespace engine::media {
namespace {

// CurrentState returns a reference, so the answer for no state needs a string that outlives the
// call.
const std::string kNoState;

}  // namespace

void Animator::DescribeOperations(Operations<Animator>& ops) {
  ops.Add("SetTrigger", &Animator::SetTriggerOperation)
      .Add("ResetTrigger", &Animator::ResetTriggerOperation)
      .Add("Play", &Animator::PlayOperation);
}

Animator::Animator(const Animator& other) : ComponentOf<Animator>(other), settings_(other.settings_) {}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  player_.Stop();
  current_ = nullptr;
  triggers_.clear();
  bools_.clear();
  settings_.clips.clear();
  settings_.controller = std::move(controller);
  if (const AnimatorController* c = settings_.controller.get()) {
    // Keeps settings_.clips in step with the controller's states, one slot each, with null for a
    // state that has no clip or whose clip failed to load. ClipOf relies on the matching indices.
    for (const AnimatorState& s : c->states)
      settings_.clips.push_back(s.clip.empty() ? nullptr : LoadAnimationClip(RT(), s.clip));
    for (const std::string& b : c->bools) bools_[b] = false;
    if (IsActiveAndEnabled()) Enter(*c->FindState(c->defaultState), 0, true);
  }
}

bool Animator::SetController(const std::string& contentName) {
  auto controller = LoadAnimatorController(RT(), contentName);
  if (!controller) return false;
  SetController(std::move(controller));
  return true;
}

void Animator::SetTrigger(const std::string& trigger) {
  if (!settings_.controller || !settings_.controller->HasTrigger(trigger)) {
    RT().Log("Animator on \"" + Object().Name() + "\": no trigger named \"" + trigger + "\"");
    return;
  }
  // Stays set until a transition that asks for it is taken, or until ResetTrigger, deactivation or
  // a new controller clears it.
  triggers_.insert(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) { triggers_.erase(trigger); }

void Animator::SetBool(const std::string& parameter, bool value) {
  if (!settings_.controller || !settings_.controller->HasBool(parameter)) {
    RT().Log("Animator on \"" + Object().Name() + "\": no bool named \"" + parameter + "\"");
    return;
  }
  bools_[parameter] = value;
}

bool Animator::GetBool(const std::string& parameter) const {
  auto it = bools_.find(parameter);
  return it != bools_.end() && it->second;
}

bool Animator::Play(const std::string& state) {
  const AnimatorState* s = settings_.controller ? settings_.controller->FindState(state) : nullptr;
  if (!s) {
    RT().Log("Animator on \"" + Object().Name() + "\": no state named \"" + state + "\"");
    return false;
  }
  if (!IsActiveAndEnabled()) {
    RT().Log("Animator on \"" + Object().Name() + "\": Play \"" + state +
             "\" refused, the component is not active and enabled");
    return false;
  }
  Enter(*s, 0, false);
  return true;
}

const std::string& Animator::CurrentState() const { return current_ ? current_->name : kNoState; }

std::shared_ptr<const AnimationClip> Animator::ClipOf(const AnimatorState& state) const {
  const auto& states = settings_.controller->states;
  // The index comes from the state's address, so `state` must be the element inside the
  // controller's list and not a copy. The third state gives 2, and with it the third clip.
  const auto index = static_cast<std::size_t>(&state - states.data());
  return index < settings_.clips.size() ? settings_.clips[index] : nullptr;
}

bool Animator::StateFinished() const {
  if (!current_) return false;
  if (ClipOf(*current_)) {
    const WrapMode wrap = current_->wrap.value_or(ClipOf(*current_)->wrap);
    // A looping clip never counts as finished, so an atEnd transition out of such a state does not
    // fire.
    return wrap == WrapMode::Once && !player_.IsPlaying(current_->name);
  }
  if (!current_->pose.empty()) return poseElapsed_ >= current_->duration;
  return true;
}

bool Animator::Holds(const AnimatorTransition& t) const {
  // "*" stands for any state but the target itself; without that exception a lasting bool
  // condition would enter the target anew every frame. Reentering a state takes a transition that
  // names it as `from`. current_ must be set here, which OnLateFrame checks first.
  if (t.from == "*" ? t.to == current_->name : t.from != current_->name) return false;
  if (t.atEnd && !StateFinished()) return false;
  for (const AnimatorCondition& c : t.conditions) {
    switch (c.kind) {
      case AnimatorCondition::Kind::Trigger:
        if (!IsTriggerSet(c.parameter)) return false;
        break;
      case AnimatorCondition::Kind::BoolTrue:
        if (!GetBool(c.parameter)) return false;
        break;
      case AnimatorCondition::Kind::BoolFalse:
        if (GetBool(c.parameter)) return false;
        break;
    }
  }
  return true;
}

void Animator::Enter(const AnimatorState& state, double fade, bool snap) {
  current_ = &state;
  stateTime_ = 0;
  poseElapsed_ = 0;
  stateFrame_ = RT().Time().frame;
  poseStart_.clear();
  // A clip takes precedence over a pose. `fade` matters only on this path and `snap` only for a
  // pose, which otherwise moves over its own duration.
  if (auto clip = ClipOf(state)) {
    player_.CrossFade(Object(), state.name, clip, state.speed, state.wrap.value_or(clip->wrap), fade, stateFrame_);
    return;
  }
  player_.Stop();
  if (state.pose.empty()) return;
  std::vector<std::pair<ObjectRef, bool>> flags;
  for (const PoseTarget& t : state.pose) {
    SceneObject* o = t.path.empty() ? &Object() : Object().FindChild(t.path);
    PoseStart start;
    if (o) {
      start = {o->Local().localPosition, o->Local().localRotation, o->Local().localScale, true};
      // Only flags that differ are collected, and as references, because switching one object can
      // run code that destroys a later one.
      if (t.active && o->ActiveSelf() != *t.active) flags.emplace_back(ObjectRef(o), *t.active);
    }
    // Pushed even when the child was not found, so that poseStart_ and the pose list keep the same
    // indices; WritePose skips such entries.
    poseStart_.push_back(start);
  }
  if (snap || !(state.duration > 0)) {
    // Marks the pose as complete, so StepPose leaves it alone and never divides by a duration of
    // 0, and StateFinished holds at once.
    poseElapsed_ = state.duration;
    WritePose(1.0f);
  }
  // Last: activations run game code, which may change this animator.
  for (const auto& [ref, active] : flags)
    if (SceneObject* o = ref.Get(); o && !o->IsDestroyed()) o->SetActive(active);
}

void Animator::WritePose(float progress) {
  const float e = EaseValue(current_->ease, progress);
  // Blends from the recorded start and not from the current values, so steps do not build on each
  // other: from x = 0 to 4 with e = 0.5 gives 2, whatever was written before. Children are looked
  // up again each time and skipped when gone.
  for (std::size_t i = 0; i < current_->pose.size() && i < poseStart_.size(); ++i) {
    const PoseTarget& t = current_->pose[i];
    const PoseStart& from = poseStart_[i];
    if (!from.found) continue;
    SceneObject* o = t.path.empty() ? &Object() : Object().FindChild(t.path);
    if (!o) continue;
    if (t.position) o->SetLocalPosition(Vec3::Lerp(from.position, *t.position, e));
    if (t.rotation) o->SetLocalRotation(Quat::Slerp(from.rotation, *t.rotation, e));
    if (t.scale) o->SetLocalScale(Vec3::Lerp(from.scale, *t.scale, e));
  }
}

void Animator::StepPose(double seconds) {
  if (current_->pose.empty() || poseElapsed_ >= current_->duration) return;
  // The cap makes the last step land exactly on the target: 0.45 s plus 0.1 s with a duration of
  // 0.5 gives 0.5, a progress of 1.
  poseElapsed_ = std::min(poseElapsed_ + seconds, current_->duration);
  WritePose(static_cast<float>(poseElapsed_ / current_->duration));
}

void Animator::OnActivated() {
  if (settings_.controller && !current_)
    Enter(*settings_.controller->FindState(settings_.controller->defaultState), 0, true);
}

void Animator::OnDeactivated() {
  player_.Stop();
  // Makes the next activation enter the default state. The bools keep their values, unlike the
  // triggers.
  current_ = nullptr;
  stateTime_ = 0;
  poseStart_.clear();
  triggers_.clear();
}

void Animator::OnLateFrame() {
  if (!settings_.controller) return;
  if (!current_) {
    Enter(*settings_.controller->FindState(settings_.controller->defaultState), 0, true);
    return;
  }
  // Order decides: the first transition that holds wins. Only its own triggers are used up, and
  // before Enter, so one set by game code during Enter survives for the next frame. The loop ends
  // right after Enter because that code may also replace the controller being walked.
  for (const AnimatorTransition& t : settings_.controller->transitions) {
    if (!Holds(t)) continue;
    for (const AnimatorCondition& c : t.conditions)
      if (c.kind == AnimatorCondition::Kind::Trigger) triggers_.erase(c.parameter);
    Enter(*settings_.controller->FindState(t.to), t.fade, false);
    return;
  }
  const Clock& clock = RT().Time();
  const double seconds = settings_.unscaled ? clock.unscaledDeltaTime : clock.deltaTime;
  // The frame in which a state was entered does not count towards its time: entered in frame 10,
  // it takes its first step in frame 11.
  if (stateFrame_ != clock.frame) {
    stateTime_ += seconds;
    StepPose(seconds);
  }
  // Last: the clips' visibility writes run game code.
  player_.Update(Object(), seconds, clock.frame);
}

}  // namespace engine::media
