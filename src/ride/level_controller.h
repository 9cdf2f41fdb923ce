#pragma once

#include <string>

#include "platform/runtime.h"
#include "ride/level_model.h"
#include "ride/point_model.h"

namespace taxi {

// Owns the progress of a ride or offroad level: activates the current level, reacts to the taxi reaching its points,
// asks for the boarding and leaving scenes and ends the level for the reasons the monitors report. Sits on the parent
// of the level objects; child n - 1 is level n, named "Level_n".
class LevelController : public engine::ComponentOf<LevelController> {
 public:
  static constexpr const char* kTypeName = "LevelController";

  int currentLevel = 1;                  // "CurrentLevel", read before the first frame
  int currentPoint = 0;                  // index of the current passenger's pickup and drop-off point
  engine::ObjectRef currentLevelGO;      // the active level object
  engine::ObjectRef levelPickingPoints;  // its pickup-point container (child 1)
  engine::ObjectRef levelDropingPoints;  // its drop-off-point container (child 2)
  engine::Ref<LevelModel> currentLevelModel;
  engine::Ref<PointModel> currentPointModel;  // the pickup point just reached
  std::string customerTrailForAnim;           // kind chosen at pickup
  std::string customerInCar;                  // copy of the kind, for the leaving scene
  bool customerReached = false;               // the level is won; later reasons are ignored
  bool timeOver = false;                      // ended by a reason; later drop-off arrivals are ignored

  void InitLevel();
  void userReachedCustomer();
  void customerInTaxi();
  void customerReachedDestination();
  void TimeOver(const std::string& timeType);
  void Level_Off();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(currentLevelGO);
    v.Visit(levelPickingPoints);
    v.Visit(levelDropingPoints);
    v.Visit(currentLevelModel);
    v.Visit(currentPointModel);
  }

 protected:
  void OnFirstFrame() override;

 private:
  // Shows pickup point `currentPoint` alone, with the drop-off points hidden.
  void OpenPickup();
  // A failed fare's dialog, with the reason in the player's words.
  void ShowFailedFare(const std::string& reason);
};

}  // namespace taxi
