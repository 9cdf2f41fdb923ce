// Putting the player's car back on the road: fallen out of the world, on its roof, stuck, or asked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driving_test_support.h"
#include "platform/driving/autopilot.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/driving/vehicle_reset.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;

// Puts a car into one bad state after another and checks how VehicleReset answers: a fall below
// the limit, lying on the roof, pushing against a wall, or a request by the player. SetUp makes
// the road network, a test lays its ground, and Taxi() then builds the car and fills car and
// controls, which the helpers and tests rely on. From there a test runs a number of physics steps
// and judges the outcome by the reset counter, the trace line found by LastReset() and the pose
// checked by OnTheRoadUpright().
class VehicleResets : public DrivingTest {
 protected:
  void SetUp() override {
    std::string error;
    // One east-west road along z = 0 from x = -50 to 50, and one north-south at x = 80.
    roads = engine::RoadNetwork::Make({{-50, 0, 0}, {50, 0, 0}, {80, 0, -50}, {80, 0, 50}},
                                      {{0, 1, false, 0}, {2, 3, true, 0}}, &error);
    // A fatal failure in SetUp keeps the test body from running, so no test hands a null network
    // to the reset or the autopilot.
    ASSERT_TRUE(roads) << error;
  }
  // The fall limit of -10 lies well below the ground the car stands on and well above the y of -40
  // that the falling tests teleport to.
  engine::VehicleReset& Taxi(const engine::Vec3& at, float yaw = 0) {
    car = &Car("Taxi", at, yaw);
    controls = &car->Object().AddComponent<engine::PlayerVehicleController>();
    auto& reset = car->Object().AddComponent<engine::VehicleReset>();
    reset.SetRoadNetwork(roads);
    reset.fallLimitY = -10;
    return reset;
  }
  // Keeps the last line that names VehicleReset, so a refused request can be returned as well as a
  // completed reset; empty when there is no such line.
  std::string LastReset() const {
    std::string last;
    for (const std::string& line : trace.LogLines())
      if (line.find("VehicleReset") != std::string::npos) last = line;
    return last;
  }
  // Knows the east-west road alone: a car put on the road at x = 80 would fail here. An up.y above
  // 0.95 allows a tilt of about 18 degrees.
  bool OnTheRoadUpright() const {
    const engine::Vec3 p = car->Position();
    return std::fabs(p.z) < 0.5f && p.x >= -50 && p.x <= 50 && car->Up().y > 0.95f && p.y > -0.5f && p.y < 2;
  }

  std::shared_ptr<const engine::RoadNetwork> roads;
  engine::VehicleBody* car = nullptr;
  engine::PlayerVehicleController* controls = nullptr;
};

TEST_F(VehicleResets, ACarFallingOutOfTheWorldIsPutBackOnTheNearestRoadFacingAlongIt) {
  Ground(120);
  engine::VehicleReset& reset = Taxi({20, 0.4f, 30}, 80);  // off the road, facing mostly +x
  Run(25);
  car->Teleport({20, -40, 30}, engine::Quat::FromEuler({0, 80, 0}));  // below the world, as after driving off it
  Run(1);
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_THAT(LastReset(), HasSubstr("VehicleReset on \"Taxi\": fell below the world; put back at (20.0"));
  Run(25);
  EXPECT_TRUE(OnTheRoadUpright()) << car->Position().x << ", " << car->Position().y << ", " << car->Position().z;
  // The old yaw of 80 degrees gives a forward x of sin 80 = 0.985, so merely keeping the heading
  // would fail; the car must be turned to the road's direction.
  EXPECT_GT(car->Forward().x, 0.99f) << "along the road, the way nearer its heading";
  EXPECT_LT(car->Velocity().Length(), 0.5f);
}

TEST_F(VehicleResets, ACarOnItsRoofIsRightedAfterThreeSecondsNotBefore) {
  Ground(120);
  engine::VehicleReset& reset = Taxi({10, 1.5f, 0});
  car->Teleport({10, 1.5f, 0}, engine::Quat::FromEuler({0, 0, 180}));
  // 2.5 s, then 1 s more, put the two checks at 2.5 and 3.5 s, on either side of the three-second
  // limit.
  Run(static_cast<int>(2.5 / kStep));
  EXPECT_EQ(reset.Resets(), 0);
  Run(static_cast<int>(1.0 / kStep));
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_THAT(LastReset(), HasSubstr("lay on its side or roof"));
  Run(25);
  EXPECT_TRUE(OnTheRoadUpright());
}

TEST_F(VehicleResets, ACarHeldAgainstAWallForFiveSecondsIsStuckButOneStandingStillIsNot) {
  Ground(120);
  Wall("Wall", {10, 2, 2.8f}, {10, 4, 1});
  engine::VehicleReset& reset = Taxi({10, 0.4f, 0});  // nose to the wall
  Run(25);
  Run(static_cast<int>(8 / kStep));
  EXPECT_EQ(reset.Resets(), 0) << "not asked to move";
  // The eight seconds of standing must not count towards being stuck: the limit runs from here,
  // with checks at 4.5 and 5.5 s of throttle.
  rt.SetInputStep([this] { rt.Input().throttle = 1; });
  Run(static_cast<int>(4.5 / kStep));
  EXPECT_EQ(reset.Resets(), 0);
  Run(static_cast<int>(1 / kStep));
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_THAT(LastReset(), HasSubstr("was stuck"));
}

TEST_F(VehicleResets, ThePlayerAsksWithACooldownAndOnlyWithControl) {
  Ground(120);
  engine::VehicleReset& reset = Taxi({5, 0.4f, 20}, 200);  // heading mostly -z, so the road's -x way... or +x
  Run(25);
  controls->RequestReset(engine::DrivingSource::Keys);
  Run(1);
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_THAT(LastReset(), HasSubstr("asked by the player (keys)"));
  controls->RequestReset(engine::DrivingSource::Touch);
  Run(1);
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_THAT(trace.LogLines(), ::testing::Contains(HasSubstr("reset asked too soon")));
  // Lets the cooldown run out, so that the next refusal can come from the missing control and not
  // from the cooldown.
  Run(static_cast<int>(3 / kStep));
  controls->SetControlsEnabled(false);
  controls->RequestReset(engine::DrivingSource::Touch);
  Run(1);
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_THAT(trace.LogLines(), ::testing::Contains(HasSubstr("the player has no control")));
  controls->SetControlsEnabled(true);
  // Accepted one frame after the refusal, which shows that a refused request does not start a new
  // cooldown.
  controls->RequestReset(engine::DrivingSource::Gamepad);
  Run(1);
  EXPECT_EQ(reset.Resets(), 2);
}

TEST_F(VehicleResets, ADriveGoesOnAfterAReset) {
  Ground(300);
  engine::VehicleReset& reset = Taxi({-40, 0.4f, 0}, 90);
  auto& pilot = car->Object().AddComponent<engine::Autopilot>();
  pilot.SetRoadNetwork(roads);
  Run(25);
  pilot.DriveTo({40, 0, 0});
  Run(50);
  car->Teleport({0, -40, 0}, engine::Quat::FromEuler({0, 90, 0}));
  // The wait also ends if the drive fails, so the state is checked for Arrived below.
  const double took = RunUntil(30, [&] { return pilot.CurrentState() != engine::Autopilot::State::Driving; });
  EXPECT_GT(took, 0);
  EXPECT_EQ(reset.Resets(), 1);
  EXPECT_EQ(pilot.CurrentState(), engine::Autopilot::State::Arrived) << pilot.FailureReason();
}

}  // namespace
}  // namespace enginetest
