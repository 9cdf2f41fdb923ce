#pragma once

#include "modes/level_complete_handler.h"
#include "platform/runtime.h"

namespace taxi {

// On one of the parking spot's four corner trigger volumes: keeps corner flag `check` of the spot's handler set
// while the taxi (tag "MyCar") stays in the volume, and clears it when any collider leaves.
class ParkingChecker : public engine::ComponentOf<ParkingChecker> {
 public:
  static constexpr const char* kTypeName = "ParkingChecker";

  int check = 1;  // which corner flag, 1 to 4
  engine::Ref<LevelCompleteHandler> levelComplete;

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(levelComplete); }

 protected:
  void OnTriggerStayed(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
};

}  // namespace taxi
