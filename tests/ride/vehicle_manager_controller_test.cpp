/*
 * Runs the vehicle manager in a built ride scene and checks what it spawns, announces, counts and
 * stages. Build sets up the scene from a level, an optional stored taxi and a mode; StartLevel
 * then brings the taxi on, and Board is needed before the second car exists. From there the tests
 * act mostly through the VehicleDelegates hub, as the rest of the game would, and read the results
 * from the manager's fields, the scene objects and the event trace. The boarding tests depend on a
 * shared five-second timeline, so their Run calls add up to points on it.
 */
#include "ride/vehicle_manager_controller.h"

#include <gtest/gtest.h>

#include "platform/media/animation.h"
#include "platform/media/navigation_agent.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/vehicle_body.h"
#include "ride/customer_handler.h"
#include "ride/taxi_door.h"
#include "ride/towards_car.h"
#include "ride_scene_fixture.h"
#include "state/scene_refs.h"

namespace taxi::ridetest {
namespace {

using VehicleManager = RideScene;

// Signed length of v along axis, in v's own units as long as axis has length 1; negative means v
// points the other way.
float Vec3Along(const engine::Vec3& axis, const engine::Vec3& v) { return engine::Vec3::Dot(axis, v); }

// An empty storedTaxi leaves the setting unwritten, which is a different case from storing 0.
struct SpawnCase {
  const char* name;
  std::optional<int> storedTaxi;
  const char* spawned;  // nullptr: nothing
};

class VehicleSpawn : public RideScene, public ::testing::WithParamInterface<SpawnCase> {};

// A stored index n picks the template named "Taxi_" followed by n + 1. When no template has that
// name, nothing is spawned or announced and a single log line says so.
TEST_P(VehicleSpawn, SpawnsTheTemplateNamedAfterTheStoredTaxi) {
  const SpawnCase& c = GetParam();
  Build(1, c.storedTaxi);
  StartLevel();
  // Checked ahead of the branch because it holds even when no taxi could be spawned.
  EXPECT_EQ(rt_.Settings().GetInt("AppOpen", 0), 1);
  if (!c.spawned) {
    EXPECT_EQ(Taxi(), nullptr);
    EXPECT_EQ(trace_.Count("VehicleHasSet"), 0);
    EXPECT_FALSE(vmc_->isVehicleSet);
    EXPECT_EQ(trace_.Logged("no vehicle template named"), 1);
    return;
  }
  ASSERT_NE(Taxi(), nullptr);
  EXPECT_EQ(Taxi()->Name(), c.spawned);
  EXPECT_TRUE(Taxi()->ActiveInHierarchy());
  EXPECT_NE(Taxi(), vmc_->vehicles[0].Get()) << "a copy, the templates stay";
  // Templates must stay hidden, or a second taxi would stand in the scene beside the copy.
  for (const engine::ObjectRef& entry : vmc_->vehicles) EXPECT_FALSE(Shown(entry)) << entry->Name();
  ASSERT_EQ(trace_.Count("VehicleHasSet"), 1);
  EXPECT_EQ(trace_.Raises("VehicleHasSet")[0][0], c.spawned);
  // The camera, the mini map and the HUD must all follow the spawned copy; one still tied to a
  // template would track a hidden car.
  EXPECT_EQ(chase_->PlayerCar(), Taxi());
  EXPECT_EQ(miniMap_->Target(), Taxi());
  EXPECT_EQ(hud_->vmc(), vmc_);
  EXPECT_EQ(hud_->vmc()->CurrentTaxi(), Taxi());
  EXPECT_TRUE(vmc_->isVehicleSet);
  // The arrow has to be the copy's own child, since the templates are hidden along with theirs.
  EXPECT_EQ(vmc_->arrow.Get(), Taxi()->FindChild("DD"));
}

// Stored 3 gives Taxi_4 and stored 7 gives Taxi_8, while 8 runs past the last template. With
// nothing stored the result is Taxi_2, not Taxi_1.
INSTANTIATE_TEST_SUITE_P(Taxis, VehicleSpawn,
                         ::testing::Values(SpawnCase{"NothingStored", std::nullopt, "Taxi_2"},
                                           SpawnCase{"First", 0, "Taxi_1"}, SpawnCase{"Fourth", 3, "Taxi_4"},
                                           SpawnCase{"Last", 7, "Taxi_8"}, SpawnCase{"NoTemplate", 8, nullptr},
                                           SpawnCase{"Negative", -2, nullptr}),
                         [](const ::testing::TestParamInfo<SpawnCase>& info) { return std::string(info.param.name); });

// Both lookups work after Build alone, before StartLevel has spawned a taxi.
TEST_F(VehicleManager, RegistersItselfForTheOtherAreas) {
  Build(1);
  EXPECT_EQ(SceneRefs::Of(rt_).Get<VehicleManagerController>(), vmc_);
  EXPECT_EQ(VehicleManagerController::instance(), vmc_);
  EXPECT_EQ(hud_->vmc(), vmc_);
}

// Stored taxi 3 would mean Taxi_4 in a ride level; free mode ignores it and takes the first entry.
// The camera, chase view and mini map are still connected, though VehicleHasSet is not raised.
TEST_F(VehicleManager, FreeModeSpawnsTheFirstEntryAtTheFreeModeStartWithoutAnnouncingIt) {
  Build(1, 3, 2);
  // Switched off first so that finding it on later proves that Free_modeVehicle enabled it.
  hud_->DriveCamera->GetComponent<engine::graphics::Camera>()->SetEnabled(false);
  hud_->vmc()->Free_modeVehicle();
  ASSERT_NE(Taxi(), nullptr);
  EXPECT_EQ(Taxi()->Name(), "Taxi_1") << "\"CurrentCar\" is never written";
  EXPECT_LT(engine::Vec3::Distance(Taxi()->WorldPosition(), freeStart_->WorldPosition()), 0.01f);
  EXPECT_EQ(trace_.Count("VehicleHasSet"), 0);
  EXPECT_FALSE(vmc_->isVehicleSet);
  EXPECT_TRUE(hud_->DriveCamera->GetComponent<engine::graphics::Camera>()->Enabled());
  EXPECT_EQ(chase_->PlayerCar(), Taxi());
  EXPECT_EQ(miniMap_->Target(), Taxi());
}

// With all three flags set, they are cleared one at a time from the top, so each answer shows
// which flag ranks next.
TEST_F(VehicleManager, TheKindForTheMonitorsTestsCopThenCriminalThenSpy) {
  Build(4);
  StartLevel();
  LevelModel& model = *Level(4).GetComponent<LevelModel>();
  auto ask = [] { return VehicleDelegates::Instance()->customerType().value_or("<none>"); };
  EXPECT_EQ(ask(), "cop");
  model.isCriminal = model.isSpy = true;
  EXPECT_EQ(ask(), "cop");
  model.isCop = false;
  EXPECT_EQ(ask(), "criminal");
  model.isCriminal = false;
  EXPECT_EQ(ask(), "spy");
  model.isSpy = false;
  EXPECT_EQ(ask(), "customer") << "no flag at all";
}

struct HitCase {
  const char* name;
  int level;
  std::vector<std::string> reasons;  // TimerOver reasons after hits 1..6
};

class HitCounter : public RideScene, public ::testing::WithParamInterface<HitCase> {};

// The damage bar is raised once per hit, also after the level has ended, and the counter keeps
// rising to 6 instead of stopping at the limit.
TEST_P(HitCounter, TheFifthHitEndsTheLevelAndEveryFurtherOneRepeatsIt) {
  const HitCase& c = GetParam();
  Build(c.level);
  StartLevel();
  std::vector<std::string> reasons;
  for (int hit = 1; hit <= 6; ++hit) {
    // Cleared per hit, so the repeated reason on hit 6 is a fresh event and not the one left from
    // hit 5.
    trace_.Clear();
    VehicleDelegates::Instance()->CarHit();
    EXPECT_EQ(trace_.Count("InitDamageBar"), 1) << "hit " << hit;
    const auto raised = trace_.Reasons();
    reasons.push_back(raised.empty() ? "-" : raised[0]);
  }
  EXPECT_EQ(reasons, c.reasons);
  EXPECT_EQ(vmc_->carHitCount, 6);
}

// The cop level ends with "caught"; the other levels listed end with "busted". A dash marks a hit
// that raised no reason.
INSTANTIATE_TEST_SUITE_P(Levels, HitCounter,
                         ::testing::Values(HitCase{"Cop", 4, {"-", "-", "-", "-", "caught", "caught"}},
                                           HitCase{"Criminal", 3, {"-", "-", "-", "-", "busted", "busted"}},
                                           HitCase{"Spy", 2, {"-", "-", "-", "-", "busted", "busted"}},
                                           HitCase{"Ordinary", 1, {"-", "-", "-", "-", "busted", "busted"}}),
                         [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

// The setting's key carries the stored index, here 2, and its value replaces the usual limit of
// five: hit 1 passes, hit 2 ends the level.
TEST_F(VehicleManager, AStoredStrengthMovesTheBustedLimit) {
  Build(3, 2);
  rt_.Settings().SetInt("Taxi2Strength", 2);
  StartLevel();
  VehicleDelegates::Instance()->CarHit();
  EXPECT_TRUE(trace_.Reasons().empty());
  VehicleDelegates::Instance()->CarHit();
  EXPECT_EQ(trace_.Reasons(), std::vector<std::string>{"busted"});
}

TEST_F(VehicleManager, TheSecondCarRammingTheTaxiCountsAsAHit) {
  Build(4);
  StartLevel();
  Board(4);
  engine::SceneObject& other = *vmc_->otherVehicleGO.Get();
  trace_.Clear();
  // Beside the taxi, inside its hit volume but clear of its body.
  const engine::Vec3 taxiAt = Taxi()->WorldPosition();
  ride::PlaceAt(other, taxiAt + Taxi()->Right() * 2.0f, Taxi()->WorldRotation());
  // Three frames give the physics time to report the contact, and a count of one shows that
  // staying in touch does not count again.
  Frames(3);
  EXPECT_EQ(trace_.Count("CarHit"), 1);
  EXPECT_EQ(vmc_->carHitCount, 1);
}

struct ChaseCarCase {
  const char* name;
  int level;
  const char* car;       // the second car the level brings on
  const char* handling;  // the record it drives on
};

class ChaseCar : public RideScene, public ::testing::WithParamInterface<ChaseCarCase> {};

// The second car is brought on at boarding, so Board must come before otherVehicleGO is read.
TEST_P(ChaseCar, DrivesOnTheHandlingRecordOfItsRole) {
  const ChaseCarCase& c = GetParam();
  Build(c.level);
  StartLevel();
  Board(c.level);
  engine::SceneObject* other = vmc_->otherVehicleGO.Get();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Name(), c.car);
  const auto* body = other->GetComponent<engine::VehicleBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->HandlingName(), c.handling);
  EXPECT_EQ(trace_.Logged("handling record"), 0) << "the record loads without a problem";
}

// Levels 4 and 2 use the same OtherCar but different handling records, so the record follows the
// role and not the object.
INSTANTIATE_TEST_SUITE_P(Roles, ChaseCar,
                         ::testing::Values(ChaseCarCase{"CriminalsCarChasedByTheCop", 4, "OtherCar", "criminal_car"},
                                           ChaseCarCase{"SpysCarFollowed", 2, "OtherCar", "spy_car"},
                                           ChaseCarCase{"PoliceChasingTheCriminal", 3, "PoliceCar", "police_car"}),
                         [](const ::testing::TestParamInfo<ChaseCarCase>& info) {
                           return std::string(info.param.name);
                         });

struct SceneCase {
  const char* type;
  const char* figure;
};

class BoardingScene : public RideScene, public ::testing::WithParamInterface<SceneCase> {};

// The true argument asks for the boarding scene, which hangs the figure under the entry point; a
// type without a template of its own falls back to the boy.
TEST_P(BoardingScene, ThePassengerKindPicksTheTemplate) {
  Build(1);
  StartLevel();
  VehicleDelegates::Instance()->PlayCutScene(GetParam().type, true);
  engine::SceneObject* scene = vmc_->cutScene.Get();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->Name(), GetParam().figure);
  EXPECT_EQ(scene->Parent(), Taxi()->FindChild("CharacterPoint_Enter"));
  EXPECT_TRUE(scene->ActiveInHierarchy());
  EXPECT_TRUE(scene->GetComponent<engine::media::Animation>()->IsPlaying("Walk"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoardingScene,
                         ::testing::Values(SceneCase{"boy", "boy"}, SceneCase{"girl", "girl"},
                                           SceneCase{"lady", "lady"}, SceneCase{"criminal", "criminal"},
                                           SceneCase{"cop", "cop"}, SceneCase{"spy", "spy"}, SceneCase{"alien", "boy"},
                                           SceneCase{"", "boy"}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                           // GoogleTest does not accept an empty parameter name, so the empty type
                           // needs a word of its own.
                           return std::string(info.param.type).empty() ? std::string("Empty")
                                                                       : std::string(info.param.type);
                         });

TEST_F(VehicleManager, BoardingHoldsTheTaxiThenClearsTheSceneAway) {
  Build(1);
  StartLevel();
  auto& seats = *Taxi()->GetComponent<CustomerHandler>();
  // A seat is filled beforehand so that the check for hidden seats at the end has something to
  // prove.
  seats.CustomerOn();
  ASSERT_TRUE(Shown(seats.Customers[static_cast<std::size_t>(seats.i)]));
  VehicleDelegates::Instance()->PlayCutScene("spy", true);
  // Kept as a reference because the object is gone by the end, and the reference then tests false.
  engine::ObjectRef scene = vmc_->cutScene;
  EXPECT_TRUE(TaxiBody().IsKinematic());
  // The figure walks to the door by itself.
  Run(1);
  auto* walker = scene->GetComponent<engine::media::NavigationAgent>();
  EXPECT_TRUE(walker->HasPath());
  EXPECT_LT(engine::Vec3::Distance(walker->Destination(), Taxi()->FindChild("CutsceneCube")->WorldPosition()), 0.01f);
  // Brings the time to 5.1 s, just past the five seconds at which the taxi is let go.
  Run(4.1);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 1);
  EXPECT_FALSE(TaxiBody().IsKinematic());
  EXPECT_FALSE(scene) << "the scene copy is destroyed";
  for (const engine::ObjectRef& seat : seats.Customers) EXPECT_FALSE(Shown(seat));
  EXPECT_TRUE(vmc_->isCustomerInTaxi);
}

// Sampled at 1, 3.5, 4.4 and 5.1 s: open, open, shut, then shut with the taxi released. The door
// must close between the second and third samples, or the taxi would drive off with it open.
TEST_F(VehicleManager, TheBoardingPassengerOpensTheDoorWhichShutsBeforeTheTaxiDrivesOn) {
  Build(1);
  StartLevel();
  auto* door = Taxi()->FindChild("Door")->GetComponent<TaxiDoor>();
  ASSERT_NE(door, nullptr);
  engine::SceneObject* panel = door->Object().FindChild("Panel");
  ASSERT_NE(panel, nullptr);
  // Taken before the scene starts, as the reference for both the outward swing and the return.
  const engine::Vec3 shutAt = panel->WorldPosition();
  EXPECT_TRUE(door->IsShut());
  VehicleDelegates::Instance()->PlayCutScene("girl", true);
  Run(1);
  EXPECT_FLOAT_EQ(door->Angle(), TaxiDoor::kOpenDegrees) << "wide open while the passenger walks up";
  // Open, the panel swings out on the kerb side, away from the body.
  EXPECT_GT(Vec3Along(Taxi()->Right(), panel->WorldPosition() - shutAt), 0.3f);
  Run(2.5);
  EXPECT_FLOAT_EQ(door->Angle(), TaxiDoor::kOpenDegrees) << "still open as the passenger gets in";
  Run(0.9);
  EXPECT_TRUE(door->IsShut()) << "shut again before the taxi is let go at 5 s";
  EXPECT_LT(engine::Vec3::Distance(panel->WorldPosition(), shutAt), 1e-3f);
  Run(0.7);
  EXPECT_FALSE(TaxiBody().IsKinematic());
  EXPECT_TRUE(door->IsShut());
}

// The false argument asks for the leaving scene. The figure only stands there, so its agent,
// TowardsCar and collider are switched off, and the taxi itself is hidden and held.
TEST_F(VehicleManager, TheLeavingSceneStandsAtTheExitWithoutWalkingOrBody) {
  Build(1);
  StartLevel();
  VehicleDelegates::Instance()->PlayCutScene("lady", false);
  engine::ObjectRef scene = vmc_->cutScene;
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->Parent(), Taxi()->FindChild("CharacterPoint_Exit"));
  EXPECT_FALSE(scene->GetComponent<engine::media::NavigationAgent>()->Enabled());
  EXPECT_FALSE(scene->GetComponent<TowardsCar>()->Enabled());
  EXPECT_FALSE(scene->GetComponent<engine::CapsuleCollider>()->Enabled());
  // The switched-off components show at once, but the body's removal is checked only after a frame
  // has run.
  Frames(1);
  EXPECT_EQ(scene->GetComponent<engine::PhysicsBody>(), nullptr);
  EXPECT_FALSE(Shown(*Taxi()));
  EXPECT_TRUE(TaxiBody().IsKinematic());
  EXPECT_TRUE(hud_->islevelcomplete);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 0);
}

// With no taxi there is nowhere to put a figure, so cutScene stays empty. CustomerInTaxi must
// still come after five seconds, because the level waits on that event and not on the scene.
TEST_F(VehicleManager, ADestroyedTaxiLeavesTheBoardingTimingIntact) {
  Build(1);
  StartLevel();
  rt_.Destroy(*Taxi());
  Frames(1);
  VehicleDelegates::Instance()->PlayCutScene("boy", true);
  EXPECT_EQ(vmc_->cutScene.Get(), nullptr);
  Run(5.1);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 1) << "the level flow goes on";
}

// The arrow's visibility is the inverse of the flag passed in: hidden on true, back on false.
TEST_F(VehicleManager, TheArrowHidesWhileTheDestinationDotIsOnScreen) {
  Build(1);
  StartLevel();
  VehicleDelegates::Instance()->DestionationVisible(true);
  EXPECT_FALSE(Shown(vmc_->arrow));
  VehicleDelegates::Instance()->DestionationVisible(false);
  EXPECT_TRUE(Shown(vmc_->arrow));
}

}  // namespace
}  // namespace taxi::ridetest
