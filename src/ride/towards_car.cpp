/*
 * Sends a figure walking to a tagged object, retrying each frame until a destination is accepted,
 * then stops it at the door volume and plays the entering clip.
 */
#include "ride/towards_car.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"

namespace taxi {

void TowardsCar::OnFirstFrame() {
  anim = Object().GetComponent<engine::media::Animation>();
  agent = Object().GetComponent<engine::media::NavigationAgent>();
  TrySend();
}

void TowardsCar::OnFrame() {
  if (!done) TrySend();
}

void TowardsCar::TrySend() {
  myCar = RT().FindWithTag("CutsceneCube");
  engine::media::NavigationAgent* walker = agent.Get();
  // done takes SetDestination's result, so a refusal, a disabled agent or a missing target leaves
  // it false and OnFrame tries again.
  if (walker && walker->IsActiveAndEnabled() && myCar) done = walker->SetDestination(myCar->WorldPosition());
}

void TowardsCar::OnTriggerEntered(engine::Collider& other) {
  if (other.Object().Name() != "Cube") return;
  if (engine::media::NavigationAgent* walker = agent.Get()) walker->Stop();
  if (auto* body = Object().GetComponent<engine::PhysicsBody>()) RT().Destroy(*body);
  sitInCarAnimation();
}

void TowardsCar::sitInCarAnimation() {
  if (engine::media::Animation* a = anim.Get()) a->CrossFade("car_enter_wo_door_open");
}

}  // namespace taxi
