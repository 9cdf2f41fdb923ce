#pragma once

#include <vector>

#include "platform/runtime.h"
#include "platform/ui/image.h"

namespace taxi {

class LevelSpawner;

// Root of the parking chapter. On creation it registers as `instance`, activates the stored level (its child
// number "CurrentLevel" - 1) and sets the driving camera's clip planes for the lot. It also keeps the level's
// result: the first one (complete or failed) decides the level, later ones are ignored.
class Level_ParkingController : public engine::ComponentOf<Level_ParkingController> {
 public:
  static constexpr const char* kTypeName = "Level_ParkingController";

  enum class Result { None, Complete, Failed };

  // The registered root of the loaded scene; nullptr when there is none.
  static Level_ParkingController* instance();

  std::vector<engine::ObjectRef> LevelsArray;  // the levels in order; entry L-1 is level L
  int currentLevel = 1;                        // 1-based, read on creation
  std::vector<engine::ObjectRef> vehicles;     // taxi templates "Taxi_1".."Taxi_8"
  engine::ObjectRef DriveMainCamera;           // the chase camera rig; a camera sits below it
  engine::Ref<engine::ui::Image> ParkingFiller;

  // Near and far clip planes of the driving camera in the lot, metres.
  static constexpr float kNearClip = 1.0f;
  static constexpr float kFarClip = 100.0f;

  // The level object being played; nullptr when currentLevel names none.
  engine::SceneObject* CurrentLevelObject() const;
  LevelSpawner* CurrentSpawner() const;
  // The taxi spawned for the current level; nullptr when none was.
  engine::SceneObject* CurrentTaxi() const;

  Result LevelResult() const { return result_; }
  // Records `result` when the level has none yet; true when it did, false when an earlier result stands.
  bool DecideResult(Result result);

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(LevelsArray);
    v.Visit(vehicles);
    v.Visit(DriveMainCamera);
    v.Visit(ParkingFiller);
  }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  Result result_ = Result::None;
};

}  // namespace taxi
