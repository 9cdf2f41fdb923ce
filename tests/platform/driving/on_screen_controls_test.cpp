// The on-screen driving controls: held controls reaching the player's car, through a given car or a chase camera's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driving_test_support.h"
#include "platform/driving/chase_camera.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/driving/player_vehicle_controller.h"

namespace enginetest {
namespace {

using Control = engine::OnScreenDrivingControls::Control;

// Puts the ground under each test and builds player cars and controls on demand. A test has to
// call Controls() before it uses the canvas pointer.
class OnScreenControls : public DrivingTest {
 protected:
  void SetUp() override { Ground(); }
  // Controller and vehicle body sit on the same object, so a test can reach the body through the
  // controller's Object(). Yaw 0 faces +z, so driving forward raises z.
  engine::PlayerVehicleController& PlayerCar(const std::string& name, const engine::Vec3& at) {
    return Car(name, at, 0, "taxi").Object().AddComponent<engine::PlayerVehicleController>();
  }
  engine::OnScreenDrivingControls& Controls() {
    canvas = &Object("DriveCanvas", {});
    return canvas->AddComponent<engine::OnScreenDrivingControls>();
  }
  // Null until Controls() runs. Hiding this object is how the tests hide the controls.
  engine::SceneObject* canvas = nullptr;
};

struct HeldCase {
  const char* name;
  std::vector<Control> held;
  // The values expected on the car's controller, not on the controls: a held brake shows up as
  // throttle -1 with brake 0.
  float throttle, brake, steering;
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OnScreenControlsHeld : public OnScreenControls, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(OnScreenControlsHeld, SetTheCarsOnScreenInputs) {
  engine::PlayerVehicleController& taxi = PlayerCar("Taxi", {0, 0.3f, 0});
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCar(&taxi.Object());
  // SetHeld returns whether the hold was accepted, which it is while the controls are shown and
  // enabled.
  for (Control c : GetParam().held) EXPECT_TRUE(controls.SetHeld(c, true));
  Run(1);
  // Throttle counts +1 and brake -1 on one axis, so both held give 0; left (-1) and right (+1)
  // cancel on the steering axis in the same way.
  EXPECT_EQ(taxi.ThrottleInput(), GetParam().throttle);
  EXPECT_EQ(taxi.BrakeInput(), GetParam().brake);
  EXPECT_EQ(taxi.SteeringInput(), GetParam().steering);
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, OnScreenControlsHeld,
    ::testing::Values(HeldCase{"Nothing", {}, 0, 0, 0}, HeldCase{"Throttle", {Control::Throttle}, 1, 0, 0},
                      HeldCase{"BrakeAndLeft", {Control::Brake, Control::Left}, -1, 0, -1},
                      HeldCase{"ThrottleAndBrakeCancel", {Control::Throttle, Control::Brake}, 0, 0, 0},
                      HeldCase{"ThrottleAndRight", {Control::Throttle, Control::Right}, 1, 0, 1},
                      HeldCase{"BothWaysCancel", {Control::Left, Control::Right}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// The brake pedal is a person's: it stops the car, then backs it up, no faster than the reverse top speed.
TEST_F(OnScreenControls, HeldThrottleDrivesTheCarForwardAndTheBrakeStopsItThenReverses) {
  engine::PlayerVehicleController& taxi = PlayerCar("Taxi", {0, 0.3f, 0});
  auto& car = *taxi.Object().GetComponent<engine::VehicleBody>();
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCar(&taxi.Object());
  // 25 frames of 0.02 s let the car spend half a second coming to rest on its wheels before the
  // pedal goes down.
  Run(25);  // settled
  controls.SetHeld(Control::Throttle, true);
  EXPECT_TRUE(controls.Held(Control::Throttle));
  Run(100);
  EXPECT_GT(car.SpeedKmh(), 15.0f);
  EXPECT_GT(car.Position().z, 3.0f);
  // The throttle has to be let go first, because throttle and brake held together cancel to 0 and
  // the car would not brake.
  controls.SetHeld(Control::Throttle, false);
  controls.SetHeld(Control::Brake, true);
  float slowest = 1e9f;
  int framesToStop = 0;
  // Gives the car at most 150 frames, or 3 s, to stop. Speed is signed, so the loop also ends if
  // the car already rolls backwards; a count of 150 means it ran out of time.
  for (int i = 0; i < 150 && car.SpeedKmh() > 0.5f; ++i, ++framesToStop) Run(1);
  slowest = car.SpeedKmh();
  EXPECT_LT(slowest, 0.5f);
  EXPECT_LT(framesToStop, 150) << "the brake did not stop the car";
  Run(400);
  EXPECT_LT(car.SpeedKmh(), -5.0f) << "held at rest, the brake reverses";
  // Reverse speed is negative, so the limit is a lower bound, with 1 km/h of slack.
  EXPECT_GE(car.SpeedKmh(), -car.Handling().reverseTopSpeedKmh - 1.0f);
  controls.SetHeld(Control::Brake, false);
}

// Through the camera: the controls follow the camera's player car, and a car left behind is let go.
TEST_F(OnScreenControls, DriveTheChaseCamerasPlayerCarAndFollowItToANewCar) {
  engine::PlayerVehicleController& first = PlayerCar("Taxi_1", {0, 0.3f, 0});
  engine::PlayerVehicleController& second = PlayerCar("Taxi_2", {10, 0.3f, 0});
  auto& camera = Object("Rig", {}).AddComponent<engine::ChaseCamera>();
  camera.SetPlayerCar(&first.Object());
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCamera(&camera);
  // Car() reports just the car given directly, while Driven() also resolves the one reached
  // through the camera.
  EXPECT_EQ(controls.Car(), nullptr);
  EXPECT_EQ(controls.Driven(), &first);
  controls.SetHeld(Control::Throttle, true);
  controls.SetHeld(Control::Left, true);
  // No frame has run since SetHeld, so a press reaches the car at once.
  EXPECT_EQ(first.ThrottleInput(), 1.0f);
  EXPECT_EQ(first.SteeringInput(), -1.0f);

  camera.SetPlayerCar(&second.Object());
  // Nobody touches the controls after the camera switches cars; the frame itself moves the held
  // inputs to the second car and zeroes the first.
  Run(1);
  EXPECT_EQ(second.ThrottleInput(), 1.0f);
  EXPECT_EQ(second.SteeringInput(), -1.0f);
  EXPECT_EQ(first.ThrottleInput(), 0.0f);
  EXPECT_EQ(first.SteeringInput(), 0.0f);

  // A car given to the controls wins over the camera's.
  controls.SetCar(&first.Object());
  EXPECT_EQ(controls.Driven(), &first);
  // With the given car destroyed, the controls fall back to the camera's car, which is still the
  // second one.
  rt.Destroy(first.Object());
  Run(1);
  EXPECT_EQ(controls.Driven(), &second);
}

TEST_F(OnScreenControls, HidingReleasesEveryControlAndHiddenOnesHoldNothing) {
  engine::PlayerVehicleController& taxi = PlayerCar("Taxi", {0, 0.3f, 0});
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCar(&taxi.Object());
  controls.SetHeld(Control::Throttle, true);
  controls.SetHeld(Control::Right, true);
  // The release happens inside this call: the checks below run without a frame in between.
  canvas->SetActive(false);
  EXPECT_FALSE(controls.Held(Control::Throttle));
  EXPECT_FALSE(controls.Held(Control::Right));
  EXPECT_EQ(taxi.ThrottleInput(), 0.0f);
  EXPECT_EQ(taxi.SteeringInput(), 0.0f);
  EXPECT_FALSE(controls.SetHeld(Control::Brake, true));
  EXPECT_FALSE(controls.Held(Control::Brake));
  EXPECT_EQ(taxi.BrakeInput(), 0.0f);

  canvas->SetActive(true);
  // The canvas is active again here, so the refused hold comes from the disabled component alone.
  controls.SetEnabled(false);
  EXPECT_FALSE(controls.SetHeld(Control::Throttle, true));
}

// Controls nobody touches leave the inputs to whatever else drives the car (an autopilot, a script).
TEST_F(OnScreenControls, WriteNothingWhileNoControlChanges) {
  engine::PlayerVehicleController& taxi = PlayerCar("Taxi", {0, 0.3f, 0});
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCar(&taxi.Object());
  // These values go straight to the controller, as another driver would set them. Hiding and
  // showing with nothing held must not reset them to 0.
  taxi.SetThrottleInput(0.4f);
  taxi.SetSteeringInput(0.25f);
  Run(10);
  canvas->SetActive(false);
  canvas->SetActive(true);
  Run(10);
  EXPECT_EQ(taxi.ThrottleInput(), 0.4f);
  EXPECT_EQ(taxi.SteeringInput(), 0.25f);
  controls.SetHeld(Control::Brake, true);
  // The first real press does take over: throttle goes from 0.4 to -1.
  EXPECT_EQ(taxi.ThrottleInput(), -1.0f);
  EXPECT_EQ(taxi.BrakeInput(), 0.0f);
}

// The game takes the player's control by hiding its controls: keys then drive nothing, and drive again once the
// controls are back, whether or not a control is held on them.
TEST_F(OnScreenControls, HiddenControlsTakeThePlayersControlAndShownOnesGiveItBack) {
  engine::PlayerVehicleController& taxi = PlayerCar("Taxi", {0, 0.3f, 0});
  auto& car = *taxi.Object().GetComponent<engine::VehicleBody>();
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCar(&taxi.Object());
  Run(25);
  EXPECT_TRUE(taxi.PlayerHasControl());
  // Stands in for a throttle key held down through the rest of the test, both while the controls
  // are hidden and after they return.
  rt.SetInputStep([this] { rt.Input().throttle = 1; });
  canvas->SetActive(false);
  EXPECT_FALSE(taxi.PlayerHasControl());
  Run(50);
  EXPECT_EQ(car.Throttle(), 0.0f);
  // Without the player's control the car gets full brake instead of the key's throttle, so it
  // stays at rest for the whole second.
  EXPECT_EQ(car.BrakeInput(), 1.0f);
  EXPECT_LT(std::fabs(car.SpeedKmh()), 0.5f);
  canvas->SetActive(true);
  Run(50);
  EXPECT_EQ(car.Throttle(), 1.0f);
  EXPECT_GT(car.SpeedKmh(), 5.0f) << "the keys drive with no control held on screen";
}

TEST_F(OnScreenControls, ButtonsHoldAndReleaseByNameAndUnknownNamesAreLogged) {
  engine::PlayerVehicleController& taxi = PlayerCar("Taxi", {0, 0.3f, 0});
  engine::OnScreenDrivingControls& controls = Controls();
  controls.SetCar(&taxi.Object());
  EXPECT_TRUE(controls.CallOperation("Hold", std::string("brake")));
  EXPECT_TRUE(controls.Held(Control::Brake));
  EXPECT_TRUE(controls.CallOperation("Release", std::string("brake")));
  EXPECT_FALSE(controls.Held(Control::Brake));
  // An unknown name is reported through the log, naming the object the component sits on.
  controls.CallOperation("Hold", std::string("horn"));
  EXPECT_THAT(trace.LogLines(),
              ::testing::Contains("OnScreenDrivingControls on \"DriveCanvas\": no control named \"horn\""));
  EXPECT_EQ(engine::OnScreenDrivingControls::ControlByName("left"), Control::Left);
  // Names match by exact case, and an unmatched one gives an empty optional.
  EXPECT_EQ(engine::OnScreenDrivingControls::ControlByName("Left"), std::nullopt);
}

}  // namespace
}  // namespace enginetest
