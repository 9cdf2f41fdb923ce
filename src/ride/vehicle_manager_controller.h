#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"
#include "presentation/player_vehicle_source.h"
#include "ride/level_model.h"

namespace taxi {

// Owns the player's taxi in the gameplay scene: spawns the selected taxi at the level's spawn point (or at the
// free-mode start), hands it to the driving camera and the minimap, points its arrow at the next point, plays the
// boarding and leaving scenes, brings in the second vehicle of chase levels and counts collisions.
class VehicleManagerController : public engine::ComponentOf<VehicleManagerController>,
                                 public engine::FrameCalls,
                                 public PlayerVehicleSource {
 public:
  static constexpr const char* kTypeName = "VehicleManagerController";

  // The registered manager of the loaded scene; nullptr when there is none.
  static VehicleManagerController* instance();

  // Taxi templates "Taxi_1".."Taxi_8"; entry 8 is the police car of criminal levels, entry 9 the other car of cop and
  // spy levels (both scene objects moved into place, not copies).
  std::vector<engine::ObjectRef> vehicles;
  // Boarding and leaving templates: 0 "boy", 1 "girl", 2 "lady", 3 "criminal", 4 "cop", 5 "spy".
  std::vector<engine::ObjectRef> cutScenes;
  engine::ObjectRef VehiclePosition;  // free-mode start position and rotation
  int currentTaxi = 1;                // "CurrentTaxi", read before the first frame
  engine::ObjectRef currentLevel;     // active level object
  engine::ObjectRef spawnPosition;    // child 0 of the level
  engine::ObjectRef currentTaxiGO;    // the spawned taxi
  engine::ObjectRef otherVehicleGO;   // the second vehicle
  engine::Ref<LevelModel> levelModel;
  engine::ObjectRef cutScene;  // the current boarding or leaving scene
  engine::ObjectRef arrow;     // the taxi's child "DD"
  int carHitCount = 0;
  bool isVehicleSet = false;      // the arrow is active
  bool isCustomerInTaxi = false;  // the arrow aims at the drop-off instead of the pickup

  void initVehicle(engine::ObjectRef levelGO);
  void Free_modeVehicle() override;
  void InstantiateVehicle(engine::SceneObject& taxi);
  std::string TypeOfCustomer();
  void InitOtherVehicle();
  void InstantiateOtherVehicle(engine::SceneObject& otherVehicle);
  void PlayCutScene(const std::string& type, bool isEnter);
  void CustomerInTaxi();
  void CarHit();
  void DestionationVisible(bool flag);

  engine::SceneObject* CurrentTaxi() const override { return currentTaxiGO.Get(); }

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(vehicles);
    v.Visit(cutScenes);
    v.Visit(VehiclePosition);
    v.Visit(currentLevel);
    v.Visit(spawnPosition);
    v.Visit(currentTaxiGO);
    v.Visit(otherVehicleGO);
    v.Visit(levelModel);
    v.Visit(cutScene);
    v.Visit(arrow);
  }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  engine::Routine DestroyCutScene(double time);
  engine::Routine destroyCutSceneEnd();
  // The passenger has left the taxi (a delivery): the arrow aims at the pickup points again.
  void CustomerDelivered();
  LevelModel* CurrentLevelModel();
  void RegisterWithHud();
};

}  // namespace taxi
