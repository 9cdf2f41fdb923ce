#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/runtime.h"

namespace engine {
class RoadNetwork;
}

namespace taxi {

class VehicleManagerController;

// What the gameplay scene's builder calls to make the ride pieces: the levels, the vehicle manager with its vehicles
// and passenger scenes, and the ride behaviour of traffic cars and pedestrian spots.
namespace ride_builder {

// A world pose: metres, and degrees about +y (0 faces +z).
struct Pose {
  engine::Vec3 position;
  float yaw = 0;
};
struct PickupData {
  engine::Vec3 position;
  bool inHurry = false;
};
// One level of a levels document.
struct LevelData {
  bool isCustomer = false, isCriminal = false, isSpy = false, isCop = false;
  int numOfCustomer = 1;
  std::string levelText;
  Pose spawn;
  std::vector<PickupData> pickups;     // at least numOfCustomer
  std::vector<engine::Vec3> dropoffs;  // at least numOfCustomer
  Pose otherStart;                     // where the second car of chase levels starts
  float otherCruiseKmh = 0;            // the second car's pace on straights in this level; 0: the car's own
  std::vector<engine::Vec3> coins;
  std::optional<float> timeOfDay;  // the hour the level starts at, 0 to below 24; none: the day's own start
};
struct LevelsDocument {
  std::vector<LevelData> levels;  // in level order
};

// A levels document: {"levels": [LEVEL, ...]}, LEVEL = {"isCustomer": bool, "isCriminal": bool, "isSpy": bool,
// "isCop": bool, "numOfCustomer": int, "levelText": string, "spawn": {"position": [x, y, z], "yaw": deg},
// "pickups": [{"position": [x, y, z], "inHurry": bool}, ...], "dropoffs": [{"position": [x, y, z]}, ...],
// "otherStart": {"position": [x, y, z], "yaw": deg}, "coins": [[x, y, z], ...], "otherCruiseKmh": 5..200,
// "timeOfDay": hour}. The kind flags, "numOfCustomer" (1), "levelText" (""), "inHurry" (false), "yaw" (0), "coins"
// (none), "otherCruiseKmh" (the car's own pace) and "timeOfDay" (none) may be left out; everything else is
// required. A broken document gives nothing, with `error` saying where ("levels[2].spawn.position: ...").
std::optional<LevelsDocument> ParseLevelsDocument(std::string_view text, std::string* error);

// The object carrying the LevelController, with one inactive child "Level_n" per level: LevelModel; child 0 the
// spawn point, child 1 the pickup points, child 2 the drop-off points (8 m trigger boxes with the point trigger, the
// pickups with a PointModel), child 3 the second car's start, child 4 the coins (tag "Coin", triggers).
// With `driveCamera` (the HUD's driving camera rig) every pickup point also gets its arrival scene: an inactive
// child "ArrivalScene" with a camera looking at the point, which its PointModel shows for the 5 s of the boarding
// and which gives the driving controls back at its end.
engine::SceneObject& BuildLevels(engine::Runtime& rt, const LevelsDocument& document,
                                 engine::SceneObject* parent = nullptr, engine::SceneObject* driveCamera = nullptr);
// The same from the content text `contentName` ("levels/ride"); nullptr, with the reason logged and in `error`,
// when it is missing or broken.
engine::SceneObject* BuildLevels(engine::Runtime& rt, const std::string& contentName,
                                 engine::SceneObject* parent = nullptr, std::string* error = nullptr);

struct VehicleOptions {
  std::shared_ptr<const engine::RoadNetwork> roads;  // the AI cars' road network; none: they drive straight
  engine::ObjectRef freeModeStart;                   // the free-mode start pose
  // The taxis' resets put them back on these roads (none: where they last stood upright), and a taxi below this
  // height (metres) has left the world.
  std::shared_ptr<const engine::RoadNetwork> resetRoads;
  float fallLimitY = -30;
  bool dust = false;  // the taxis throw up dust behind their rear wheels (off the road)
};

// The VehicleManagerController object with its ten vehicle entries (Taxi_1..Taxi_8 templates, the police car, the
// other car; all inactive) and the six passenger scene templates, under `parent`.
VehicleManagerController& BuildVehicleManager(engine::Runtime& rt, engine::SceneObject* parent = nullptr,
                                              const VehicleOptions& options = {});

// Spinning wheels (children "Tyre_1".."Tyre_4" when it has them) and the stop when the taxi hits it.
void AddTrafficCarBehaviour(engine::SceneObject& car);
// Shows the spot's figure (child 0) while something is near.
void AddPedestrianBehaviour(engine::SceneObject& spot);

}  // namespace ride_builder
}  // namespace taxi
