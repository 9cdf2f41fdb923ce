// The global driving behaviour: presets by name, applied to the cars already driving and to later ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "driving_test_support.h"
#include "platform/driving/driving_behaviour.h"

namespace enginetest {
namespace {

using engine::DrivingBehaviour;
using ::testing::Contains;

// Drives cars with and without a global driving preset and compares the handling each car works
// with, Handling(), against the record it came from, BaseHandling(). The preset belongs to a
// runtime and is reached through DrivingBehaviour::Of, so a change made there is expected on cars
// created before it and after it. The fixture's helper measures the effect on the road as degrees
// of heading turned in one second. Tests that only read handling values lay no ground and run no
// frames, because the scaled values are expected at once.
class DrivingBehaviours : public DrivingTest {
 protected:
  // A taxi up to speed along +z, then at full lock: how far its heading turns in one second.
  float TurnInOneSecond(engine::VehicleBody& car) {
    car.SetInputs(1, 0, 0);
    RunUntil(20, [&] { return car.SpeedKmh() >= 90; });
    car.SetInputs(0.3f, 0, 1);
    const engine::Vec3 before = car.Forward();
    // 50 frames of 0.02 s make the one second.
    Run(50);
    // The dot product of two unit vectors is the cosine of the angle between them. Rounding can
    // push it just past 1, where acos gives NaN, hence the clamp. The angle has no sign and tops
    // out at 180: a turn of 200 degrees would read as 160.
    return std::acos(std::clamp(engine::Vec3::Dot(before, car.Forward()), -1.0f, 1.0f)) * 180 / 3.14159265f;
  }
};

TEST_F(DrivingBehaviours, LeaveTheRecordsAsTheyAreUntilAPresetIsSet) {
  engine::VehicleBody& car = Car("Taxi", {0, 0.4f, 0}, 0, "taxi");
  EXPECT_EQ(DrivingBehaviour::Of(rt).Current(), DrivingBehaviour::Preset::Simulator);
  EXPECT_EQ(DrivingBehaviour::Of(rt).CurrentName(), "Simulator");
  // Compared exactly, so the default preset may not even add a rounding error to the record.
  EXPECT_EQ(car.Handling().grip, car.BaseHandling().grip);
  EXPECT_EQ(car.Handling().steerAtTopSpeedDeg, car.BaseHandling().steerAtTopSpeedDeg);
}

TEST_F(DrivingBehaviours, ApplyToCarsAlreadyDrivingAndToLaterOnesAndBack) {
  Ground(4000);
  engine::VehicleBody& early = Car("Taxi", {0, 0.4f, 0}, 0, "taxi");
  Run(25);
  // A copy, so the checks below compare with the values from before the preset.
  const engine::VehicleHandling record = early.BaseHandling();
  ASSERT_TRUE(DrivingBehaviour::Of(rt).SetPreset("Arcade"));
  EXPECT_EQ(DrivingBehaviour::Of(rt).CurrentName(), "Arcade");
  engine::VehicleBody& late = Car("Police", {10, 0.4f, 0}, 0, "police_car");
  const engine::DrivingBehaviourValues& arcade = DrivingBehaviour::ValuesOf(DrivingBehaviour::Preset::Arcade);
  EXPECT_FLOAT_EQ(early.Handling().grip, record.grip * arcade.gripScale);
  EXPECT_FLOAT_EQ(early.Handling().steerAtTopSpeedDeg, record.steerAtTopSpeedDeg * arcade.steerAtTopSpeedScale);
  EXPECT_FLOAT_EQ(early.Handling().rollInfluence, record.rollInfluence * arcade.rollInfluenceScale);
  EXPECT_FLOAT_EQ(late.Handling().grip, late.BaseHandling().grip * arcade.gripScale);
  // What it does not touch stays.
  EXPECT_EQ(early.Handling().topSpeedKmh, record.topSpeedKmh);
  EXPECT_EQ(early.Object().GetComponent<engine::PhysicsBody>()->Mass(), record.massKg);
  // A car whose handling is set in code after the preset drives with the preset too.
  engine::VehicleHandling custom = record;
  // With a grip of 1 the expected result is the preset's scale itself.
  custom.grip = 1;
  late.SetHandling(custom);
  EXPECT_FLOAT_EQ(late.Handling().grip, arcade.gripScale);

  DrivingBehaviour::Of(rt).SetPreset(DrivingBehaviour::Preset::Simulator);
  // Exact again: going back has to restore the record's value, not divide the scaled one and keep
  // its rounding. The other car returns to the custom grip of 1, not to its police_car record.
  EXPECT_EQ(early.Handling().grip, record.grip);
  EXPECT_EQ(late.Handling().grip, 1.0f);
  Run(25);
  EXPECT_EQ(early.WheelsOnGround(), 4);
  EXPECT_EQ(late.WheelsOnGround(), 4);
}

TEST_F(DrivingBehaviours, ChangeHowALiveCarTurnsWithoutUpsettingIt) {
  // The same drive twice, once switched to the arcade preset at full speed.
  Ground(4000);
  engine::VehicleBody& car = Car("Taxi", {0, 0.4f, 0}, 0, "taxi");
  Run(25);
  const float simulator = TurnInOneSecond(car);

  engine::VehicleBody& other = Car("Taxi2", {50, 0.4f, 0}, 0, "taxi");
  Run(25);
  other.SetInputs(1, 0, 0);
  RunUntil(20, [&] { return other.SpeedKmh() >= 90; });
  const float speed = other.SpeedKmh();
  DrivingBehaviour::Of(rt).SetPreset("Arcade");
  // One step is 0.02 s, so the 1 km/h allowed below corresponds to about 14 m/s² of acceleration.
  Run(1);
  EXPECT_NEAR(other.SpeedKmh(), speed, 1.0f);  // no jolt from the change
  EXPECT_EQ(other.WheelsOnGround(), 4);
  // The car is already near 90 km/h, so the helper's run-up is short; it takes at least one step,
  // since RunUntil steps before it tests.
  const float arcade = TurnInOneSecond(other);
  EXPECT_GT(arcade, simulator * 1.3f) << simulator << " against " << arcade;
  // Up().y is the cosine of the tilt, so 0.9 allows a lean of about 26 degrees.
  EXPECT_NEAR(other.Up().y, 1.0f, 0.1f);
}

TEST_F(DrivingBehaviours, RefuseAnUnknownPresetAndKeepTheirOwn) {
  // Set away from the default first, so that keeping the current preset can be told from falling
  // back to Simulator.
  DrivingBehaviour::Of(rt).SetPreset("Arcade");
  // Differs from a known name only in its first letter: the lookup is case-sensitive.
  EXPECT_FALSE(DrivingBehaviour::Of(rt).SetPreset("simulator"));
  EXPECT_EQ(DrivingBehaviour::Of(rt).Current(), DrivingBehaviour::Preset::Arcade);
  EXPECT_THAT(trace.LogLines(), Contains("Driving behaviour \"simulator\" is unknown; keeping \"Arcade\""));
}

TEST_F(DrivingBehaviours, TakeCustomValuesWithinTheRangesOfAHandlingRecord) {
  engine::VehicleBody& car = Car("Taxi", {0, 0.4f, 0}, 0, "taxi");
  engine::DrivingBehaviourValues wild;
  wild.maxSteerScale = 10;       // beyond any wheel's reach
  wild.rollInfluenceScale = 50;  // beyond 1
  wild.gripScale = -3;           // nonsense: ignored
  DrivingBehaviour::Of(rt).SetCustom(wild);
  EXPECT_EQ(DrivingBehaviour::Of(rt).CurrentName(), "Custom");
  // Too large a scale is cut to the top of the range, while the negative grip scale below leaves
  // the record's grip as it was.
  EXPECT_EQ(car.Handling().maxSteerDeg, 80.0f);
  EXPECT_EQ(car.Handling().rollInfluence, 1.0f);
  EXPECT_EQ(car.Handling().grip, car.BaseHandling().grip);
  EXPECT_LE(car.Handling().steerAtTopSpeedDeg, car.Handling().maxSteerDeg);
}

TEST(DrivingBehaviourRuntimes, AreOnePerRuntime) {
  engine::Runtime a;
  engine::Runtime b;
  DrivingBehaviour::Of(a).SetPreset("Arcade");
  EXPECT_EQ(DrivingBehaviour::Of(b).Current(), DrivingBehaviour::Preset::Simulator);
  // Created after the other runtime's change, so a preset shared between runtimes would show in
  // its grip.
  auto& car = b.CreateObject("Car").AddComponent<engine::VehicleBody>("taxi");
  EXPECT_EQ(car.Handling().grip, car.BaseHandling().grip);
}

}  // namespace
}  // namespace enginetest
