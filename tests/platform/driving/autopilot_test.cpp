// The autopilot driving a car through its player controls on the flat test town: to road points and places off the
// roads, from any heading, backing out when stuck, and failing with a reason when it cannot get there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "driving_test_support.h"
#include "platform/driving/autopilot.h"
#include "platform/driving/player_vehicle_controller.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;
using State = engine::Autopilot::State;

class Autopilots : public DrivingTest {
 protected:
  // A taxi with the player's controls and an autopilot on grid3 (or on `network`).
  engine::Autopilot& Pilot(const engine::Vec3& at, float yawDeg,
                           std::shared_ptr<const engine::RoadNetwork> network = nullptr) {
    car = &Car("Taxi", at, yawDeg, "taxi");
    controls = &car->Object().AddComponent<engine::PlayerVehicleController>();
    auto& pilot = car->Object().AddComponent<engine::Autopilot>();
    if (network) {
      pilot.SetRoadNetwork(std::move(network));
    } else {
      EXPECT_TRUE(pilot.SetRoadNetwork("roads/grid3"));
    }
    return pilot;
  }
  // Runs until the drive ends (Arrived or Failed); the seconds taken, or -1.
  double Drive(engine::Autopilot& pilot, double seconds) {
    return RunUntil(seconds,
                    [&] { return pilot.CurrentState() == State::Arrived || pilot.CurrentState() == State::Failed; });
  }
  std::string Where() const {
    return "at " + std::to_string(car->Position().x) + ", " + std::to_string(car->Position().z);
  }

  engine::VehicleBody* car = nullptr;
  engine::PlayerVehicleController* controls = nullptr;
};

struct ArrivalCase {
  const char* name;
  engine::Vec3 start;
  float yawDeg;
  engine::Vec3 target;
  engine::Vec3 box;
  double withinSeconds;
  bool town = false;  // between the test town's buildings instead of on open ground
};
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class AutopilotArrivals : public Autopilots, public ::testing::WithParamInterface<ArrivalCase> {};

// It stops with its centre in the box, at rest, holds there on the brake, and kept to the streets on the way.
TEST_P(AutopilotArrivals, StopInsideTheBoxAndHoldTheBrake) {
  const ArrivalCase& c = GetParam();
  if (c.town) {
    Town();
  } else {
    Ground();
  }
  engine::Autopilot& pilot = Pilot(c.start, c.yawDeg);
  pilot.DriveTo(c.target, c.box);
  float worstOffRoad = 0;
  const double took = RunUntil(c.withinSeconds, [&] {
    const engine::Vec3 p = car->Position();
    // Off the roads only on the last stretch, straight at a target off them.
    if (FlatDistance(p, c.target) > 12) {
      const float dx = std::min(std::fabs(p.x), std::min(std::fabs(p.x - 30), std::fabs(p.x + 30)));
      const float dz = std::min(std::fabs(p.z), std::min(std::fabs(p.z - 30), std::fabs(p.z + 30)));
      worstOffRoad = std::max(worstOffRoad, std::min(dx, dz));
    }
    return pilot.CurrentState() == State::Arrived || pilot.CurrentState() == State::Failed;
  });
  ASSERT_GT(took, 0) << Where() << ", " << engine::Autopilot::StateName(pilot.CurrentState());
  ASSERT_EQ(pilot.CurrentState(), State::Arrived) << pilot.FailureReason();
  EXPECT_TRUE(pilot.InBox(car->Position())) << Where();
  EXPECT_LE(std::fabs(car->Position().x - c.target.x), c.box.x / 2) << Where();
  EXPECT_LE(std::fabs(car->Position().z - c.target.z), c.box.z / 2) << Where();
  EXPECT_LT(car->Velocity().Length(), 0.5f);
  EXPECT_LT(worstOffRoad, 6.0f);  // streets are 10 m wide
  EXPECT_NEAR(car->Up().y, 1.0f, 0.05f);
  // Driven as a player drives: by the controller's driving intent, whose autopilot source holds the brake now.
  EXPECT_EQ(controls->Brake(), 1.0f);
  EXPECT_EQ(controls->Throttle(), 0.0f);
  const engine::Vec3 stoppedAt = car->Position();
  Run(100);
  EXPECT_LT(FlatDistance(car->Position(), stoppedAt), 0.1f);
  EXPECT_EQ(pilot.CurrentState(), State::Arrived);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, AutopilotArrivals,
    ::testing::Values(ArrivalCase{"FarRoadPoint", {-30, 0.3f, -30}, 0, {30, 0, 30}, {8, 8, 8}, 40},
                      ArrivalCase{"OffTheRoadsNearOne", {-30, 0.3f, 0}, 90, {15, 0, 9}, {8, 8, 8}, 30},
                      ArrivalCase{"FacingTheWrongWay", {0, 0.3f, -20}, 180, {0, 0, 25}, {8, 8, 8}, 40},
                      ArrivalCase{"JustBehindIt", {0, 0.3f, 0}, 0, {0, 0, -9}, {8, 8, 8}, 20},
                      ArrivalCase{"IntoASmallBox", {-30, 0.3f, 30}, 90, {30, 0, 30}, {3, 4, 3}, 30},
                      ArrivalCase{"RoundTheCorner", {-30, 0.3f, -20}, 0, {-12, 0, 30}, {8, 8, 8}, 30},
                      ArrivalCase{"TurnRoundInAStreet", {0, 0.3f, -18}, 180, {0, 0, 25}, {8, 8, 8}, 40, true},
                      ArrivalCase{"AcrossTheTown", {-30, 0.3f, 30}, 180, {30, 0, -18}, {8, 8, 8}, 60, true}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

TEST_F(Autopilots, FailWithAReasonWhenNoRoadLeadsThere) {
  Ground();
  // Two streets that do not meet.
  std::string error;
  auto split = engine::RoadNetwork::Make({{0, 0, -40}, {0, 0, 40}, {30, 0, -40}, {30, 0, 40}},
                                         {{0, 1, false, 0}, {2, 3, false, 0}}, &error);
  ASSERT_TRUE(split) << error;
  engine::Autopilot& pilot = Pilot({0, 0.3f, -30}, 0, split);
  pilot.DriveTo({30, 0, 20});
  ASSERT_GT(Drive(pilot, 2), 0);
  EXPECT_EQ(pilot.CurrentState(), State::Failed);
  EXPECT_THAT(pilot.FailureReason(), HasSubstr("no road leads"));
  EXPECT_THAT(trace.LogLines(), ::testing::Contains(HasSubstr("Autopilot on \"Taxi\": no road leads")));
  Run(50);  // and holds still
  EXPECT_LT(car->Velocity().Length(), 0.2f);
  EXPECT_EQ(controls->Brake(), 1.0f);
}

TEST_F(Autopilots, FailWhenTheDestinationIsFarFromEveryRoadOrTheBoxIsEmpty) {
  Ground();
  engine::Autopilot& pilot = Pilot({0, 0.3f, 0}, 0);
  pilot.DriveTo({150, 0, 0});
  ASSERT_GT(Drive(pilot, 1), 0);
  EXPECT_EQ(pilot.CurrentState(), State::Failed);
  EXPECT_THAT(pilot.FailureReason(), HasSubstr("from the nearest road"));

  pilot.DriveTo({0, 0, 30}, {8, 0, 8});
  EXPECT_EQ(pilot.CurrentState(), State::Failed);
  EXPECT_THAT(pilot.FailureReason(), HasSubstr("size above 0"));

  // A new destination starts afresh.
  pilot.DriveTo({0, 0, 30});
  ASSERT_GT(Drive(pilot, 20), 0);
  EXPECT_EQ(pilot.CurrentState(), State::Arrived) << pilot.FailureReason();
}

struct StuckCase {
  const char* name;
  engine::Vec3 wall;
  engine::Vec3 target;
  bool outForwards;  // recovers by pulling forwards (stuck backing up) rather than backing out
};
void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class AutopilotsStuck : public Autopilots, public ::testing::WithParamInterface<StuckCase> {};

// Against a wall it cannot get round (no roads: straight at a target beyond it), nose first or backing up to a target
// just behind: it gets out the other way, tries again, and gives up with a reason after its tries.
TEST_P(AutopilotsStuck, GetOutTheOtherWayAndGiveUpAfterTheirTries) {
  const StuckCase& c = GetParam();
  Ground();
  Wall("Wall", c.wall, {120, 4, 1});
  std::string error;
  auto none = engine::RoadNetwork::Make({}, {}, &error);
  ASSERT_TRUE(none) << error;
  engine::Autopilot& pilot = Pilot({0, 0.3f, 0}, 0, none);
  pilot.DriveTo(c.target);
  bool recoveredBackwards = false, recoveredForwards = false;
  const double took = RunUntil(60, [&] {
    if (pilot.CurrentState() == State::Recovering) {
      recoveredBackwards = recoveredBackwards || car->SpeedKmh() < -2;
      recoveredForwards = recoveredForwards || car->SpeedKmh() > 2;
    }
    return pilot.CurrentState() == State::Failed || pilot.CurrentState() == State::Arrived;
  });
  ASSERT_GT(took, 0) << Where();
  EXPECT_EQ(recoveredForwards, c.outForwards);
  EXPECT_EQ(recoveredBackwards, !c.outForwards);
  EXPECT_EQ(pilot.CurrentState(), State::Failed);
  EXPECT_THAT(pilot.FailureReason(), HasSubstr("tries to get out got nowhere"));
  EXPECT_EQ(pilot.Recoveries(), pilot.GetSettings().maxRecoveries + 1);
}

INSTANTIATE_TEST_SUITE_P(Walls, AutopilotsStuck,
                         ::testing::Values(StuckCase{"NoseFirst", {0, 2, 6}, {0, 0, 20}, false},
                                           StuckCase{"BackingUp", {0, 2, -4.5f}, {0, 0, -8}, true}),
                         [](const ::testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

// Nose-first against a building off the road, with no room to turn out forwards: it backs off and goes.
TEST_F(Autopilots, BackOffABuildingTheyAreStuckAgainstAndArrive) {
  Town();
  engine::Autopilot& pilot = Pilot({2.6f, 0.3f, -15}, 90);
  pilot.DriveTo({0, 0, 30});
  bool reversed = false;
  const double took = RunUntil(60, [&] {
    reversed = reversed || car->SpeedKmh() < -2;
    return pilot.CurrentState() == State::Failed || pilot.CurrentState() == State::Arrived;
  });
  ASSERT_GT(took, 0) << Where();
  EXPECT_EQ(pilot.CurrentState(), State::Arrived) << pilot.FailureReason();
  EXPECT_TRUE(reversed);
}

TEST_F(Autopilots, WaitWithoutCountingItStuckWhileTheControlsAreOff) {
  Ground();
  engine::Autopilot& pilot = Pilot({-30, 0.3f, -30}, 0);
  controls->SetControlsEnabled(false);
  pilot.DriveTo({-30, 0, 30});
  Run(static_cast<int>(3 * pilot.GetSettings().stuckSeconds / kStep));
  EXPECT_EQ(pilot.CurrentState(), State::Driving);
  EXPECT_EQ(pilot.Recoveries(), 0);
  EXPECT_LT(FlatDistance(car->Position(), {-30, 0, -30}), 0.5f);
  controls->SetControlsEnabled(true);
  ASSERT_GT(Drive(pilot, 30), 0);
  EXPECT_EQ(pilot.CurrentState(), State::Arrived) << pilot.FailureReason();
}

TEST_F(Autopilots, CancelledOrDeactivatedLetGoOfTheControls) {
  Ground();
  engine::Autopilot& pilot = Pilot({-30, 0.3f, -30}, 0);
  pilot.DriveTo({-30, 0, 30});
  Run(50);
  EXPECT_GT(controls->Throttle(), 0.0f);
  pilot.Cancel();
  EXPECT_EQ(pilot.CurrentState(), State::Idle);
  Run(5);
  EXPECT_EQ(controls->Throttle(), 0.0f);
  EXPECT_EQ(controls->Brake(), 0.0f);

  pilot.DriveTo({-30, 0, 30});
  Run(20);
  pilot.SetEnabled(false);
  EXPECT_EQ(pilot.CurrentState(), State::Idle);
  EXPECT_EQ(controls->Throttle(), 0.0f);
}

// The headless runner's traces depend on it: the same drive in two runtimes ends in the same place, bit for bit.
TEST(AutopilotRuns, AreTheSameEveryTime) {
  struct Run : Autopilots {
    void TestBody() override {}
    engine::Vec3 Go() {
      Ground();
      engine::Autopilot& pilot = Pilot({-30, 0.3f, 30}, 180);
      pilot.DriveTo({30, 0, -12});
      Drive(pilot, 40);
      return car->Position() + engine::Vec3{static_cast<float>(rt.Time().frame), 0, 0};
    }
  };
  const engine::Vec3 first = Run().Go();
  const engine::Vec3 second = Run().Go();
  EXPECT_EQ(first, second);
}

// Put at a pose, a car (driving fast, or standing there already) is at rest on its wheels and stays put.
TEST_F(Autopilots, PlacedCarsRestOnTheirWheelsAtThePose) {
  Ground();
  engine::Autopilot& pilot = Pilot({0, 0.3f, -30}, 0);
  pilot.DriveTo({0, 0, 30});
  Run(150);
  ASSERT_GT(car->SpeedKmh(), 20.0f);
  ASSERT_TRUE(engine::PlaceCarAtRest(car->Object(), {30, 0, 10}, 90));
  EXPECT_EQ(pilot.CurrentState(), State::Idle);
  EXPECT_EQ(car->Velocity().Length(), 0.0f);
  const engine::Vec3 placed = car->Position();
  EXPECT_NEAR(placed.x, 30, 1e-4f);
  EXPECT_NEAR(placed.z, 10, 1e-4f);
  Run(50);
  EXPECT_LT(engine::Vec3::Distance(car->Position(), placed), 0.05f);
  EXPECT_EQ(car->WheelsOnGround(), 4);
  EXPECT_NEAR(car->Forward().x, 1, 0.01f);
  EXPECT_LT(car->Velocity().Length(), 0.1f);

  // Again where it stands: its own body is not taken for the ground.
  ASSERT_TRUE(engine::PlaceCarAtRest(car->Object(), car->Position(), 0));
  EXPECT_NEAR(car->Position().y, placed.y, 1e-3f);
  // On a raised floor below the spot.
  Wall("Deck", {-60, 1, 60}, {20, 2, 20});
  ASSERT_TRUE(engine::PlaceCarAtRest(car->Object(), {-60, 0, 60}, 0));
  Run(50);
  EXPECT_NEAR(car->Position().y, placed.y + 2, 0.05f);
  EXPECT_EQ(car->WheelsOnGround(), 4);

  engine::SceneObject& bare = Object("Crate", {5, 0, 5});
  EXPECT_FALSE(engine::PlaceCarAtRest(bare, {0, 0, 0}, 0));
}

}  // namespace
}  // namespace enginetest
