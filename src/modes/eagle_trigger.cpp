/*
 * Plays a take-off in two stages: the first animator flag is set at once, and a delayed call by
 * name then sets the second and switches on the path mover. The timer and the trigger volume both
 * go through TakeOff and differ just in the delay.
 */
#include "modes/eagle_trigger.h"

#include "platform/physics/collider.h"
#include "platform/random.h"

namespace taxi {

void EagleTrigger::DescribeOperations(engine::Operations<EagleTrigger>& ops) {
  ops.Add("PlayFlyAnimation", &EagleTrigger::PlayFlyAnimation);
}

void EagleTrigger::OnFirstFrame() {
  if (auto_) StartRoutine(delay());
}

engine::Routine EagleTrigger::delay() {
  // The + 1 keeps 4 among the possible waits.
  const int seconds = RT().Rng().Range(kMinWait, kMaxWait + 1);
  co_await engine::WaitRealSeconds{static_cast<double>(seconds)};
  TakeOff(kTimedFlyDelay);
}

void EagleTrigger::OnTriggerEntered(engine::Collider& other) {
  if (other.Object().Tag() == "Player") TakeOff(kScaredFlyDelay);
}

void EagleTrigger::TakeOff(double flyDelay) {
  if (engine::media::Animator* a = eagleAnimator.Get()) a->SetBool("takeoff", true);
  // The string has to match the name registered in DescribeOperations, since the delayed call is
  // looked up by it.
  CallLater("PlayFlyAnimation", flyDelay);
}

void EagleTrigger::PlayFlyAnimation() {
  if (engine::media::Animator* a = eagleAnimator.Get()) a->SetBool("fly", true);
  if (engine::media::WaypointPathMover* mover = eaglePathMover.Get()) mover->SetEnabled(true);
}

}  // namespace taxi
