/*
 * Drives a car up to speed, changes its motion in one step and checks whether the camera shakes
 * and then comes to rest. The fixture settles the car on the ground first; the parameterised test
 * then speeds it up, applies the case's change and looks at the shake's strength and the camera's
 * offset. The cases set real hits against braking, a warp and a held car.
 */
#include "presentation/camera_shake.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/driving/chase_camera.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using engine::Vec3;
using taxi::CameraShake;

// A car on flat ground followed by a chase camera whose camera carries the shake; each case does something to the
// car's motion between two frames.
class Shake : public ::testing::Test {
 protected:
  Shake() {
    // The box is 1 m thick and centred 0.5 m down, which puts its top at y = 0.
    rt_.CreateObject("Ground").AddComponent<engine::BoxCollider>(Vec3{400, 1, 400}, Vec3{0, -0.5f, 0});
    car_ = &rt_.CreateObject("Car");
    car_->SetWorldPosition({0, 0.6f, 0});
    car_->AddComponent<engine::PhysicsBody>();
    car_->AddComponent<engine::VehicleBody>();
    car_->AddComponent<engine::BoxCollider>(Vec3{1.8f, 1.1f, 4.4f}, Vec3{0, 0.45f, 0});
    engine::SceneObject& rig = rt_.CreateObject("Rig");
    rig.AddComponent<engine::ChaseCamera>().SetPlayerCar(car_);
    // The chase works on the rig, so the camera's local position is zero at rest and Offset
    // measures nothing but the shake.
    camera_ = &rt_.CreateObject("Camera", &rig);
    shake_ = &camera_->AddComponent<CameraShake>();
    Run(1);  // settled on its wheels
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame instead of cutting off: 0.05 s is 3 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  engine::PhysicsBody& Body() { return *car_->GetComponent<engine::PhysicsBody>(); }
  float Offset() { return camera_->Local().localPosition.Length(); }

  engine::Runtime rt_;
  engine::SceneObject* car_ = nullptr;
  engine::SceneObject* camera_ = nullptr;
  CameraShake* shake_ = nullptr;
};

struct Motion {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<void(engine::SceneObject& car, engine::PhysicsBody& body)> stop;
  bool shakes;
};

class ShakeOn : public Shake, public ::testing::WithParamInterface<Motion> {};

TEST_P(ShakeOn, OnlyAHardHitShakesTheViewAndTheShakeDiesAway) {
  // Up to 15 m/s as a strong car pulls away: 1.5 m/s a frame.
  for (int i = 1; i <= 10; ++i) {
    Body().SetVelocity({0, 0, 1.5f * static_cast<float>(i)});
    rt_.Frame(kFrame);
  }
  ASSERT_EQ(shake_->Strength(), 0) << "pulling away is no hit";
  GetParam().stop(*car_, Body());
  Run(0.05);
  if (!GetParam().shakes) {
    EXPECT_EQ(shake_->Strength(), 0);
    EXPECT_EQ(Offset(), 0);
    return;
  }
  EXPECT_GT(shake_->Strength(), 0.1f);
  EXPECT_GT(Offset(), 0.0f);
  EXPECT_LE(Offset(), CameraShake::kMaxShakeMetres * 1.2f);
  Run(CameraShake::kShakeSeconds + 0.1);
  // Exactly zero, not just small: a shake that only faded towards zero would leave the camera off
  // its place.
  EXPECT_EQ(shake_->Strength(), 0);
  EXPECT_EQ(Offset(), 0) << "the camera back where the rig holds it";
}

// What counts is the change of velocity in a step. From 15 m/s ahead the crash changes it by 15,
// while braking changes it by 15 * 0.03 = 0.45, less than the 1.5 of pulling away.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShakeOn,
    ::testing::Values(
        Motion{"ACrashToAStandstill", [](engine::SceneObject&, engine::PhysicsBody& b) { b.SetVelocity({}); }, true},
        Motion{"ASideImpact",
               [](engine::SceneObject&, engine::PhysicsBody& b) {
                 // The speed hardly drops, from 15 to sqrt(64 + 144) = 14.4, but the velocity
                 // changes by sqrt(64 + 9) = 8.5 m/s.
                 b.SetVelocity({8, 0, 12});
               },
               true},
        Motion{"HardBraking", [](engine::SceneObject&, engine::PhysicsBody& b) { b.SetVelocity(b.Velocity() * 0.97f); },
               false},
        Motion{"AWarpElsewhere",
               [](engine::SceneObject& car, engine::PhysicsBody& b) {
                 // The velocity falls by the same 15 m/s as in the crash; the 30 m jump in the
                 // same step is what tells them apart.
                 car.SetWorldPosition(car.WorldPosition() + Vec3{30, 0, 0});
                 b.SetVelocity({});
               },
               false},
        Motion{"HeldForACutScene",
               [](engine::SceneObject&, engine::PhysicsBody& b) {
                 // Again the crash's loss of speed, but on a kinematic body, which must not count
                 // as a hit.
                 b.SetKinematic(true);
                 b.SetVelocity({});
               },
               false}),
    [](const ::testing::TestParamInfo<Motion>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace taxitest
