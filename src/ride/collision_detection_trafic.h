#pragma once

#include "platform/runtime.h"

namespace engine {
class PhysicsBody;
}

namespace taxi {

// Stops a path-driven traffic car that the taxi runs into, lets it be knocked about for 5 seconds of game time and
// then puts it back on its path, upright, from where it stopped. A hit during the wait restarts it.
class CollisionDetectionTrafic : public engine::ComponentOf<CollisionDetectionTrafic> {
 public:
  static constexpr const char* kTypeName = "CollisionDetectionTrafic";
  static void DescribeOperations(engine::Operations<CollisionDetectionTrafic>& ops) {
    ops.Add("CarStop", &CollisionDetectionTrafic::CarStop);
  }

  // Pauses the path mover, gives the car a body with gravity and (re)starts the wait before it drives on.
  void CarStop();
  // True from a stop until the car drives on.
  bool IsStopped() const;

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(addedBody_); }

 protected:
  void OnCollisionStarted(const engine::Collision& collision) override;

 private:
  engine::Routine CarResume();

  engine::RoutineHandle resume_;
  engine::Ref<engine::PhysicsBody> addedBody_;  // the body a stop gave the car; removed when it drives on
  bool hadGravity_ = true;                      // of a body the car had of its own, given back when it drives on
};

}  // namespace taxi
