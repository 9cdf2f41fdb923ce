#pragma once

#include "platform/routine.h"
#include "platform/runtime.h"

namespace taxi {

// On each obstacle of a parking level: the taxi's first touch (a collision with a collider tagged "MyCar") plays the
// warning and, kFailDelay seconds of real time later, shows the failure dialog. Fires once per obstacle, and only
// when the level had no result yet.
class LevelFailTrigger : public engine::ComponentOf<LevelFailTrigger> {
 public:
  static constexpr const char* kTypeName = "LevelFailTrigger";

  static constexpr double kFailDelay = 2.0;  // real seconds

  bool once = false;

 protected:
  void OnCollisionStarted(const engine::Collision& collision) override;

 private:
  engine::Routine ShowFailAfterDelay();
};

}  // namespace taxi
