// The player's controls: on-screen values and keys combined by the driving intent's rule, applied at the next
// physics step, and the switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "driving_test_support.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/physics/physics_test_support.h"  // FrameHook

namespace enginetest {
namespace {

class PlayerControls : public DrivingTest {
 protected:
  void SetUp() override {
    Ground(2000);
    car = &Car("Taxi", {0, 0.4f, 0}, 0, "taxi");
    controller = &car->Object().AddComponent<engine::PlayerVehicleController>();
    Run(25);  // settle on the springs
    rt.SetInputStep([this] { rt.Input() = keys; });
  }

  engine::VehicleBody* car = nullptr;
  engine::PlayerVehicleController* controller = nullptr;
  engine::InputState keys;  // what the keys hold at every frame's input step
};

struct SumCase {
  const char* name;
  float screenThrottle, screenBrake, screenSteering;
  float keyThrottle, keyBrake, keySteering;
  float throttle, brake, steering;  // what the car gets
};
// Test names and failure messages show the case by its name.
void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

class PlayerControlSums : public PlayerControls, public ::testing::WithParamInterface<SumCase> {};

TEST_P(PlayerControlSums, CombineOnScreenAndKeysByTheLatestActiveSourcePerAxis) {
  const SumCase& c = GetParam();
  controller->SetThrottleInput(c.screenThrottle);
  controller->SetBrakeInput(c.screenBrake);
  controller->SetSteeringInput(c.screenSteering);
  keys.throttle = c.keyThrottle;
  keys.brake = c.keyBrake;
  keys.steering = c.keySteering;
  Run(2);  // the keys are read at the first frame and reach the car at the second's physics step
  EXPECT_FLOAT_EQ(car->Throttle(), c.throttle);
  EXPECT_FLOAT_EQ(car->BrakeInput(), c.brake);
  EXPECT_FLOAT_EQ(car->Steering(), c.steering);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PlayerControlSums,
    ::testing::Values(SumCase{"ScreenOnly", 0.5f, 0, -0.25f, 0, 0, 0, 0.5f, 0, -0.25f},
                      SumCase{"KeysOnly", 0, 0, 0, -1, 0.5f, 1, -1, 0.5f, 1},
                      // The keys became active after the screen's values: they win on every axis both hold.
                      SumCase{"BothActiveTheLaterWins", 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, -0.25f, 0.5f, 0.75f, -0.25f},
                      SumCase{"EachAxisItsOwn", 0.25f, 0, 0.5f, 0, 1, 0, 0.25f, 1, 0.5f},
                      SumCase{"OutOfRangeClamps", 7, -3, 9, 0, 0, 0, 1, 0, 1},
                      SumCase{"NaNReadsAsZero", NAN, NAN, NAN, 0.5f, 0, 0, 0.5f, 0, 0}),
    [](const ::testing::TestParamInfo<SumCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerControls, ReachTheCarAtTheNextPhysicsStep) {
  // Set during a frame's every-frame step (as a button handler would): this frame's physics already ran.
  auto& hook = car->Object().AddComponent<FrameHook>();
  hook.onFrame = [&] {
    if (rt.Time().frame == 30) controller->SetThrottleInput(1);
  };
  while (rt.Time().frame < 30) Run(1);
  EXPECT_EQ(car->Throttle(), 0.0f);
  Run(1);
  EXPECT_EQ(car->Throttle(), 1.0f);

  // A key held in one frame is gone from the car once it is let go.
  controller->SetThrottleInput(0);
  keys.throttle = 1;
  Run(1);
  EXPECT_EQ(car->Throttle(), 0.0f);
  Run(1);
  EXPECT_EQ(car->Throttle(), 1.0f);
  keys.throttle = 0;
  Run(2);
  EXPECT_EQ(car->Throttle(), 0.0f);
}

TEST_F(PlayerControls, DriveAndSteerTheCar) {
  keys.throttle = 1;
  Run(100);
  EXPECT_GT(car->SpeedKmh(), 30.0f);
  keys.throttle = 0.3f;
  keys.steering = -1;
  Run(50);
  EXPECT_LT(car->Forward().x, -0.3f);  // turned left
  // The game lets go of the throttle: the car rolls out and slows.
  keys = {};
  controller->SetThrottleInput(0);
  Run(2);
  EXPECT_EQ(car->Throttle(), 0.0f);
  const float rolling = car->SpeedKmh();
  Run(100);
  EXPECT_LT(car->SpeedKmh(), rolling - 0.3f);
  EXPECT_GT(car->SpeedKmh(), rolling - 5);
}

TEST_F(PlayerControls, SwitchedOffBrakeTheCarToAStopAndKeepTheHeldValues) {
  controller->SetThrottleInput(1);
  controller->SetSteeringInput(0.5f);
  Run(100);
  ASSERT_GT(car->SpeedKmh(), 30.0f);
  controller->SetControlsEnabled(false);
  keys.throttle = 1;  // ignored too
  Run(1);
  EXPECT_EQ(car->Throttle(), 0.0f);
  EXPECT_EQ(car->BrakeInput(), 1.0f);
  EXPECT_EQ(car->Steering(), 0.0f);
  Run(150);
  EXPECT_LT(std::fabs(car->SpeedKmh()), 0.5f);
  keys = {};
  controller->SetControlsEnabled(true);
  Run(1);
  EXPECT_EQ(car->Throttle(), 1.0f);
  EXPECT_EQ(car->Steering(), 0.5f);
}

TEST_F(PlayerControls, DisabledOrDeactivatedLeaveTheCarBraking) {
  controller->SetThrottleInput(1);
  Run(2);
  controller->SetEnabled(false);
  EXPECT_EQ(car->Throttle(), 0.0f);
  EXPECT_EQ(car->BrakeInput(), 1.0f);
  Run(5);
  EXPECT_EQ(car->BrakeInput(), 1.0f);
  controller->SetEnabled(true);
  Run(2);
  EXPECT_EQ(car->Throttle(), 1.0f);
  EXPECT_EQ(car->BrakeInput(), 0.0f);
}

TEST_F(PlayerControls, TakeTheirOnScreenValuesFromButtonOperations) {
  EXPECT_TRUE(controller->CallOperation("SetThrottleInput", 0.75f));
  EXPECT_TRUE(controller->CallOperation("SetSteeringInput", -0.5f));
  EXPECT_TRUE(controller->CallOperation("SetBrakeInput", 0.25f));
  EXPECT_EQ(controller->ThrottleInput(), 0.75f);
  EXPECT_EQ(controller->SteeringInput(), -0.5f);
  EXPECT_EQ(controller->BrakeInput(), 0.25f);
  EXPECT_TRUE(controller->CallOperation("SetControlsEnabled", false));
  EXPECT_FALSE(controller->ControlsEnabled());
}

TEST(PlayerControlsWithoutACar, SayOnceThatTheyHaveNoCarToDrive) {
  TraceRecorder trace;
  engine::Runtime::Options options;
  options.trace = &trace;
  engine::Runtime rt(std::move(options));
  rt.CreateObject("Sign").AddComponent<engine::PlayerVehicleController>().SetThrottleInput(1);
  for (int i = 0; i < 10; ++i) rt.Frame(0.02);
  const auto lines = trace.LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "PlayerVehicleController on \"Sign\": no VehicleBody to drive"), 1);
}

}  // namespace
}  // namespace enginetest
