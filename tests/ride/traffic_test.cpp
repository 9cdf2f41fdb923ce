/*
 * Tests how a path-driven traffic car reacts to being hit by the taxi, how its wheels turn, and
 * when a pedestrian spot shows its figure. TrafficStop builds a moving car, triggers the stop by
 * dropping a tagged box or by calling CarStop, and follows the five-second wait until the car
 * drives on. PedestrianSpot moves tagged bodies in and out of a trigger sphere and reads whether
 * the figure is active.
 */
#include <gtest/gtest.h>

#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/sphere_collider.h"
#include "ride/character_manager_controller.h"
#include "ride/collision_detection_trafic.h"
#include "ride/ride_builder.h"
#include "ride/traffic_car_controller.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

// A path-driven traffic car on the ground with the ride behaviour the builder gives it, and a box tagged "MyCar" that
// the test drops onto it to stand for the taxi running into it.
class TrafficStop : public RuntimeTest {
 protected:
  // ownBody decides whether the car has a physics body before the first hit. Without one, the stop
  // has to add a body and remove it later; with one, the stop must borrow it and put its gravity
  // setting back.
  void Build(bool ownBody) {
    Ground();
    car_ = &rt_.CreateObject("TrafficCar");
    // Half the box height of 1.2, so the car rests on the ground, whose top is at y = 0.
    car_->SetWorldPosition({0, 0.6f, 0});
    // Turned by 30 degrees on purpose: when the car drives on, its rotation must be identity, and
    // a car that began upright and straight couldn't show that reset.
    car_->SetWorldRotation(engine::Quat::FromEuler({0, 30, 0}));
    if (ownBody) {
      auto& body = car_->AddComponent<engine::PhysicsBody>(1000.0f, true);
      // Gravity starts off so that both the change made by the stop and the later restoring are
      // visible.
      body.SetUseGravity(false);
    }
    car_->AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 1.2f, 4.4f});
    mover_ = &car_->AddComponent<engine::media::WaypointPathMover>();
    mover_->SetPoints({{0, 0.6f, 0}, {0, 0.6f, 400}});
    mover_->SetSpeed(2);
    // Keeps the mover from turning the car along its path, which would hide the starting rotation.
    mover_->SetFacing(engine::media::Facing::None);
    ride_builder::AddTrafficCarBehaviour(*car_);
    stop_ = car_->GetComponent<CollisionDetectionTrafic>();
    mover_->Start();
    Frames(2);
  }
  // A box falls onto the car's roof; true when it touched.
  void DropOnto(const char* tag) {
    engine::SceneObject& box = rt_.CreateObject("Faller");
    box.SetTag(tag);
    // The car's roof is 0.6 above its centre and the box reaches 0.25 below its own, so the gap is
    // 1.4 - 0.6 - 0.25 = 0.55, which the box falls through well within the half second that
    // follows.
    box.SetWorldPosition(car_->WorldPosition() + engine::Vec3{0, 1.4f, 0});
    box.AddComponent<engine::PhysicsBody>(200.0f);
    box.AddComponent<engine::BoxCollider>(engine::Vec3{1, 0.5f, 1});
    Run(0.5);
    // Removed after the hit so the box can't touch the car again and restart the wait, which would
    // upset the timing of the tests.
    rt_.Destroy(box);
    Frames(1);
  }

  engine::SceneObject* car_ = nullptr;
  engine::media::WaypointPathMover* mover_ = nullptr;
  CollisionDetectionTrafic* stop_ = nullptr;
};

TEST_F(TrafficStop, TheTaxiStopsTheCarForFiveSecondsThenItDrivesOnUpright) {
  Build(false);
  DropOnto("MyCar");
  ASSERT_TRUE(stop_->IsStopped());
  EXPECT_TRUE(mover_->IsPaused());
  auto* body = car_->GetComponent<engine::PhysicsBody>();
  ASSERT_NE(body, nullptr) << "it can be knocked about";
  EXPECT_TRUE(body->UseGravity());
  EXPECT_FALSE(body->IsKinematic());
  Run(4.2);  // about 4.5 s after the hit
  EXPECT_TRUE(mover_->IsPaused());
  // The drop took about half a second, so the earlier check falls at about 4.7 seconds after the
  // release and this one ends at about 5.7. The five-second wait, counted from the impact, has to
  // end between them.
  Run(1.0);
  EXPECT_FALSE(stop_->IsStopped());
  EXPECT_TRUE(mover_->IsMoving());
  // The test allows one more frame after the resume before it expects the added body to be gone.
  Frames(1);
  EXPECT_EQ(car_->GetComponent<engine::PhysicsBody>(), nullptr) << "the body the stop gave it is gone";
  EXPECT_EQ(car_->WorldRotation(), engine::Quat::Identity());
}

// The same drop with another tag: the contact happens, but it must neither pause the mover nor
// give the car a body.
TEST_F(TrafficStop, OnlyTheTaxiStopsTheCar) {
  Build(false);
  DropOnto("Untagged");
  EXPECT_FALSE(stop_->IsStopped());
  EXPECT_TRUE(mover_->IsMoving());
  EXPECT_EQ(car_->GetComponent<engine::PhysicsBody>(), nullptr);
}

// The second hit at about 3.5 seconds moves the end of the wait from about 5 to about 8.5 seconds.
// The car must still be paused at 5.5 and moving again after the last run, at about 8.7.
TEST_F(TrafficStop, AHitDuringTheWaitStartsItAgain) {
  Build(false);
  DropOnto("MyCar");  // 0.5 s
  Run(3);
  stop_->CarStop();  // a second hit at 3.5 s
  Run(2);            // 5.5 s after the first hit
  EXPECT_TRUE(mover_->IsPaused()) << "the first wait was replaced";
  EXPECT_NE(car_->GetComponent<engine::PhysicsBody>(), nullptr);
  EXPECT_EQ(car_->GetComponents<engine::PhysicsBody>().size(), 1u) << "one body, however many hits";
  Run(3.2);
  EXPECT_TRUE(mover_->IsMoving());
  Frames(1);
  EXPECT_EQ(car_->GetComponent<engine::PhysicsBody>(), nullptr);
}

// CarStop is called directly, and gravity is checked before any frame runs, so the change must
// happen inside the call. Comparing pointers shows that the body is kept and not replaced by an
// equal one.
TEST_F(TrafficStop, ACarWithABodyOfItsOwnKeepsIt) {
  Build(true);
  auto* own = car_->GetComponent<engine::PhysicsBody>();
  stop_->CarStop();
  EXPECT_EQ(car_->GetComponent<engine::PhysicsBody>(), own);
  EXPECT_TRUE(own->UseGravity());
  Run(5.2);
  EXPECT_TRUE(mover_->IsMoving());
  EXPECT_EQ(car_->GetComponent<engine::PhysicsBody>(), own);
  EXPECT_FALSE(own->UseGravity()) << "its own setting is given back";
}

TEST_F(TrafficStop, TheWheelsTurnFiveDegreesAFrame) {
  Build(false);
  auto* wheels = car_->GetComponent<TrafficCarController>();
  engine::SceneObject& tyre = rt_.CreateObject("Tyre_1", car_);
  // Assigned by hand because the car had no tyre children when Build added the behaviour.
  wheels->tyre_1 = &tyre;
  const int before = wheels->counter;
  Frames(3);
  EXPECT_EQ(wheels->counter, before + 15);
  // The tyre's angle must equal counter itself, not the 15 degrees added since the tyre was
  // attached, so the rotation is set from the running total and not accumulated on the wheel.
  const engine::Vec3 euler = tyre.Local().localRotation.ToEuler();
  EXPECT_NEAR(euler.x, static_cast<float>(wheels->counter), 0.01f);
  EXPECT_NEAR(euler.y, 0, 0.01f);
}

// A pedestrian spot as the world builds it: a trigger volume with its figure as an inactive child 0.
class PedestrianSpot : public RuntimeTest {
 protected:
  PedestrianSpot() {
    spot_ = &rt_.CreateObject("Spot");
    spot_->AddComponent<engine::SphereCollider>(5.0f, engine::Vec3{}, true);
    figure_ = &rt_.CreateObject("Figure", spot_, false);
    ride_builder::AddPedestrianBehaviour(*spot_);
  }
  // Makes a kinematic body, as there is no ground to hold it, and parks it at x = 50 before any
  // frame runs. The spot at the origin has a radius of 5, so creating a mover doesn't count as an
  // approach.
  engine::SceneObject& Mover(const char* tag) {
    engine::SceneObject& o = rt_.CreateObject(tag);
    o.SetTag(tag);
    o.AddComponent<engine::PhysicsBody>(1.0f, true);
    o.AddComponent<engine::BoxCollider>();
    o.SetWorldPosition({50, 0, 0});
    return o;
  }
  void Move(engine::SceneObject& o, float x) {
    o.SetWorldPosition({x, 0, 0});
    Frames(2);
  }

  engine::SceneObject* spot_ = nullptr;
  engine::SceneObject* figure_ = nullptr;
};

// The taxi's entry shows the figure and its exit leaves it shown; it goes when the walker, which
// has another tag, enters and leaves. The order matters, since the walker's exit can prove nothing
// unless the figure is still active after the taxi has gone.
TEST_F(PedestrianSpot, TheFigureShowsWhileSomethingIsNearAndTheTaxiNeverHidesIt) {
  engine::SceneObject& taxi = Mover("MyCar");
  engine::SceneObject& walker = Mover("Untagged");
  Move(taxi, 0);
  EXPECT_TRUE(figure_->ActiveSelf());
  Move(taxi, 50);
  EXPECT_TRUE(figure_->ActiveSelf()) << "the taxi leaving keeps it";
  Move(walker, 0);
  Move(walker, 50);
  EXPECT_FALSE(figure_->ActiveSelf());
}

}  // namespace
}  // namespace taxi::ridetest
