/*
 * Checks the two stages that turn levels text into a playable scene: parsing JSON into a document,
 * or refusing it with an error that says where it broke, and building objects from the result. The
 * parsing tests work on short texts made from one valid level, so each can spoil a single thing.
 * The building tests walk the finished hierarchy by child position, name, tag and component,
 * because other ride code and tests find things that way. Within a level the children are, in
 * order, the spawn, the pickups, the drop-offs, the second car's start and the coins.
 */
#include "ride/ride_builder.h"

#include <gtest/gtest.h>

#include "platform/driving/ai_driver.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/media/animation.h"
#include "platform/media/navigation_agent.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/vehicle_body.h"
#include "ride/car_collision_manager.h"
#include "ride/car_danger_manager.h"
#include "ride/car_out_of_sight_manager.h"
#include "ride/coin_collector.h"
#include "ride/collision_detection_trafic.h"
#include "ride/customer_handler.h"
#include "ride/level_controller.h"
#include "ride/parking_manager_controller.h"
#include "ride/towards_car.h"
#include "ride/traffic_car_controller.h"
#include "ride/vehicle_manager_controller.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

using ride_builder::ParseLevelsDocument;

// A level with nothing optional except the spawn's yaw, so whatever else the parser fills in is a
// default. It must begin directly with the opening brace, because WithKey inserts at index 1.
constexpr const char* kLevel =
    R"({"spawn": {"position": [1, 2, 3], "yaw": 90}, "pickups": [{"position": [0, 0, 40]}],
        "dropoffs": [{"position": [0, 0, 80]}], "otherStart": {"position": [0, 0, -40]}})";

std::string Doc(const std::string& level) { return R"({"levels": [)" + level + "]}"; }

TEST(LevelsDocument, TheSmallestLevelTakesItsDefaults) {
  std::string error;
  auto document = ParseLevelsDocument(Doc(kLevel), &error);
  ASSERT_TRUE(document) << error;
  ASSERT_EQ(document->levels.size(), 1u);
  const auto& level = document->levels[0];
  EXPECT_FALSE(level.isCustomer || level.isCriminal || level.isSpy || level.isCop);
  EXPECT_EQ(level.numOfCustomer, 1);
  EXPECT_EQ(level.levelText, "");
  // The outer parentheses keep the preprocessor from taking the commas inside the braces as
  // separators between macro arguments.
  EXPECT_EQ(level.spawn.position, (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(level.spawn.yaw, 90);
  // The text gives no yaw for otherStart, unlike spawn, so this is the default.
  EXPECT_EQ(level.otherStart.yaw, 0);
  EXPECT_FALSE(level.pickups[0].inHurry);
  EXPECT_TRUE(level.coins.empty());
  EXPECT_EQ(level.otherCruiseKmh, 0) << "the second car keeps its own pace";
}

struct BrokenCase {
  const char* name;
  std::string text;
  const char* says;  // part of the error
};

class BrokenLevelsDocument : public ::testing::TestWithParam<BrokenCase> {};

// A refusal must return nothing, name the fault and start with a fixed prefix. Calling rfind with
// position 0 can match just at the very start, so a result of 0 means the error begins with that
// prefix.
TEST_P(BrokenLevelsDocument, IsRefusedWithWhereItBroke) {
  std::string error;
  EXPECT_FALSE(ParseLevelsDocument(GetParam().text, &error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(error.rfind("levels document: ", 0), 0u) << error;
}

// Puts the extra key first in the valid level and leaves the rest alone, so the extra key is the
// one possible fault. For example "isCop": 1 gives {"isCop": 1, "spawn": ... and so on.
std::string WithKey(const std::string& extra) {
  std::string level = kLevel;
  return Doc(level.insert(1, extra + ", "));
}

// Several rows fix which fault is reported when there are two: an unknown top key wins over an
// empty levels list, and a missing spawn over empty pickups. 1e400 is beyond the largest double,
// about 1.8e308, and fails as JSON, while 1e30 can be read and fails the range check instead. The
// 200 nested lists are balanced, so depth alone is what refuses them.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenLevelsDocument,
    ::testing::Values(
        BrokenCase{"NotJson", "{\"levels\": [", "not JSON"}, BrokenCase{"Empty", "", "not JSON"},
        // A number too large for a double is as unreadable as a broken text: refused the same way.
        BrokenCase{"NumberOverflows", "[1e400]", "not JSON"},
        BrokenCase{"CoinOverflows", WithKey(R"("coins": [[1e400, 0, 0]])"), "not JSON"},
        BrokenCase{"NotAnObject", "[1, 2]", "document: expected an object"},
        BrokenCase{"NoLevels", "{}", "missing \"levels\""},
        BrokenCase{"NoLevelAtAll", "{\"levels\": []}", "at least one level"},
        BrokenCase{"UnknownTopKey", "{\"levels\": [], \"extra\": 1}", "unknown key \"extra\""},
        BrokenCase{"UnknownLevelKey", WithKey(R"("isDriver": true)"), "levels[0]: unknown key \"isDriver\""},
        BrokenCase{"FlagNotBool", WithKey(R"("isCop": 1)"), "levels[0].isCop: expected true or false"},
        BrokenCase{"TextNotText", WithKey(R"("levelText": 5)"), "levels[0].levelText"},
        BrokenCase{"NoPassengers", WithKey(R"("numOfCustomer": 0)"), "numOfCustomer"},
        BrokenCase{"FractionalPassengers", WithKey(R"("numOfCustomer": 1.5)"), "numOfCustomer"},
        BrokenCase{"MorePassengersThanPoints", WithKey(R"("numOfCustomer": 2)"), "levels[0].pickups: fewer points"},
        BrokenCase{"NoSpawn", Doc(R"({"pickups": [], "dropoffs": [], "otherStart": {"position": [0, 0, 0]}})"),
                   "levels[0]: missing \"spawn\""},
        BrokenCase{"ShortPosition", Doc(R"({"spawn": {"position": [1, 2]}, "pickups": [{"position": [0, 0, 1]}],
                           "dropoffs": [{"position": [0, 0, 2]}], "otherStart": {"position": [0, 0, 0]}})"),
                   "levels[0].spawn.position: expected [x, y, z]"},
        BrokenCase{"TextInPosition", Doc(R"({"spawn": {"position": [1, "a", 2]}, "pickups": [{"position": [0, 0, 1]}],
                           "dropoffs": [{"position": [0, 0, 2]}], "otherStart": {"position": [0, 0, 0]}})"),
                   "levels[0].spawn.position[1]: expected a number"},
        BrokenCase{"FarAway", Doc(R"({"spawn": {"position": [1, 1e30, 2]}, "pickups": [{"position": [0, 0, 1]}],
                           "dropoffs": [{"position": [0, 0, 2]}], "otherStart": {"position": [0, 0, 0]}})"),
                   "out of range"},
        BrokenCase{"TooSlowASecondCar", WithKey(R"("otherCruiseKmh": 2)"), "levels[0].otherCruiseKmh"},
        BrokenCase{"SecondCarPaceNotANumber", WithKey(R"("otherCruiseKmh": "fast")"), "levels[0].otherCruiseKmh"},
        BrokenCase{"BadCoin", WithKey(R"("coins": [[1, 2, 3], [4]])"), "levels[0].coins[1]"},
        BrokenCase{"PickupsNotAList",
                   Doc(R"({"spawn": {"position": [1, 2, 3]}, "pickups": {}, "dropoffs": [{"position": [0, 0, 2]}],
                           "otherStart": {"position": [0, 0, 0]}})"),
                   "levels[0].pickups: expected a list"},
        BrokenCase{"TooDeep", std::string(200, '[') + std::string(200, ']'), "nested too deeply"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

using RideBuilder = RuntimeTest;

// Uses the overload that takes a parsed document. The levels must come out inactive, since the
// level flow later switches on the chosen one.
TEST_F(RideBuilder, BuildsOneInactiveLevelPerEntryInTheFixedHierarchy) {
  std::string error;
  auto document = ParseLevelsDocument(ReadTestFile("test_levels.json"), &error);
  ASSERT_TRUE(document) << error;
  engine::SceneObject& root = ride_builder::BuildLevels(rt_, *document);
  ASSERT_NE(root.GetComponent<LevelController>(), nullptr);
  ASSERT_EQ(root.ChildCount(), 6u);
  // Names count from 1 and children from 0, so child 0 is Level_1. The level flow depends on both
  // the name and the position.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(root.Child(i)->Name(), "Level_" + std::to_string(i + 1));
    EXPECT_FALSE(root.Child(i)->ActiveSelf());
  }

  engine::SceneObject& first = *root.Child(0);
  const LevelModel& model = *first.GetComponent<LevelModel>();
  EXPECT_TRUE(model.isCustomer);
  EXPECT_EQ(model.levelText, "Pick up the passenger");
  EXPECT_EQ(first.Child(0)->WorldPosition(), (engine::Vec3{0, 0.4f, 0}));
  engine::SceneObject& pickup = *first.Child(1)->Child(0);
  EXPECT_EQ(pickup.WorldPosition(), (engine::Vec3{0, 0, 40}));
  // Arrival is noticed through this box, so it has to be a trigger: a solid collider would stop
  // the taxi instead of letting it drive onto the point.
  auto* box = pickup.GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_EQ(box->Size().x, 8);
  EXPECT_EQ(box->Size().z, 8);
  EXPECT_NE(pickup.GetComponent<ParkingManagerController>(), nullptr);
  ASSERT_NE(pickup.GetComponent<PointModel>(), nullptr);
  EXPECT_TRUE(pickup.GetComponent<PointModel>()->inHurry);
  engine::SceneObject& drop = *first.Child(2)->Child(0);
  EXPECT_NE(drop.GetComponent<ParkingManagerController>(), nullptr);
  EXPECT_EQ(drop.GetComponent<PointModel>(), nullptr) << "drop-offs are told apart by having none";
  EXPECT_TRUE(drop.GetComponent<engine::BoxCollider>()->IsTrigger());
  // Rotations are compared by the angle between them, because a quaternion and its negative stand
  // for the same rotation and rounding leaves small differences.
  EXPECT_LT(engine::Quat::Angle(first.Child(3)->WorldRotation(), engine::Quat::FromEuler({0, 180, 0})), 0.01f);
  engine::SceneObject& coins = *first.Child(4);
  ASSERT_EQ(coins.ChildCount(), 2u);
  EXPECT_EQ(coins.Child(1)->Tag(), "Coin");
  EXPECT_EQ(coins.Child(1)->WorldPosition(), (engine::Vec3{25, 0, 0}));
  EXPECT_TRUE(coins.Child(1)->GetComponent<engine::SphereCollider>()->IsTrigger());

  // Child 4 is level 5, the one with two passengers. It needs a pickup and a drop-off for each, as
  // the ride uses them in pairs by index.
  engine::SceneObject& pair = *root.Child(4);
  EXPECT_EQ(pair.GetComponent<LevelModel>()->numOfCustomer, 2);
  EXPECT_EQ(pair.Child(1)->ChildCount(), 2u);
  EXPECT_EQ(pair.Child(2)->ChildCount(), 2u);
}

// Uses the overload that loads the text by path, which returns a null pointer on failure instead
// of a reference.
TEST_F(RideBuilder, AMissingOrBrokenLevelsTextBuildsNothing) {
  std::string error;
  EXPECT_EQ(ride_builder::BuildLevels(rt_, "levels/not_there", nullptr, &error), nullptr);
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
  // Counted before the second attempt, so the single log line belongs to the first failure. The
  // empty list of roots shows that no half-built level is left in the scene.
  EXPECT_EQ(trace_.Logged("Ride levels not built"), 1);
  EXPECT_TRUE(rt_.Roots().empty());
  // This text is found and is valid JSON but has a key that a levels document does not know, so
  // strict key checking is what turns it away.
  EXPECT_EQ(ride_builder::BuildLevels(rt_, "vehicles/taxi", nullptr, &error), nullptr) << "JSON, not levels";
  EXPECT_NE(error.find("unknown key"), std::string::npos) << error;
}

TEST_F(RideBuilder, TheVehicleManagerGetsItsTenVehiclesAndSixScenes) {
  VehicleManagerController& manager = ride_builder::BuildVehicleManager(rt_);
  ASSERT_EQ(manager.vehicles.size(), 10u);
  // Taxi n sits at entry n - 1, so Taxi_1 to Taxi_8 fill entries 0 to 7 and the two second cars
  // follow at 8 and 9.
  for (int n = 1; n <= 8; ++n) {
    engine::SceneObject& taxi = *manager.vehicles[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE(taxi.Name());
    EXPECT_EQ(taxi.Name(), "Taxi_" + std::to_string(n));
    EXPECT_FALSE(taxi.ActiveSelf());
    EXPECT_EQ(taxi.Tag(), "MyCar");
    ASSERT_NE(taxi.GetComponent<engine::VehicleBody>(), nullptr);
    EXPECT_EQ(taxi.GetComponent<engine::VehicleBody>()->HandlingName(), "taxi_" + std::to_string(n))
        << "its own record";
    EXPECT_NE(taxi.GetComponent<engine::PlayerVehicleController>(), nullptr);
    EXPECT_FALSE(taxi.GetComponent<engine::BoxCollider>()->IsTrigger());
    // The taxi carries two boxes: a solid one on the body for real contact, and a trigger on this
    // child, where the collision and coin components sit. The different tags let the two be told
    // apart.
    engine::SceneObject* hit = taxi.FindChild("MyCar_Trig");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Tag(), "MyCar_Trig");
    EXPECT_TRUE(hit->GetComponent<engine::BoxCollider>()->IsTrigger());
    EXPECT_NE(hit->GetComponent<CarCollisionManager>(), nullptr);
    EXPECT_NE(hit->GetComponent<CoinCollector>(), nullptr);
    EXPECT_NE(taxi.GetComponentInChildren<CarDangerManager>(true), nullptr);
    EXPECT_NE(taxi.GetComponentInChildren<CarOutOfSightManager>(true), nullptr);
    // These children are looked up by name, so renaming one in the builder has to be matched
    // wherever it is searched for.
    for (const char* child : {"DD", "CharacterPoint_Enter", "CharacterPoint_Exit", "CutsceneCube", "Cube"})
      EXPECT_NE(taxi.FindChild(child), nullptr) << child;
    // The passenger seats start hidden, as nobody is on board when a taxi is built.
    const auto* seats = taxi.GetComponent<CustomerHandler>();
    ASSERT_NE(seats, nullptr);
    EXPECT_EQ(seats->Customers.size(), 3u);
    for (const engine::ObjectRef& seat : seats->Customers) EXPECT_FALSE(seat->ActiveSelf());
  }
  for (std::size_t entry : {8u, 9u}) {
    engine::SceneObject& car = *manager.vehicles[entry];
    SCOPED_TRACE(car.Name());
    EXPECT_FALSE(car.ActiveSelf());
    EXPECT_EQ(car.Tag(), "OtherCar_Col");
    EXPECT_NE(car.GetComponent<engine::AIDriver>(), nullptr);
    EXPECT_NE(car.GetComponent<engine::VehicleBody>(), nullptr);
  }
  // The order of these two matters to the ride: a criminal fare brings in entry 8, the police car,
  // while spy and cop fares bring in entry 9.
  EXPECT_EQ(manager.vehicles[8]->GetComponent<engine::VehicleBody>()->HandlingName(), "police_car");
  EXPECT_EQ(manager.vehicles[9]->GetComponent<engine::VehicleBody>()->HandlingName(), "traffic_car");

  // The array order is the expected order of cutScenes, and each scene object must also bear its
  // kind as its name. These are the kind names that the PlayCutScene event carries.
  const char* kinds[] = {"boy", "girl", "lady", "criminal", "cop", "spy"};
  ASSERT_EQ(manager.cutScenes.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    engine::SceneObject& scene = *manager.cutScenes[i];
    SCOPED_TRACE(kinds[i]);
    EXPECT_EQ(scene.Name(), kinds[i]);
    EXPECT_FALSE(scene.ActiveSelf());
    const auto* anim = scene.GetComponent<engine::media::Animation>();
    ASSERT_NE(anim, nullptr);
    for (const char* clip : {"Walk", "exiting_car", "car_enter_wo_door_open"}) EXPECT_TRUE(anim->HasClip(clip)) << clip;
    EXPECT_NE(scene.GetComponent<engine::media::NavigationAgent>(), nullptr);
    EXPECT_NE(scene.GetComponent<TowardsCar>(), nullptr);
    EXPECT_NE(scene.GetComponent<engine::CapsuleCollider>(), nullptr);
  }
  EXPECT_EQ(trace_.Logged("cannot"), 0) << "every clip loads";
}

// The tyres are created first and no frame runs before the check, so the references must be set by
// AddTrafficCarBehaviour itself. Comparing the pointer for tyre_3 catches a lookup that returns
// some other child.
TEST_F(RideBuilder, TrafficCarsGetTheirWheelsByName) {
  engine::SceneObject& car = rt_.CreateObject("Traffic");
  for (int i = 1; i <= 4; ++i) rt_.CreateObject("Tyre_" + std::to_string(i), &car);
  ride_builder::AddTrafficCarBehaviour(car);
  const auto* wheels = car.GetComponent<TrafficCarController>();
  ASSERT_NE(wheels, nullptr);
  EXPECT_EQ(wheels->tyre_3.Get(), car.FindChild("Tyre_3"));
  EXPECT_NE(car.GetComponent<CollisionDetectionTrafic>(), nullptr);
}

}  // namespace
}  // namespace taxi::ridetest
