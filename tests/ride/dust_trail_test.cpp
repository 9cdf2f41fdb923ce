/*
 * Drives a real car and checks when the dust trail shows its puffs and where. The fixture hands
 * the trail a pool of inactive objects; the tests compare the trail's own count of airborne puffs
 * with the number of pool objects switched on. Speed comes from throttle and brake inputs to the
 * body, and the kinematic case checks that no new puffs replace the old ones.
 */
#include "ride/dust_trail.h"

#include <gtest/gtest.h>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

using engine::Vec3;

// A car with its pool of puffs on flat ground, driven by its body's inputs alone.
class Dust : public ::testing::Test {
 protected:
  Dust() {
    rt_.CreateObject("Ground").AddComponent<engine::BoxCollider>(Vec3{600, 1, 600}, Vec3{0, -0.5f, 0});
    car_ = &rt_.CreateObject("Car");
    car_->SetWorldPosition({0, 0.6f, 0});
    car_->AddComponent<engine::PhysicsBody>();
    body_ = &car_->AddComponent<engine::VehicleBody>();
    car_->AddComponent<engine::BoxCollider>(Vec3{1.8f, 1.1f, 4.4f}, Vec3{0, 0.45f, 0});
    trail_ = &car_->AddComponent<DustTrail>();
    engine::SceneObject& pool = rt_.CreateObject("Dust");
    // Puffs are created inactive under a separate root, not under the car, so Shown starts at zero
    // and the car's own active state does not reach them.
    for (std::size_t i = 0; i < DustTrail::kPuffs; ++i) trail_->puffs[i] = &rt_.CreateObject("Puff", &pool, false);
    Run(1);
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  int Shown() {
    int n = 0;
    for (const engine::ObjectRef& p : trail_->puffs) n += p->ActiveSelf();
    return n;
  }

  engine::Runtime rt_;
  engine::SceneObject* car_ = nullptr;
  engine::VehicleBody* body_ = nullptr;
  DustTrail* trail_ = nullptr;
};

TEST_F(Dust, RisesBehindTheRearWheelsOnlyAtSpeedAndSettlesOnceTheCarSlows) {
  EXPECT_EQ(trail_->Airborne(), 0) << "standing";
  // The wait for speed is capped at 20 seconds of runtime time, so a car that never gets there
  // fails the assertion instead of looping forever.
  body_->SetInputs(1, 0, 0);
  while (body_->SpeedKmh() < 40 && rt_.Time().time < 20) rt_.Frame(kFrame);
  ASSERT_GE(body_->SpeedKmh(), 40);
  Run(0.5);
  EXPECT_GT(trail_->Airborne(), 8);
  EXPECT_LE(trail_->Airborne(), static_cast<int>(DustTrail::kPuffs));
  EXPECT_EQ(Shown(), trail_->Airborne());
  for (const engine::ObjectRef& p : trail_->puffs) {
    if (!p->ActiveSelf()) continue;
    // The dot product with the car's forward is the signed distance ahead of its centre; below
    // -0.5 means more than half a unit behind.
    const Vec3 rel = p->WorldPosition() - car_->WorldPosition();
    EXPECT_LT(Vec3::Dot(rel, car_->Forward()), -0.5f) << "behind the car";
    EXPECT_GT(p->WorldPosition().y, 0) << "above the ground";
  }

  body_->SetInputs(0, 1, 0);
  Run(3);
  EXPECT_LT(body_->SpeedKmh(), DustTrail::kMinKmh);
  EXPECT_EQ(trail_->Airborne(), 0);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(Dust, NoneWhileTheCarIsHeldForACutScene) {
  body_->SetInputs(1, 0, 0);
  while (body_->SpeedKmh() < 30 && rt_.Time().time < 20) rt_.Frame(kFrame);
  car_->GetComponent<engine::PhysicsBody>()->SetKinematic(true);
  // One full puff life and a little more, so a puff raised just before the hold has had time to
  // run out.
  Run(DustTrail::kLifeSeconds + 0.1);
  EXPECT_EQ(trail_->Airborne(), 0);
  car_->SetActive(false);
  EXPECT_EQ(Shown(), 0);
}

}  // namespace
}  // namespace taxi::ridetest
