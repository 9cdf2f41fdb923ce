/*
 * Halts a traffic car hit by the taxi and sends it on again after a wait. CarStop pauses the path
 * mover and makes sure that a body with gravity exists, then starts CarResume, which undoes both.
 * The resume_ handle tells whether a wait is under way.
 */
#include "ride/collision_detection_trafic.h"

#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/scheduler.h"
#include "ride/ride_objects.h"

namespace taxi {
namespace {

constexpr double kStopSeconds = 5.0;
constexpr float kKnockedCarMassKg = 1200.0f;  // heavy enough that a bump does not fling it away

}  // namespace

bool CollisionDetectionTrafic::IsStopped() const { return resume_ && RT().Routines().IsRunning(resume_); }

void CollisionDetectionTrafic::OnCollisionStarted(const engine::Collision& collision) {
  if (!collision.collider) return;
  // The tag may sit on the collider's owner or on the collider's own object, so either match
  // counts.
  if (ride::ColliderOwner(*collision.collider).Tag() != "MyCar" && collision.collider->Object().Tag() != "MyCar")
    return;
  CarStop();
}

void CollisionDetectionTrafic::CarStop() {
  engine::SceneObject& car = Object();
  if (auto* mover = car.GetComponent<engine::media::WaypointPathMover>()) mover->Pause();
  engine::PhysicsBody* body = car.GetComponent<engine::PhysicsBody>();
  if (!body) {
    body = &car.AddComponent<engine::PhysicsBody>(kKnockedCarMassKg);
    addedBody_ = body;
  } else if (!IsStopped() && body != addedBody_.Get()) {
    // Recorded only at the first stop. A car with gravity off saves false; a second hit during the
    // wait would read the forced true and lose that setting.
    hadGravity_ = body->UseGravity();
  }
  body->SetUseGravity(true);
  // One pending resume: a new hit starts the wait again.
  if (IsStopped()) StopRoutine(resume_);
  resume_ = StartRoutine(CarResume());
}

engine::Routine CollisionDetectionTrafic::CarResume() {
  co_await engine::WaitSeconds{kStopSeconds};
  engine::SceneObject& car = Object();
  if (engine::PhysicsBody* added = addedBody_.Get()) {
    RT().Destroy(*added);
    // Cleared so that the next stop adds and tracks a fresh body.
    addedBody_ = nullptr;
  } else if (auto* own = car.GetComponent<engine::PhysicsBody>()) {
    own->SetUseGravity(hadGravity_);
  }
  // Drops the tilt from the knock before the mover takes over again.
  car.SetLocalRotation(engine::Quat::Identity());
  if (auto* mover = car.GetComponent<engine::media::WaypointPathMover>()) mover->Resume();
  resume_ = {};
}

}  // namespace taxi
