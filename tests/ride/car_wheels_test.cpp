/*
 * Checks that a car's four wheel objects match the wheel states its vehicle body reports:
 * position, size, steering and roll. The fixture builds ground, car and wheels and runs sixty
 * frames; each test then sets inputs or moves the car, runs more frames and compares the objects
 * with the body. With the car held kinematic, the handling record's mounts are the reference
 * instead.
 */
#include "ride/car_wheels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/mesh_renderer.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

using engine::Quat;
using engine::Vec3;

// A car with the four wheel objects on flat ground, driven by its body's inputs alone.
class Wheels : public ::testing::Test {
 protected:
  Wheels() {
    // One unit thick and centred half a unit down, so the ground's top face lies at y = 0.
    rt_.CreateObject("Ground").AddComponent<engine::BoxCollider>(Vec3{400, 1, 400}, Vec3{0, -0.5f, 0});
    car_ = &rt_.CreateObject("Car");
    car_->SetWorldPosition({0, 0.6f, 0});
    car_->AddComponent<engine::PhysicsBody>();
    body_ = &car_->AddComponent<engine::VehicleBody>();
    car_->AddComponent<engine::BoxCollider>(Vec3{1.8f, 1.1f, 4.4f}, Vec3{0, 0.45f, 0});
    auto& wheels = car_->AddComponent<CarWheels>();
    for (int i = 0; i < 4; ++i) {
      engine::SceneObject& w = rt_.CreateObject("Wheel_" + std::to_string(i + 1), car_);
      w.AddComponent<engine::graphics::MeshRenderer>(CarWheels::Mesh(rt_));
      wheels.wheels[static_cast<std::size_t>(i)] = &w;
    }
    // The car is placed above the ground; these frames let it come down onto its wheels before a
    // test reads them.
    Run(1);
  }
  // Adding 0.5 before the cast rounds to the nearest frame count, so a product just under a whole
  // number loses no frame: Run(0.1) gives 6.5, cut to 6.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  // Relies on the wheels being the car's first children in creation order; a child added before
  // them would shift the index.
  engine::SceneObject& Wheel(int i) { return *car_->Child(static_cast<std::size_t>(i)); }
  // Degrees between the wheel's turn and the car's.
  float TurnAgainstCar(int i) { return Quat::Angle(Wheel(i).WorldRotation(), car_->WorldRotation()); }

  engine::Runtime rt_;
  engine::SceneObject* car_ = nullptr;
  engine::VehicleBody* body_ = nullptr;
};

TEST_F(Wheels, StandOnTheirWheelCentresSizedFromTheHandlingRecord) {
  for (int i = 0; i < 4; ++i) {
    const engine::VehicleBody::WheelState state = body_->Wheel(i);
    EXPECT_LT(Vec3::Distance(Wheel(i).WorldPosition(), state.position), 1e-3f) << i;
    EXPECT_NEAR(Wheel(i).WorldScale().y, body_->Handling().wheelRadius * CarWheels::kOverTyre, 1e-4f);
  }
  EXPECT_LT(Wheel(0).Local().localPosition.x, 0) << "wheel 1 is the front left";
  EXPECT_GT(Wheel(0).Local().localPosition.z, 0);
}

TEST_F(Wheels, TheFrontWheelsSteerAndAllOfThemRollWithTheCar) {
  body_->SetInputs(0, 0, 1);
  Run(0.5);
  EXPECT_GT(TurnAgainstCar(0), 10) << "a front wheel steers";
  EXPECT_LT(TurnAgainstCar(2), 1) << "a rear wheel does not, standing";
  const Quat rearBefore = Wheel(2).WorldRotation();
  body_->SetInputs(0.6f, 0, 0);
  Run(1.0);
  // A car that had not moved would make the roll check below meaningless, so the test stops here.
  ASSERT_GT(body_->SpeedKmh(), 5);
  EXPECT_GT(Quat::Angle(Wheel(2).WorldRotation(), rearBefore), 10) << "rolling";
  EXPECT_LT(Vec3::Distance(Wheel(2).WorldPosition(), body_->Wheel(2).position), 1e-3f);
}

TEST_F(Wheels, RestAtTheirMountsWhileTheCarIsHeld) {
  car_->GetComponent<engine::PhysicsBody>()->SetKinematic(true);
  car_->SetWorldPosition({30, 0.6f, 0});  // moved for a cut scene: the physics' wheels stay behind
  Run(0.1);
  const engine::VehicleHandling& h = body_->Handling();
  EXPECT_NEAR(Wheel(3).Local().localPosition.x, h.halfTrack, 1e-5f);
  EXPECT_NEAR(Wheel(3).Local().localPosition.z, h.rearAxleZ, 1e-5f);
  // The car jumped 30 units sideways, so a wheel left at the physics' old place would be far
  // outside this distance.
  EXPECT_LT(Vec3::Distance(Wheel(3).WorldPosition(), car_->WorldPosition()), 3) << "under the car";
}

}  // namespace
}  // namespace taxi::ridetest
