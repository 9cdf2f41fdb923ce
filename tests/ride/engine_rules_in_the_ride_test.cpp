// The engine's rules for contacts as the ride depends on them, through the ride scene as the builder makes it: the
// taxi's watch zones, the second car and the passengers' pickup points, on the real physics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/animation.h"
#include "ride/level_controller.h"
#include "ride_scene_fixture.h"

namespace taxi::ridetest {
namespace {

using EngineRulesInTheRide = RideScene;

// A car inside a trigger that is destroyed leaves it at the frame's end: the danger zone hears the exit and calls
// off the escape it was timing, and the sight zone hears it too and times the loss, as when the car drives off.
TEST_F(EngineRulesInTheRide, TheSecondCarDestroyedInTheDangerZoneCallsOffTheEscape) {
  Build(2);  // the spy's fare: its car follows once the passenger is aboard
  StartLevel();
  Board(2);
  engine::SceneObject* other = vmc_->otherVehicleGO.Get();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->ActiveInHierarchy());
  engine::SceneObject& taxi = *Taxi();
  // Six metres behind the taxi: inside its 12 m danger zone, clear of its contact box.
  ride::PlaceAt(*other, taxi.WorldPosition() - taxi.Forward() * 6.0f, taxi.WorldRotation());
  ride::SetKinematic(other, true);
  Frames(3);
  ASSERT_EQ(trace_.Count("showInDangerText"), 1) << "the spy's car is in the danger zone";
  ASSERT_EQ(trace_.Count("hideInDangerText"), 0);

  rt_.Destroy(*other);
  Frames(1);
  EXPECT_EQ(trace_.Count("hideInDangerText"), 1) << "the exit came with the destruction";
  Run(6);
  EXPECT_EQ(trace_.Reasons(), std::vector<std::string>{"lost"}) << "out of sight, and no escape from the danger zone";
}

// A component destroyed inside a contact call goes at the frame's end: the boarding passenger takes its own body
// out when it reaches the taxi's door, the rest of the step's calls skip it, and it sits in.
TEST_F(EngineRulesInTheRide, ThePassengerDespawnsItsBodyInsideItsContactAtTheDoorAndSitsIn) {
  Build(1);
  StartLevel();
  VehicleDelegates::Instance()->PlayCutScene("boy", true);
  engine::ObjectRef scene = vmc_->cutScene;
  ASSERT_TRUE(scene);
  ASSERT_NE(scene->GetComponent<engine::PhysicsBody>(), nullptr);
  bool despawned = false;
  for (int frame = 0; frame < 240 && !despawned; ++frame) {
    Frames(1);
    despawned = scene && scene->GetComponent<engine::PhysicsBody>() == nullptr;
  }
  ASSERT_TRUE(despawned) << "the passenger reached the door within 4 s";
  EXPECT_TRUE(scene->GetComponent<engine::media::Animation>()->IsPlaying("car_enter_wo_door_open"));
  Run(5.1);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 1);
  EXPECT_FALSE(scene) << "the boarding scene is cleared away";
}

}  // namespace
}  // namespace taxi::ridetest
