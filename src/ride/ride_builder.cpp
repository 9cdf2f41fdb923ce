/*
 * Turns a levels document into checked plain data, and that data into scene objects; it also
 * assembles the taxis, the second cars and the passenger figures from the constants below. Parsing
 * finishes before any object is created, so a bad document leaves no half-built levels behind. The
 * level builder and the vehicle builder run independently, and both rely on order: a level's
 * children and the manager's lists are filled in a fixed sequence that other code reads by index.
 * Optional content such as meshes and special handling files is looked up first and left out or
 * replaced when it is not there. The last functions add behaviour to traffic cars and pedestrian
 * spots that the caller has already created.
 */
#include "ride/ride_builder.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/driving/ai_driver.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/driving/vehicle_reset.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/json_depth.h"
#include "platform/json_document.h"
#include "platform/media/animation.h"
#include "platform/media/navigation_agent.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/vehicle_body.h"
#include "ride/car_collision_manager.h"
#include "ride/car_danger_manager.h"
#include "ride/car_out_of_sight_manager.h"
#include "ride/character_manager_controller.h"
#include "ride/coin_collector.h"
#include "ride/collision_detection_trafic.h"
#include "ride/customer_handler.h"
#include "ride/fleeing_car_pace.h"
#include "ride/level_controller.h"
#include "ride/level_model.h"
#include "ride/parking_manager_controller.h"
#include "ride/point_model.h"
#include "ride/towards_car.h"
#include "ride/traffic_car_controller.h"
#include "ride/traffic_system.h"
#include "ride/vehicle_manager_controller.h"
#include "ride/vehicle_sound_builder.h"
#include "state/stored_keys.h"

namespace taxi::ride_builder {
namespace {

using Json = nlohmann::json;

// Nesting limit handed to the document reader. A pickup's position sits inside five containers
// (document, levels list, level, pickups list, pickup), so 16 leaves ample room for the format to
// grow.
constexpr int kMaxDocumentDepth = 16;
constexpr float kPointSize = 8.0f;  // pickup and drop-off trigger boxes, metres across
constexpr float kPointHeight = 4.0f;
// The arrival scene's camera, from the pickup point: off to the side, above a car's roof.
constexpr engine::Vec3 kArrivalCameraAt{9.0f, 4.5f, 9.0f};
// How far a point's box reaches below the point, so that a car on the sloping ground round it is still inside.
constexpr float kPointDepth = 1.5f;
constexpr float kCoinRadius = 0.8f;

// The taxi's parts, relative to its origin (its centre of mass, about 0.3 m above the ground at rest).
constexpr float kGroundBelowOrigin = -0.3f;
// With its centre 0.45 above the origin, the 1.1 high box spans -0.1 to 1.0. The ground lies at
// -0.3, which leaves 0.2 m of clearance under the chassis.
const engine::Vec3 kChassisSize{1.8f, 1.1f, 4.4f};
const engine::Vec3 kChassisCenter{0, 0.45f, 0};
// Shares the chassis centre, so it sticks out 0.2 m at each side and each end, and 0.25 m above
// and below.
const engine::Vec3 kHitVolumeSize{2.2f, 1.6f, 4.8f};  // a little larger than the body, so that a touch counts
constexpr float kDangerRadius = 12.0f;
constexpr float kSightRadius = 60.0f;
const engine::Vec3 kArrowAt{0, 2.2f, 0};
// Level with the door point and at the same z, but 2.2 m further out (-3.5 against -1.3), so the
// line between the two runs straight sideways from the car.
const engine::Vec3 kEnterAt{-3.5f, kGroundBelowOrigin, 0.3f};  // where a boarding passenger starts walking
const engine::Vec3 kDoorAt{-1.3f, kGroundBelowOrigin, 0.3f};   // the left rear door
const engine::Vec3 kSeatAt{0.4f, 0.1f, -0.5f};

// The six passenger scene templates, in the vehicle manager's order.
struct PassengerKind {
  const char* name;
  const char* mesh;
};
// The order matters twice: the cutscene list is filled in it, and BuildTaxi seats the first three
// entries as the ordinary passengers. A new kind put in among those three would change who sits in
// the taxi.
constexpr std::array<PassengerKind, 6> kPassengers{{{"boy", "passenger_boy"},
                                                    {"girl", "passenger_girl"},
                                                    {"lady", "passenger_lady"},
                                                    {"criminal", "passenger_criminal"},
                                                    {"cop", "passenger_cop"},
                                                    {"spy", "passenger_spy"}}};
// Clip name -> content name, on every passenger figure.
constexpr std::array<std::pair<const char*, const char*>, 4> kPassengerClips{
    {{"Walk", "media/animation/passenger_walk"},
     {"exiting_car", "media/animation/passenger_exiting_car"},
     {"entering_car", "media/animation/passenger_entering_car"},
     {"car_enter_wo_door_open", "media/animation/passenger_sit"}}};

// The second cars: entry 8 chases the taxi in criminal levels, entry 9 is chased or followed in cop and spy levels.
// The police keeps below a careful driver's pace (about 40 km/h on straights, 18 km/h through right-angle corners),
// so that a fare can be driven clear of it; the fleeing car keeps the AI driver's usual pace.
struct SecondCar {
  const char* name;
  const char* handling;
  // Used when content has no handling file under the name in `handling`.
  const char* fallbackHandling;
  const char* mesh;
  float cruiseKmh;
  float cornerKmh;
  // Decides only whether the car gets a FleeingCarPace; the speeds come from the two fields above.
  bool chasesTheTaxi;
};
constexpr std::array<SecondCar, 2> kSecondCars{{{"PoliceCar", "police_car", "taxi", "police_car", 30, 14, true},
                                                {"OtherCar", "other_car", "traffic_car", "other_car", 60, 22, false}}};

// The vehicle manager's lists, filled before the manager is added so that it starts with them complete.
struct ManagerLists {
  // Taxis in number order first, then the second cars in table order. The position in the list is
  // how a vehicle is identified, so anything new belongs at the end.
  std::vector<engine::ObjectRef> vehicles;
  std::vector<engine::ObjectRef> cutScenes;
};

// --- levels document ---

using engine::json_document::Fail;
using engine::json_document::Member;
using engine::json_document::Number;
using engine::json_document::OnlyKeys;
using engine::json_document::Point;

// An absent key means false, but a key of the wrong type, such as 1 or "true", is an error and not
// converted. This and the other readers count on Fail not returning: the line after it uses the
// value as if the check had passed.
bool Flag(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return false;
  if (!it->is_boolean()) Fail(where + "." + key, "expected true or false");
  return it->get<bool>();
}

// The position is required; without a yaw the pose keeps its default one.
Pose ReadPose(const Json& value, const std::string& where) {
  OnlyKeys(value, {"position", "yaw"}, where);
  Pose pose;
  pose.position = Point(Member(value, "position", where), where + ".position");
  if (auto it = value.find("yaw"); it != value.end()) pose.yaw = Number(*it, where + ".yaw");
  return pose;
}

// Returns a reference into the parsed document, valid only as long as that document lives. For an
// optional list that is absent it refers to a static empty array, so callers can loop without a
// special case and no temporary is left dangling.
const Json& List(const Json& object, const char* key, const std::string& where, bool required) {
  static const Json kEmpty = Json::array();
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) Fail(where, std::string("missing \"") + key + "\"");
    return kEmpty;
  }
  if (!it->is_array()) Fail(where + "." + key, "expected a list");
  return *it;
}

// `where` is the path of this level, and each step adds to it, so a message can point at
// "levels[2].pickups[0].position". A new field needs an entry in the key list here as well as its
// own reading code, or documents that use it are refused.
LevelData ReadLevel(const Json& value, const std::string& where) {
  OnlyKeys(value,
           {"isCustomer", "isCriminal", "isSpy", "isCop", "numOfCustomer", "levelText", "spawn", "pickups", "dropoffs",
            "otherStart", "otherCruiseKmh", "coins", "timeOfDay"},
           where);
  LevelData level;
  level.isCustomer = Flag(value, "isCustomer", where);
  level.isCriminal = Flag(value, "isCriminal", where);
  level.isSpy = Flag(value, "isSpy", where);
  level.isCop = Flag(value, "isCop", where);
  if (auto it = value.find("numOfCustomer"); it != value.end()) {
    // The type test comes first, so the conversions run only on whole numbers; 2.0 is refused as
    // well. The range is checked as long long before narrowing to int: 4294967297 fails here,
    // where an early cast to int could have turned it into 1.
    if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 100)
      Fail(where + ".numOfCustomer", "expected a whole number from 1 to 100");
    level.numOfCustomer = it->get<int>();
  }
  if (auto it = value.find("levelText"); it != value.end()) {
    if (!it->is_string()) Fail(where + ".levelText", "expected a text");
    level.levelText = it->get<std::string>();
  }
  level.spawn = ReadPose(Member(value, "spawn", where), where + ".spawn");
  // Required for every kind of level, including those with an ordinary passenger, because
  // BuildLevel lays an OtherCarStart marker in each.
  level.otherStart = ReadPose(Member(value, "otherStart", where), where + ".otherStart");
  if (auto it = value.find("otherCruiseKmh"); it != value.end()) {
    level.otherCruiseKmh = Number(*it, where + ".otherCruiseKmh");
    // Written as a negated range so that a value that compares false with everything, such as NaN,
    // fails too. An explicit 0 is refused; to keep the default pace, the key has to be left out.
    if (!(level.otherCruiseKmh >= 5 && level.otherCruiseKmh <= 200))
      Fail(where + ".otherCruiseKmh", "expected a speed from 5 to 200 km/h");
  }

  const Json& pickups = List(value, "pickups", where, true);
  for (std::size_t i = 0; i < pickups.size(); ++i) {
    const std::string at = where + ".pickups[" + std::to_string(i) + "]";
    OnlyKeys(pickups[i], {"position", "inHurry"}, at);
    level.pickups.push_back(
        {Point(Member(pickups[i], "position", at), at + ".position"), Flag(pickups[i], "inHurry", at)});
  }
  const Json& dropoffs = List(value, "dropoffs", where, true);
  for (std::size_t i = 0; i < dropoffs.size(); ++i) {
    const std::string at = where + ".dropoffs[" + std::to_string(i) + "]";
    OnlyKeys(dropoffs[i], {"position"}, at);
    level.dropoffs.push_back(Point(Member(dropoffs[i], "position", at), at + ".position"));
  }
  // Each passenger needs a point of each kind, or the level cannot be finished.
  const auto needed = static_cast<std::size_t>(level.numOfCustomer);
  // Only a minimum: numOfCustomer 3 with two pickups fails, while three passengers with five
  // pickups is accepted.
  if (level.pickups.size() < needed) Fail(where + ".pickups", "fewer points than numOfCustomer");
  if (level.dropoffs.size() < needed) Fail(where + ".dropoffs", "fewer points than numOfCustomer");

  if (auto it = value.find("timeOfDay"); it != value.end()) {
    const float hour = Number(*it, where + ".timeOfDay");
    // 24 itself is refused, since midnight is written as 0; 23.5 is accepted.
    if (hour < 0 || hour >= 24) Fail(where + ".timeOfDay", "expected an hour from 0 to below 24");
    level.timeOfDay = hour;
  }
  // The one list that may be missing. Its entries are bare points, unlike the pickups and
  // dropoffs, whose entries are objects with a "position" key.
  const Json& coins = List(value, "coins", where, false);
  for (std::size_t i = 0; i < coins.size(); ++i)
    level.coins.push_back(Point(coins[i], where + ".coins[" + std::to_string(i) + "]"));
  return level;
}

// --- scene pieces ---

bool ContentHas(const engine::Runtime& rt, const std::string& relativeWithoutExtension,
                std::initializer_list<const char*> extensions) {
  // Each extension is appended as it stands, so it must include its dot: "meshes/coin" and ".glb"
  // give "meshes/coin.glb". The error_code overload makes a path that cannot be examined count as
  // absent instead of throwing.
  for (const char* ext : extensions) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(rt.Content().Dir() / (relativeWithoutExtension + ext), ec)) return true;
  }
  return false;
}

// A child "Body" drawing mesh `mesh` when content has it.
void AddMeshIfPresent(engine::Runtime& rt, engine::SceneObject& parent, const std::string& mesh,
                      const engine::Vec3& at = {}) {
  // Without a mesh file the parent simply gets no "Body" child; its colliders and components are
  // added elsewhere and work undrawn.
  if (!ContentHas(rt, "meshes/" + mesh, {".glb", ".gltf"})) return;
  engine::SceneObject& body = rt.CreateObject("Body", &parent);
  body.SetLocalPosition(at);
  body.AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/" + mesh);
}

// Takes a world pose, as the document gives it, whereas Child further down takes an offset from
// its parent. Mixing them up would go unnoticed as long as the parent stands at the origin.
engine::SceneObject& Marker(engine::Runtime& rt, const char* name, engine::SceneObject& parent, const Pose& pose) {
  engine::SceneObject& o = rt.CreateObject(name, &parent);
  o.SetWorldPosition(pose.position);
  o.SetWorldRotation(engine::Quat::FromEuler({0, pose.yaw, 0}));
  return o;
}

// A point's trigger box. A pickup's PointModel comes before the point trigger: reporting the arrival hides the
// pickup container, and the point's own arrival scene must have started by then.
engine::SceneObject& PointTrigger(engine::Runtime& rt, const std::string& name, engine::SceneObject& parent,
                                  const engine::Vec3& at, const PickupData* pickup) {
  engine::SceneObject& point = rt.CreateObject(name, &parent);
  point.SetLayer(kMarkerLayer);
  point.SetWorldPosition(at);
  // The centre is 4 / 2 - 1.5 = 0.5 above the point, so the box reaches from 1.5 m below it to 2.5
  // m above. Horizontally it extends 4 m each way.
  point.AddComponent<engine::BoxCollider>(engine::Vec3{kPointSize, kPointHeight, kPointSize},
                                          engine::Vec3{0, kPointHeight / 2 - kPointDepth, 0}, true);
  // Drop-off points pass null and so get no PointModel, and that absence is what marks them as
  // drop-offs for the controller added next.
  if (pickup) point.AddComponent<PointModel>().inHurry = pickup->inHurry;
  point.AddComponent<ParkingManagerController>();
  return point;
}

// Each pickup point's arrival scene: the boarding seen from the kerb, a camera beside and above the point looking at
// it. Kept after the level's other children (the level flow reads those by index) and not under the points, which
// the level flow hides as soon as the taxi arrives.
void BuildArrivalScenes(engine::Runtime& rt, engine::SceneObject& level, engine::SceneObject& pickups,
                        engine::SceneObject& driveCamera) {
  engine::SceneObject& arrivals = rt.CreateObject("ArrivalScenes", &level);
  for (std::size_t i = 0; i < pickups.ChildCount(); ++i) {
    engine::SceneObject* point = pickups.Child(i);
    auto* model = point->GetComponent<PointModel>();
    if (!model) continue;
    engine::SceneObject& scene = rt.CreateObject(point->Name(), &arrivals, false);
    engine::SceneObject& eye = rt.CreateObject("Camera", &scene);
    const engine::Vec3 at = point->WorldPosition();
    // The offset is along the world axes, the same for every point whichever way the road runs. It
    // puts the eye about 12.7 m away horizontally, and the look-at target 1 m above the point
    // makes it look down from 3.5 m higher. The position has to be set before LookAt, which aims
    // from where the eye stands.
    eye.SetWorldPosition(at + kArrivalCameraAt);
    eye.LookAt(at + engine::Vec3{0, 1, 0});
    eye.AddComponent<engine::graphics::Camera>().SetFarClipPlane(1500);
    // PointModel plays a scene of its own only when both of these references are set. `dropPoint`
    // and `carposition` are left empty here, so these scenes neither show a drop point at their
    // end nor give the taxi a waiting place.
    model->Cutscene = &scene;
    model->DriveCamera = &driveCamera;
  }
}

// The children must be created in this order, because the level flow finds them by index: Spawn 0,
// PickupPoints 1, DropPoints 2, OtherCarStart 3, Coins 4, and ArrivalScenes 5 when there is a
// drive camera. Containers are created even when their list is empty, so that later indices do not
// shift. Add new children at the end.
void BuildLevel(engine::Runtime& rt, const LevelData& data, int number, engine::SceneObject& parent,
                engine::SceneObject* driveCamera) {
  engine::SceneObject& level = rt.CreateObject("Level_" + std::to_string(number), &parent, false);
  auto& model = level.AddComponent<LevelModel>();
  model.isCustomer = data.isCustomer;
  model.isCriminal = data.isCriminal;
  model.isSpy = data.isSpy;
  model.isCop = data.isCop;
  model.numOfCustomer = data.numOfCustomer;
  model.levelText = data.levelText;
  model.otherCruiseKmh = data.otherCruiseKmh;

  Marker(rt, "Spawn", level, data.spawn);
  engine::SceneObject& pickups = rt.CreateObject("PickupPoints", &level);
  for (std::size_t i = 0; i < data.pickups.size(); ++i)
    PointTrigger(rt, "PickupPoint_" + std::to_string(i), pickups, data.pickups[i].position, &data.pickups[i]);
  engine::SceneObject& dropoffs = rt.CreateObject("DropPoints", &level);
  for (std::size_t i = 0; i < data.dropoffs.size(); ++i)
    PointTrigger(rt, "DropPoint_" + std::to_string(i), dropoffs, data.dropoffs[i], nullptr);
  Marker(rt, "OtherCarStart", level, data.otherStart);

  engine::SceneObject& coins = rt.CreateObject("Coins", &level);
  for (std::size_t i = 0; i < data.coins.size(); ++i) {
    engine::SceneObject& coin = rt.CreateObject("Coin_" + std::to_string(i), &coins);
    coin.SetTag("Coin");
    coin.SetLayer(kMarkerLayer);
    coin.SetWorldPosition(data.coins[i]);
    // Raised by its own radius, so the sphere rests on the coin's position and reaches 1.6 m above
    // it.
    coin.AddComponent<engine::SphereCollider>(kCoinRadius, engine::Vec3{0, kCoinRadius, 0}, true);
    AddMeshIfPresent(rt, coin, "coin");
  }
  // Without a drive camera the pickup points keep empty scene references and the level has one
  // child fewer.
  if (driveCamera) BuildArrivalScenes(rt, level, pickups, *driveCamera);
}

// Only the wanted file is looked for; the fallback name is returned unchecked. Taxi 3 drives with
// "taxi_3" if vehicles/taxi_3.json exists, and otherwise with the shared "taxi".
std::string HandlingFor(const engine::Runtime& rt, const std::string& wanted, const std::string& fallback) {
  return ContentHas(rt, "vehicles/" + wanted, {".json"}) ? wanted : fallback;
}

engine::SceneObject& Child(engine::Runtime& rt, const char* name, engine::SceneObject& parent,
                           const engine::Vec3& at = {}) {
  engine::SceneObject& o = rt.CreateObject(name, &parent);
  o.SetLocalPosition(at);
  return o;
}

// Builds one taxi with all its attached volumes and markers, and appends it to the manager's list.
// Parts are placed relative to the taxi's origin, so they move and turn with it.
void BuildTaxi(engine::Runtime& rt, int number, engine::SceneObject& parent, ManagerLists& manager,
               const VehicleOptions& options) {
  const std::string n = std::to_string(number);
  engine::SceneObject& taxi = rt.CreateObject("Taxi_" + n, &parent, false);
  taxi.SetTag("MyCar");
  taxi.AddComponent<engine::PhysicsBody>();
  taxi.AddComponent<engine::VehicleBody>(HandlingFor(rt, "taxi_" + n, "taxi"));
  taxi.AddComponent<engine::BoxCollider>(kChassisSize, kChassisCenter);
  taxi.AddComponent<engine::PlayerVehicleController>();
  auto& reset = taxi.AddComponent<engine::VehicleReset>();
  reset.SetRoadNetwork(options.resetRoads);
  reset.fallLimitY = options.fallLimitY;
  // Lowered by 0.3 m so that the mesh's own zero height lies on the ground and not at the centre
  // of mass.
  AddMeshIfPresent(rt, taxi, "taxi_" + n, {0, kGroundBelowOrigin, 0});
  AddVehicleSound(taxi, CarSound::Taxi);

  // A separate trigger child with its own tag, so that touches and coin pickups are noticed by
  // this larger volume while the solid chassis box does the physical colliding.
  engine::SceneObject& hitVolume = Child(rt, "MyCar_Trig", taxi);
  hitVolume.SetTag("MyCar_Trig");
  hitVolume.AddComponent<engine::BoxCollider>(kHitVolumeSize, kChassisCenter, true);
  hitVolume.AddComponent<CarCollisionManager>();
  hitVolume.AddComponent<CoinCollector>();

  // Two concentric triggers, 12 m and 60 m in radius, each on its own child so that each monitor
  // hears only its own sphere. Both use the watch-zone layer, not the hit volume's.
  engine::SceneObject& danger = Child(rt, "DangerZone", taxi);
  danger.SetLayer(kWatchZoneLayer);
  danger.AddComponent<engine::SphereCollider>(kDangerRadius, engine::Vec3{}, true);
  danger.AddComponent<CarDangerManager>();
  engine::SceneObject& sight = Child(rt, "SightZone", taxi);
  sight.SetLayer(kWatchZoneLayer);
  sight.AddComponent<engine::SphereCollider>(kSightRadius, engine::Vec3{}, true);
  sight.AddComponent<CarOutOfSightManager>();

  engine::SceneObject& arrow = Child(rt, "DD", taxi, kArrowAt);
  AddMeshIfPresent(rt, arrow, "arrow");
  Child(rt, "CharacterPoint_Enter", taxi, kEnterAt);
  Child(rt, "CharacterPoint_Exit", taxi, kDoorAt);
  Child(rt, "CutsceneCube", taxi, kDoorAt).SetTag("CutsceneCube");
  // The marker is at ground height, so a centre of 0.9 stands the 1.8 high box on the ground. It
  // spans x from -1.7 to -0.9 and so begins exactly at the chassis side.
  Child(rt, "Cube", taxi, kDoorAt)
      .AddComponent<engine::BoxCollider>(engine::Vec3{0.8f, 1.8f, 1.2f}, engine::Vec3{0, 0.9f, 0}, true);

  auto& customers = taxi.AddComponent<CustomerHandler>();
  engine::SceneObject& seats = Child(rt, "Passengers", taxi, kSeatAt);
  for (std::size_t i = 0; i < 3; ++i) {  // the ordinary passengers sit in the back
    engine::SceneObject& figure = rt.CreateObject(std::string("Passenger_") + kPassengers[i].name, &seats, false);
    AddMeshIfPresent(rt, figure, kPassengers[i].mesh);
    auto& anim = figure.AddComponent<engine::media::Animation>();
    // Takes the content by its index in kPassengerClips but the clip name as a literal; reordering
    // that table would put another animation behind "entering_car".
    anim.AddClip("entering_car", kPassengerClips[2].second);
    customers.Customers.push_back(&figure);
  }
  manager.vehicles.push_back(&taxi);
}

void BuildSecondCar(engine::Runtime& rt, const SecondCar& data, engine::SceneObject& parent, ManagerLists& manager,
                    const VehicleOptions& options) {
  engine::SceneObject& car = rt.CreateObject(data.name, &parent, false);
  // Its collision volume is what the taxi's monitors recognise.
  car.SetTag("OtherCar_Col");
  car.AddComponent<engine::PhysicsBody>();
  car.AddComponent<engine::VehicleBody>(HandlingFor(rt, data.handling, data.fallbackHandling));
  car.AddComponent<engine::BoxCollider>(kChassisSize, kChassisCenter);
  auto& driver = car.AddComponent<engine::AIDriver>();
  // The driver's settings are read, changed in two places and written back, so that everything
  // else keeps the driver's own defaults.
  engine::AIDriver::Settings pace = driver.GetSettings();
  pace.cruiseKmh = data.cruiseKmh;
  pace.cornerKmh = data.cornerKmh;
  driver.SetSettings(pace);
  if (!data.chasesTheTaxi) car.AddComponent<FleeingCarPace>();
  // Roads are optional; without them the driver is simply never given a network here.
  if (options.roads) driver.SetRoadNetwork(options.roads);
  AddMeshIfPresent(rt, car, data.mesh, {0, kGroundBelowOrigin, 0});
  // The std::string makes this compare characters and not pointers. The sound hangs on the name,
  // so renaming the entry in kSecondCars would silently give the police car the other car's sound.
  AddVehicleSound(car, data.name == std::string("PoliceCar") ? CarSound::Police : CarSound::OtherCar);
  manager.vehicles.push_back(&car);
}

void BuildPassengerScene(engine::Runtime& rt, const PassengerKind& kind, engine::SceneObject& parent,
                         ManagerLists& manager) {
  engine::SceneObject& figure = rt.CreateObject(kind.name, &parent, false);
  figure.AddComponent<engine::PhysicsBody>(60.0f, true);
  // The capsule's centre is half its height, 0.85 of 1.7, so the figure's origin is at its feet.
  figure.AddComponent<engine::CapsuleCollider>(0.3f, 1.7f, engine::CapsuleCollider::Axis::Y, engine::Vec3{0, 0.85f, 0},
                                               true);
  auto& agent = figure.AddComponent<engine::media::NavigationAgent>();
  agent.SetSpeed(1.4f);
  agent.SetArrivalDistance(0.2f);
  auto& anim = figure.AddComponent<engine::media::Animation>();
  // These figures get all four clips, unlike the seated ones in the taxi, which have only
  // "entering_car".
  for (const auto& [name, content] : kPassengerClips) anim.AddClip(name, content);
  figure.AddComponent<TowardsCar>();
  AddMeshIfPresent(rt, figure, kind.mesh);
  manager.cutScenes.push_back(&figure);
}

}  // namespace

// All or nothing: one faulty level makes the whole document fail, and the caller gets an empty
// result with the reason in `error`.
std::optional<LevelsDocument> ParseLevelsDocument(std::string_view text, std::string* error) {
  return engine::json_document::ReadDocument<LevelsDocument>(
      text, "levels document", kMaxDocumentDepth, error, [](const Json& root) {
        OnlyKeys(root, {"levels"}, "document");
        const Json& levels = Member(root, "levels", "document");
        // An empty list is refused too, so a parsed document has at least one level.
        if (!levels.is_array() || levels.empty()) Fail("levels", "expected a list of at least one level");
        LevelsDocument document;
        for (std::size_t i = 0; i < levels.size(); ++i)
          document.levels.push_back(ReadLevel(levels[i], "levels[" + std::to_string(i) + "]"));
        return document;
      });
}

// Level names count from 1 while paths in error messages count from 0: "levels[0]" in a message is
// the object Level_1. The LevelController is added last, when all the levels are already beneath
// the root.
engine::SceneObject& BuildLevels(engine::Runtime& rt, const LevelsDocument& document, engine::SceneObject* parent,
                                 engine::SceneObject* driveCamera) {
  engine::SceneObject& root = rt.CreateObject("Levels", parent);
  for (std::size_t i = 0; i < document.levels.size(); ++i)
    BuildLevel(rt, document.levels[i], static_cast<int>(i) + 1, root, driveCamera);
  root.AddComponent<LevelController>();
  return root;
}

// A missing file and a faulty one end the same way: the reason is logged, copied to `error` if the
// caller passed one, and null is returned with nothing created.
engine::SceneObject* BuildLevels(engine::Runtime& rt, const std::string& contentName, engine::SceneObject* parent,
                                 std::string* error) {
  std::string why;
  std::optional<LevelsDocument> document;
  if (std::optional<std::string> text = rt.Content().LoadText(contentName))
    document = ParseLevelsDocument(*text, &why);
  else
    why = "levels document: \"" + contentName + "\" not found";
  if (!document) {
    rt.Log("Ride levels not built from \"" + contentName + "\": " + why);
    if (error) *error = why;
    return nullptr;
  }
  return &BuildLevels(rt, *document, parent);
}

VehicleManagerController& BuildVehicleManager(engine::Runtime& rt, engine::SceneObject* parent,
                                              const VehicleOptions& options) {
  engine::SceneObject& root = rt.CreateObject("VehicleManager", parent);
  ManagerLists lists;
  engine::SceneObject& vehicles = rt.CreateObject("Vehicles", &root);
  // Taxi n ends up at index n - 1, and the second cars follow directly after the last taxi, so a
  // change of kTaxiCount shifts their indices.
  for (int n = 1; n <= kTaxiCount; ++n) BuildTaxi(rt, n, vehicles, lists, options);
  for (const SecondCar& car : kSecondCars) BuildSecondCar(rt, car, vehicles, lists, options);
  engine::SceneObject& scenes = rt.CreateObject("CutScenes", &root);
  for (const PassengerKind& kind : kPassengers) BuildPassengerScene(rt, kind, scenes, lists);

  // The finished lists are moved in straight after the manager is added, within the same call, so
  // the caller receives it with its vehicles and cutscenes in place.
  auto& manager = root.AddComponent<VehicleManagerController>();
  manager.vehicles = std::move(lists.vehicles);
  manager.cutScenes = std::move(lists.cutScenes);
  manager.VehiclePosition = options.freeModeStart;
  return manager;
}

// The car must already have its children Tyre_1 to Tyre_4, because they are looked up once, here,
// and bound to the controller's four references in number order.
void AddTrafficCarBehaviour(engine::SceneObject& car) {
  auto& wheels = car.AddComponent<TrafficCarController>();
  engine::ObjectRef* tyres[] = {&wheels.tyre_1, &wheels.tyre_2, &wheels.tyre_3, &wheels.tyre_4};
  for (int i = 0; i < 4; ++i) *tyres[i] = car.FindChild("Tyre_" + std::to_string(i + 1));
  car.AddComponent<CollisionDetectionTrafic>();
  AddVehicleSound(car, CarSound::Traffic);
}

// Adds this one component and no mesh, collider or sound; those are left to the caller.
void AddPedestrianBehaviour(engine::SceneObject& spot) { spot.AddComponent<CharacterManagerController>(); }

}  // namespace taxi::ride_builder
