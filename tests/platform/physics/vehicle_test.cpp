// Raycast vehicles: top speed, braking, steering, the kinematic hold, teleports, wheel contact and handling records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "physics_test_support.h"
#include "platform/resources.h"

namespace enginetest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Drives cars over a flat floor step by step and checks their speed, heading and wheel contacts,
// then checks how handling records are read from JSON. Car builds the chassis and lets it settle
// before a test sets its inputs, which stay in force over the following steps until they are
// changed. RunUntil steps the world until a condition holds, so most tests first reach a speed and
// then measure what happens next. WheelsOverStatics uses the same car but changes the floor
// beneath it. The record tests at the end need no settled car: they look at the component just
// added, or at the parsed record alone.
class Vehicles : public PhysicsTest {
 protected:
  // A car at the origin facing +z, on a large floor, with the taxi's handling.
  engine::VehicleBody& Car(const std::string& handling = "taxi", const engine::Vec3& at = {0, 0.4f, 0}) {
    // The floor is shared: a further call in the same test would reuse it instead of stacking a
    // second one.
    if (!rt.FindByName("Ground")) Ground(4000);
    engine::SceneObject& car = Object("Car", at);
    car.AddComponent<engine::PhysicsBody>();
    // Centred 0.55 up and 0.6 high, the chassis box spans 0.25 to 0.85 above the car's origin,
    // which keeps it off the floor while the wheels carry the car.
    car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
    auto& vehicle = car.AddComponent<engine::VehicleBody>(handling);
    Run(50);  // settle on the springs
    return vehicle;
  }
  // Runs up to `seconds` of steps until `done`; returns the seconds taken (or -1).
  double RunUntil(double seconds, const std::function<bool()>& done) {
    // Whole steps only: 40 seconds at 0.02 are 2000 steps. The condition is tested after each
    // step, so one that already holds still costs a step.
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
      Run(1);
      // The smallest success is one step's time, above zero, so callers tell it from the -1 of a
      // timeout with a plain > 0 check.
      if (done()) return (i + 1) * kStep;
    }
    return -1;
  }
};

TEST_F(Vehicles, RestOnTheirFourWheels) {
  engine::VehicleBody& car = Car();
  EXPECT_EQ(car.WheelsOnGround(), 4);
  EXPECT_TRUE(car.IsDriving());
  const engine::Collider* ground = rt.FindByName("Ground")->GetComponent<engine::BoxCollider>();
  for (int i = 0; i < engine::VehicleBody::kWheelCount; ++i) {
    const engine::VehicleBody::WheelState w = car.Wheel(i);
    EXPECT_TRUE(w.onGround) << i;
    EXPECT_EQ(w.ground, ground) << i;
    EXPECT_NEAR(w.contactPoint.y, 0.0f, 0.01f) << i;
    // The wheel's centre stands one radius, 0.35 m, above its contact point on the floor at y = 0.
    EXPECT_NEAR(w.position.y, 0.35f, 0.02f) << i;
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear. Facing +z, the car has its left side at
    // negative x.
    EXPECT_EQ(w.front, i < 2);
  }
  EXPECT_LT(car.Wheel(0).position.x, 0.0f);  // front left
  EXPECT_GT(car.Wheel(1).position.x, 0.0f);
  EXPECT_GT(car.Wheel(0).position.z, car.Wheel(2).position.z);
  EXPECT_NEAR(car.SpeedKmh(), 0.0f, 0.1f);
  // Car gives the body no mass, so this figure has to come from the handling record.
  EXPECT_EQ(car.Object().GetComponent<engine::PhysicsBody>()->Mass(), 1300.0f);
}

TEST_F(Vehicles, AccelerateToTheirTopSpeedAndNoFurther) {
  engine::VehicleBody& car = Car();
  car.SetThrottle(1);
  float fastest = 0;
  // The condition also records the highest speed at every step, so a brief overshoot is caught
  // even if the car has slowed again by the end.
  const double took = RunUntil(40, [&] {
    fastest = std::max(fastest, car.SpeedKmh());
    return car.SpeedKmh() >= car.Handling().topSpeedKmh - 3;
  });
  ASSERT_GT(took, 0) << "reached " << fastest << " km/h";
  EXPECT_LT(took, 20);
  // A condition that is never true makes this run the full 10 seconds; the -1 it returns is of no
  // interest.
  RunUntil(10, [&] {
    fastest = std::max(fastest, car.SpeedKmh());
    return false;
  });
  EXPECT_LE(fastest, car.Handling().topSpeedKmh + 0.5f);
  EXPECT_GE(car.SpeedKmh(), car.Handling().topSpeedKmh - 3);
  // It drove straight along +z.
  EXPECT_NEAR(car.Position().x, 0.0f, 0.5f);
  EXPECT_GT(car.Position().z, 300.0f);
  EXPECT_NEAR(car.Forward().z, 1.0f, 1e-3f);
}

TEST_F(Vehicles, StopUnderBrakingAndStayStopped) {
  engine::VehicleBody& car = Car();
  car.SetThrottle(1);
  ASSERT_GT(RunUntil(30, [&] { return car.SpeedKmh() >= 80; }), 0);
  // The inputs are throttle, brake and steering, in that order.
  car.SetInputs(0, 1, 0);
  const float from = car.Position().z;
  // Speed is signed, so the absolute value keeps a car that is pushed into rolling backwards from
  // counting as stopped.
  const double took = RunUntil(10, [&] { return std::fabs(car.SpeedKmh()) < 0.1f; });
  ASSERT_GT(took, 0);
  // 12 kN on 1.3 t is about 9 m/s²: 80 km/h stop in about 2.4 s and 27 m.
  EXPECT_LT(took, 3.5);
  EXPECT_LT(car.Position().z - from, 40.0f);
  const float stoppedAt = car.Position().z;
  // The brake is still held for this further second, in which the car must neither creep on nor
  // start to reverse.
  Run(50);
  EXPECT_NEAR(car.Position().z, stoppedAt, 0.05f);
  EXPECT_LT(std::fabs(car.SpeedKmh()), 0.2f);
}

TEST_F(Vehicles, RollOutWithNoInput) {
  engine::VehicleBody& car = Car();
  car.SetThrottle(1);
  ASSERT_GT(RunUntil(30, [&] { return car.SpeedKmh() >= 50; }), 0);
  car.SetThrottle(0);
  // One second of full braking would take off about 33 km/h and leave some 17, so staying above 30
  // shows that the car is coasting, not braking.
  Run(50);
  EXPECT_LT(car.SpeedKmh(), 50.0f);
  EXPECT_GT(car.SpeedKmh(), 30.0f);
}

struct TurnCase {
  const char* name;
  float steering;
  float sign;  // of the heading's x after the turn
};

class VehicleTurns : public Vehicles, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(VehicleTurns, TowardsTheirSteering) {
  engine::VehicleBody& car = Car();
  car.SetThrottle(0.6f);
  ASSERT_GT(RunUntil(10, [&] { return car.SpeedKmh() >= 30; }), 0);
  car.SetInputs(0.2f, 0, GetParam().steering);
  Run(75);
  // The heading's x is the sine of the turn from +z, so 0.5 means at least 30 degrees; half
  // steering has to manage that too.
  EXPECT_GT(car.Forward().x * GetParam().sign, 0.5f);
  EXPECT_GT(car.Position().x * GetParam().sign, 3.0f);
  EXPECT_NEAR(car.Up().y, 1.0f, 0.05f);  // still upright
  EXPECT_EQ(car.WheelsOnGround(), 4);
}

INSTANTIATE_TEST_SUITE_P(Sides, VehicleTurns,
                         ::testing::Values(TurnCase{"Right", 1, 1}, TurnCase{"Left", -1, -1},
                                           TurnCase{"HalfRight", 0.5f, 1}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(Vehicles, SteerLessTheFasterTheyGo) {
  engine::VehicleBody& car = Car();
  car.SetSteering(1);
  Run(25);  // 0.5 s: the wheels reach the full angle standing
  EXPECT_NEAR(car.SteeringAngleDeg(), car.Handling().maxSteerDeg, 0.01f);
  // The wheels are straightened for the run-up, as at full lock the car would circle instead of
  // gaining speed in a line.
  car.SetInputs(1, 0, 0);
  ASSERT_GT(RunUntil(30, [&] { return car.SpeedKmh() >= 110; }), 0);
  car.SetSteering(1);
  Run(10);
  // The limit shifts with speed while the wheels take time to turn, hence the half degree of
  // slack.
  EXPECT_LE(car.SteeringAngleDeg(), car.MaxSteeringAngleDeg() + 0.5f);
  EXPECT_LT(car.MaxSteeringAngleDeg(), 15.0f);
  // Steering is reduced at speed, not switched off.
  EXPECT_GT(car.SteeringAngleDeg(), 5.0f);
}

TEST_F(Vehicles, BrakeWithNegativeThrottleThenReverse) {
  engine::VehicleBody& car = Car();
  car.SetThrottle(1);
  ASSERT_GT(RunUntil(30, [&] { return car.SpeedKmh() >= 40; }), 0);
  car.SetThrottle(-1);
  // In these 0.2 seconds even full braking takes only about 7 km/h off 40, so the car must still
  // be moving forward.
  Run(10);
  EXPECT_GT(car.SpeedKmh(), 0.0f);  // still rolling forward, braking
  ASSERT_GT(RunUntil(10, [&] { return car.SpeedKmh() < -5; }), 0);
  Run(500);
  // Reversing gives negative speeds, which turns the bounds round: with a limit of 30 the speed
  // has to end between -30.5 and -27.
  EXPECT_LT(car.SpeedKmh(), -car.Handling().reverseTopSpeedKmh + 3);
  EXPECT_GE(car.SpeedKmh(), -car.Handling().reverseTopSpeedKmh - 0.5f);
}

TEST_F(Vehicles, AreHeldByAKinematicBodyAndDriveAgainWhenReleased) {
  engine::VehicleBody& car = Car();
  auto& body = *car.Object().GetComponent<engine::PhysicsBody>();
  body.SetKinematic(true);
  // The throttle is set while the car is held and not touched again, so after the release the car
  // must drive off on the input it kept.
  car.SetThrottle(1);
  const engine::Vec3 at = car.Position();
  Run(50);
  // Exact equality is meant here: a held car may not drift at all, not even by a rounding error.
  EXPECT_EQ(car.Position(), at);
  EXPECT_FALSE(car.IsDriving());
  body.SetKinematic(false);
  Run(50);
  EXPECT_TRUE(car.IsDriving());
  EXPECT_GT(car.SpeedKmh(), 10.0f);
}

TEST_F(Vehicles, TeleportPutsThemAtRestAtTheNewPose) {
  engine::VehicleBody& car = Car();
  car.SetThrottle(1);
  ASSERT_GT(RunUntil(30, [&] { return car.SpeedKmh() >= 60; }), 0);
  // Without this the car would drive away from its new place, and the check that it stays there
  // would fail.
  car.SetThrottle(0);
  const engine::Quat east = engine::Quat::FromEuler({0, 90, 0});
  car.Teleport({100, 0.4f, 50}, east);
  // Speed and position are checked before any step, so the teleport itself has to set them.
  EXPECT_NEAR(car.SpeedKmh(), 0.0f, 1e-3f);
  EXPECT_NEAR(car.Position().x, 100.0f, 1e-4f);
  // Speed left over from before would show now: 60 km/h carries a car almost 17 m in this second.
  Run(50);
  EXPECT_NEAR(car.Position().x, 100.0f, 0.1f);
  EXPECT_NEAR(car.Position().z, 50.0f, 0.1f);
  // A yaw of 90 degrees turns the +z heading to +x, so the car later gains x while its z stays
  // near 50.
  EXPECT_NEAR(car.Forward().x, 1.0f, 1e-3f);
  car.SetThrottle(1);
  Run(100);
  EXPECT_GT(car.Position().x, 110.0f);
  EXPECT_NEAR(car.Position().z, 50.0f, 0.5f);
}

TEST_F(Vehicles, LoseWheelContactInTheAirAndFall) {
  engine::VehicleBody& car = Car();
  car.Teleport({0, 20, 0}, engine::Quat::Identity());
  // The wheels' contacts are those of the last step, so one step is needed before they can report
  // the air below them.
  Run(1);
  EXPECT_EQ(car.WheelsOnGround(), 0);
  EXPECT_FALSE(car.Wheel(0).onGround);
  EXPECT_EQ(car.Wheel(0).ground, nullptr);
  // Falling 20 m at 9.81 m/s² takes about 2 seconds, which leaves one of these 3 for landing and
  // settling.
  Run(150);
  EXPECT_EQ(car.WheelsOnGround(), 4);
  EXPECT_LT(car.Position().y, 1.0f);
}

TEST_F(Vehicles, WheelsDoNotSeeTriggersOrTheirOwnChassis) {
  engine::VehicleBody& car = Car();
  // The trigger added below reaches up to y = 0.3. Wheels that stood on it would lift the car far
  // beyond the 0.02 allowed.
  const float y = car.Position().y;
  // A trigger under the car and a chassis collider around the wheels change nothing.
  TriggerBox("Puddle", {0, 0.1f, 0}, {6, 0.4f, 8});
  // This box spans 0.05 to 0.35 above the car's origin, at the height of the wheels, so their rays
  // would meet it if they did not leave out their own car.
  car.Object().AddComponent<engine::BoxCollider>(engine::Vec3{2.0f, 0.3f, 3.0f}, engine::Vec3{0, 0.2f, 0});
  Run(50);
  EXPECT_NEAR(car.Position().y, y, 0.02f);
  EXPECT_EQ(car.WheelsOnGround(), 4);
}

// Static colliders that game code moves, adds, takes away or puts on another layer after a long quiet spell are seen
// as they are now by the wheels' next step. The car is held on the brake so that it stays awake.
class WheelsOverStatics : public Vehicles {
 protected:
  // At y = 0.05 the slab's top is at 0.15 and its underside is sunk in the ground. Its 6 by 8 m
  // reach well past the 1.8 by 4.2 m chassis, so every wheel finds it.
  engine::BoxCollider& Slab(const engine::Vec3& at) {
    engine::SceneObject& slab = Object("Slab", at);
    return slab.AddComponent<engine::BoxCollider>(engine::Vec3{6, 0.2f, 8});  // its top 0.1 m above `at`
  }
  // The height tolerance of 5 mm is half the 10 mm by which the slab is lowered per step in the
  // first test, so a contact that is one step old fails.
  void ExpectEveryWheelOn(const engine::VehicleBody& car, const engine::Collider* ground, float height) {
    for (int i = 0; i < engine::VehicleBody::kWheelCount; ++i) {
      const engine::VehicleBody::WheelState w = car.Wheel(i);
      EXPECT_TRUE(w.onGround) << i;
      EXPECT_EQ(w.ground, ground) << i;
      EXPECT_NEAR(w.contactPoint.y, height, 0.005f) << i;
    }
  }
  const engine::Collider* GroundCollider() { return rt.FindByName("Ground")->GetComponent<engine::BoxCollider>(); }
};

TEST_F(WheelsOverStatics, StandOnOneMovedUnderThem) {
  engine::VehicleBody& car = Car();
  car.SetInputs(0, 1, 0);
  const float y = car.Position().y;
  // Parked 40 m to the side, the slab exists during the quiet spell without being under the car.
  engine::BoxCollider& slab = Slab({40, 0.05f, 0});
  Run(100);
  ExpectEveryWheelOn(car, GroundCollider(), 0);
  slab.Object().SetLocalPosition({0, 0.05f, 0});
  // A single step has to be enough: the contacts must be on the slab now, while the car itself
  // gets a second to rise on its springs.
  Run(1);
  ExpectEveryWheelOn(car, &slab, 0.15f);
  Run(50);
  EXPECT_NEAR(car.Position().y, y + 0.15f, 0.02f);
  // Moved on again, a little at a time: the wheels follow it down.
  for (int i = 1; i <= 10; ++i) {
    // The last move puts the slab at -0.05 with its top at 0.05, still above the ground, so the
    // slab stays the surface under the wheels throughout.
    slab.Object().SetLocalPosition({0, 0.05f - 0.01f * static_cast<float>(i), 0});
    Run(1);
    ExpectEveryWheelOn(car, &slab, 0.15f - 0.01f * static_cast<float>(i));
  }
}

TEST_F(WheelsOverStatics, StandOnOneAddedUnderThem) {
  engine::VehicleBody& car = Car();
  car.SetInputs(0, 1, 0);
  Run(100);
  ExpectEveryWheelOn(car, GroundCollider(), 0);
  engine::BoxCollider& slab = Slab({0, 0.05f, 0});
  Run(1);
  ExpectEveryWheelOn(car, &slab, 0.15f);
}

TEST_F(WheelsOverStatics, LetGoOfOneTakenFromUnderThem) {
  engine::VehicleBody& car = Car();
  car.SetInputs(0, 1, 0);
  engine::BoxCollider& slab = Slab({0, 0.05f, 0});
  // Its top is at 0.1, hidden 5 cm below the first slab's, so it can carry the wheels only once
  // that one is gone.
  engine::BoxCollider& second = Slab({0, 0.0f, 0});
  Run(100);
  ExpectEveryWheelOn(car, &slab, 0.15f);
  const float y = car.Position().y;
  // Switched off, the wheels drop to the one below at once; destroyed (its Bullet side freed), to the ground.
  slab.SetEnabled(false);
  Run(1);
  ExpectEveryWheelOn(car, &second, 0.1f);
  rt.Destroy(second.Object());
  Run(1);  // destroyed at the end of this frame
  Run(50);
  ExpectEveryWheelOn(car, GroundCollider(), 0);
  EXPECT_NEAR(car.Position().y, y - 0.15f, 0.02f);
}

TEST_F(WheelsOverStatics, SeeThroughOneMovedToALayerTheyDoNotMeet) {
  engine::VehicleBody& car = Car();
  car.SetInputs(0, 1, 0);
  engine::BoxCollider& slab = Slab({0, 0.05f, 0});
  // Turning the pair off has no effect yet, because the slab is still on layer 0; the change of
  // layer further down is what takes it away.
  World().SetLayersCollide(0, 6, false);
  Run(100);
  ExpectEveryWheelOn(car, &slab, 0.15f);
  slab.Object().SetLayer(6);
  Run(1);
  // Just after the change the car still hangs at its old height, so the wheels need not have
  // reached the ground; they only must not report the slab.
  for (int i = 0; i < engine::VehicleBody::kWheelCount; ++i) EXPECT_NE(car.Wheel(i).ground, &slab) << i;
  Run(50);
  ExpectEveryWheelOn(car, GroundCollider(), 0);
  // Here the slab stays as it is and only the layer rule changes, which the next step has to
  // notice as well.
  World().SetLayersCollide(0, 6, true);
  Run(1);
  ExpectEveryWheelOn(car, &slab, 0.15f);
}

TEST_F(Vehicles, AddTheirPhysicsBodyWhenMissing) {
  Ground();
  engine::SceneObject& car = Object("Car", {0, 0.4f, 0});
  car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
  auto& vehicle = car.AddComponent<engine::VehicleBody>("traffic_car");
  // The body must be there as soon as the vehicle is added, before any step runs, and carry the
  // mass from the record.
  ASSERT_NE(car.GetComponent<engine::PhysicsBody>(), nullptr);
  EXPECT_EQ(car.GetComponent<engine::PhysicsBody>()->Mass(), 1150.0f);
  Run(50);
  EXPECT_EQ(vehicle.WheelsOnGround(), 4);
  EXPECT_EQ(vehicle.Handling().drive, engine::VehicleHandling::Drive::Front);
}

TEST_F(Vehicles, EveryShippedHandlingRecordLoadsCleanly) {
  const engine::Resources content(engine::Resources::DefaultContentDir());
  int records = 0;
  for (const auto& entry : std::filesystem::directory_iterator(content.Dir() / "vehicles")) {
    std::vector<std::string> problems;
    // A record is named by its file name without the extension. Only the list of problems matters
    // here, so the result is dropped.
    engine::VehicleHandling::Load(content, entry.path().stem().string(), &problems);
    EXPECT_THAT(problems, ::testing::IsEmpty()) << entry.path();
    ++records;
  }
  // An empty folder would pass the loop without checking anything; this makes sure that records
  // were really read.
  EXPECT_GE(records, 3);
}

TEST(VehicleRecords, AMissingRecordLogsALineAndDrivesOnTheDefaults) {
  // Declared before the runtime, which is given a pointer to it, so the recorder is destroyed
  // after the runtime.
  TraceRecorder trace;
  engine::Runtime::Options options;
  options.trace = &trace;
  engine::Runtime rt(std::move(options));
  engine::SceneObject& car = rt.CreateObject("Car");
  auto& vehicle = car.AddComponent<engine::VehicleBody>("no_such_car");
  EXPECT_THAT(trace.LogLines(),
              Contains("VehicleBody on \"Car\": handling record \"vehicles/no_such_car\" not found; using the "
                       "defaults"));
  EXPECT_EQ(vehicle.Handling().topSpeedKmh, engine::VehicleHandling{}.topSpeedKmh);
  EXPECT_EQ(car.GetComponent<engine::PhysicsBody>()->Mass(), engine::VehicleHandling{}.massKg);
}

TEST(VehicleRecords, ABadRecordInTheContentFolderLogsEachProblem) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "taxi_vehicle_records_test";
  std::filesystem::create_directories(dir / "vehicles");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // runtime reads it. It holds one value out of range, one good value and one unknown field.
  std::ofstream(dir / "vehicles" / "broken.json") << "{\"massKg\": -5, \"topSpeedKmh\": 99, \"colour\": \"red\"}";
  TraceRecorder trace;
  engine::Runtime::Options options;
  options.trace = &trace;
  options.contentDir = dir;
  {
    // The runtime lives in a block of its own and is gone before the folder is removed.
    engine::Runtime rt(std::move(options));
    engine::SceneObject& car = rt.CreateObject("Car");
    auto& vehicle = car.AddComponent<engine::VehicleBody>("broken");
    // Problems are handled field by field: the good speed is kept although the mass beside it
    // falls back to its default.
    EXPECT_EQ(vehicle.Handling().topSpeedKmh, 99.0f);
    EXPECT_EQ(vehicle.Handling().massKg, engine::VehicleHandling{}.massKg);
    const auto lines = trace.LogLines();
    EXPECT_THAT(lines, Contains(HasSubstr("\"massKg\" must be more than 0 and at most 100000; using the default")));
    EXPECT_THAT(lines, Contains(HasSubstr("unknown field \"colour\" ignored")));
  }
  std::filesystem::remove_all(dir);
}

struct RecordCase {
  const char* name;
  const char* json;
  std::vector<std::string> problems;  // substrings, in order
  // May be null, for cases where the reported problems say enough.
  std::function<void(const engine::VehicleHandling&)> check;
};

class HandlingRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HandlingRecords, ReadWhatTheyCanAndReportTheRest) {
  std::vector<std::string> problems;
  const engine::VehicleHandling h = engine::VehicleHandling::FromJson(GetParam().json, &problems);
  // The sizes must match before the loop starts, since it uses the same index on both lists.
  ASSERT_EQ(problems.size(), GetParam().problems.size()) << ::testing::PrintToString(problems);
  for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_THAT(problems[i], HasSubstr(GetParam().problems[i]));
  if (GetParam().check) GetParam().check(h);
}

const engine::VehicleHandling kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Records, HandlingRecords,
    ::testing::Values(RecordCase{"EmptyObjectIsTheDefaults",
                                 "{}",
                                 {},
                                 [](const engine::VehicleHandling& h) {
                                   EXPECT_EQ(h.topSpeedKmh, kDefaults.topSpeedKmh);
                                 }},
                      RecordCase{"EveryGroup",
                                 R"({"massKg": 900, "drive": "all", "steering": {"maxDeg": 30}, "tyres": {"grip": 3},
                       "suspension": {"stiffness": 40}, "wheels": {"radius": 0.3, "frontZ": 1.1, "rearZ": -1.0}})",
                                 {},
                                 [](const engine::VehicleHandling& h) {
                                   EXPECT_EQ(h.massKg, 900.0f);
                                   EXPECT_EQ(h.drive, engine::VehicleHandling::Drive::All);
                                   EXPECT_EQ(h.maxSteerDeg, 30.0f);
                                   EXPECT_EQ(h.grip, 3.0f);
                                   EXPECT_EQ(h.suspensionStiffness, 40.0f);
                                   EXPECT_EQ(h.wheelRadius, 0.3f);
                                   EXPECT_EQ(h.rearAxleZ, -1.0f);
                                   // Fields that the JSON leaves out keep their defaults even when
                                   // every group is present.
                                   EXPECT_EQ(h.engineForceN, kDefaults.engineForceN);
                                 }},
                      RecordCase{"NotJson", "{mass: 3", {"not a JSON object"}, nullptr},
                      RecordCase{"NotAnObject", "[1, 2]", {"not a JSON object"}, nullptr},
                      RecordCase{"WrongType",
                                 R"({"topSpeedKmh": "fast", "brakeForceN": 8000})",
                                 {"\"topSpeedKmh\" is not a number"},
                                 [](const engine::VehicleHandling& h) {
                                   EXPECT_EQ(h.topSpeedKmh, kDefaults.topSpeedKmh);
                                   EXPECT_EQ(h.brakeForceN, 8000.0f);
                                 }},
                      RecordCase{"OutOfRange",
                                 R"({"tyres": {"rollInfluence": 2}})",
                                 {"\"tyres.rollInfluence\" must be at least 0"},
                                 nullptr},
                      RecordCase{"BadDrive", R"({"drive": "sideways"})", {"\"drive\" must be"}, nullptr},
                      RecordCase{"GroupNotAnObject", R"({"wheels": 4})", {"\"wheels\" is not an object"}, nullptr},
                      RecordCase{"UnknownFields",
                                 R"({"turbo": true, "steering": {"maxDeg": 30, "ratio": 2}})",
                                 {"unknown field \"turbo\"", "unknown field \"steering.ratio\""},
                                 nullptr},
                      RecordCase{"AxlesTheWrongWayRound",
                                 R"({"wheels": {"frontZ": -1, "rearZ": 1}})",
                                 {"must be ahead of"},
                                 [](const engine::VehicleHandling& h) {
                                   // Both axles go back to their defaults, not just one: mixing a
                                   // given value with a default could still leave them in the
                                   // wrong order.
                                   EXPECT_EQ(h.frontAxleZ, kDefaults.frontAxleZ);
                                   EXPECT_EQ(h.rearAxleZ, kDefaults.rearAxleZ);
                                 }}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
