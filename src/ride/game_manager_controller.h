#pragma once

#include <string>

#include "platform/runtime.h"

namespace taxi {

// Decides from the stored mode which chapters of the gameplay scene come alive, and starts a ride or offroad level
// one second of real time after the scene begins.
class GameManagerController : public engine::ComponentOf<GameManagerController> {
 public:
  static constexpr const char* kTypeName = "GameManagerController";
  static void DescribeOperations(engine::Operations<GameManagerController>& ops) {
    ops.Add("init", &GameManagerController::init).Add("LoadingComplete", &GameManagerController::LoadingComplete);
  }

  int currentVehicle = 0;              // "CurrentTaxi" as read at start
  int currentLevel = 0;                // "CurrentLevel" as read at start in ride and offroad mode
  engine::ObjectRef currentLevelGO;    // the active level, as announced by LevelHasSet
  engine::ObjectRef currentVehicleGO;  // the spawned taxi, as announced by VehicleHasSet

  // Raises SetTheLevel.
  void init();
  void LevelSet(engine::ObjectRef levelGO);
  void VehicleSet(engine::ObjectRef vehicleGO);
  void EventLog(const std::string& txt);
  // Hides the loading screen and shows the current level's objective.
  void LoadingComplete();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(currentLevelGO);
    v.Visit(currentVehicleGO);
  }

 protected:
  void OnActivated() override;
  void OnFirstFrame() override;

 private:
  engine::Routine Delayed_LevelStart();
};

}  // namespace taxi
