#pragma once

#include <string>

#include "platform/runtime.h"

namespace taxi {

// One per parking level: on the level's creation it copies the stored taxi's template (from the parent
// Level_ParkingController's `vehicles`) to the level's first child, hands it to the chase camera and lets the
// vehicle simulation drive it.
class LevelSpawner : public engine::ComponentOf<LevelSpawner> {
 public:
  static constexpr const char* kTypeName = "LevelSpawner";

  // Height of the chase camera above the spawned taxi, metres.
  static constexpr float kCameraHeight = 5.0f;

  int currentLevel = 1;
  int currentTaxi = 1;  // "CurrentTaxi"; the template used is named "Taxi_" + (currentTaxi + 1)
  engine::ObjectRef SpawnPosition;
  engine::ObjectRef currentVehicle;  // the spawned taxi; empty when no template matched
  std::string ObjectiveText;

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(SpawnPosition);
    v.Visit(currentVehicle);
  }

 protected:
  void OnCreated() override;
};

}  // namespace taxi
