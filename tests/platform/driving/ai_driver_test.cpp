// AI drivers on the test town's roads: chasing across it, fleeing, backing out of a dead end, and without roads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "driving_test_support.h"

namespace enginetest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Names what its object runs into.
class Bumps : public engine::ComponentOf<Bumps> {
 public:
  static constexpr const char* kTypeName = "Bumps";
  std::vector<std::string> into;

 protected:
  void OnCollisionStarted(const engine::Collision& collision) override {
    into.push_back(collision.collider->Object().Name());
  }
};

class AIDrivers : public DrivingTest {
 protected:
  engine::AIDriver& Driver(engine::VehicleBody& car, engine::SceneObject* target, bool chase, bool roads = true) {
    auto& driver = car.Object().AddComponent<engine::AIDriver>();
    if (roads) {
      EXPECT_TRUE(driver.SetRoadNetwork("roads/grid3"));
    }
    driver.SetChase(chase);
    driver.SetTarget(target);
    return driver;
  }
};

struct ChaseCase {
  const char* name;
  engine::Vec3 start;
  float yawDeg;
  engine::Vec3 target;
  double withinSeconds;
  int recoveries;  // at most: a turn on the spot in a 10 m street takes a reverse
};
// Test names and failure messages show the case by its name.
void PrintTo(const ChaseCase& c, std::ostream* os) { *os << c.name; }

class AIChases : public AIDrivers, public ::testing::WithParamInterface<ChaseCase> {};

// Across the town by its streets: round the corner blocks, never through them, and stopping at the target.
TEST_P(AIChases, ReachTheirTargetAcrossTheTownByItsStreets) {
  Town();
  const ChaseCase& c = GetParam();
  engine::SceneObject& target = Object("Target", c.target);
  engine::VehicleBody& car = Car("Police", c.start, c.yawDeg);
  const Bumps& bumps = car.Object().AddComponent<Bumps>();
  engine::AIDriver& driver = Driver(car, &target, true);
  float worstInBlock = 0;
  const double took = RunUntil(c.withinSeconds, [&] {
    const engine::Vec3 p = car.Position();
    // How deep the centre went into a block (the streets are 10 m wide, so a centre past 5 - 1 m from a street's
    // middle on both axes is on the pavement or in a building).
    const float dx = 5 - std::min(std::fabs(p.x), std::min(std::fabs(p.x - 30), std::fabs(p.x + 30)));
    const float dz = 5 - std::min(std::fabs(p.z), std::min(std::fabs(p.z - 30), std::fabs(p.z + 30)));
    worstInBlock = std::max(worstInBlock, std::min(-dx, -dz));
    return driver.CurrentState() == engine::AIDriver::State::Holding;
  });
  ASSERT_GT(took, 0) << "at " << car.Position().x << ", " << car.Position().z;
  EXPECT_LE(FlatDistance(car.Position(), c.target), driver.GetSettings().arrivalDistance + 0.5f);
  EXPECT_LT(worstInBlock, 1.0f);
  EXPECT_LE(driver.Recoveries(), c.recoveries);
  if (c.recoveries == 0) {
    EXPECT_THAT(bumps.into, ::testing::Not(Contains("Building")));
  }
  EXPECT_EQ(driver.Rescues(), 0);
  EXPECT_NEAR(car.Up().y, 1.0f, 0.05f);
  Run(50);  // holds there
  EXPECT_LT(std::fabs(car.SpeedKmh()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Routes, AIChases,
                         ::testing::Values(ChaseCase{"CornerToCorner", {-30, 0.4f, -30}, 0, {30, 0, 30}, 15, 0},
                                           ChaseCase{"TurnRoundFirst", {0, 0.4f, -20}, 0, {0, 0, -38}, 12, 2},
                                           ChaseCase{"OneBlockAcross", {-30, 0.4f, 0}, 90, {30, 0, -30}, 12, 0},
                                           // Near, but round a building corner: by the street, not straight at it.
                                           ChaseCase{"RoundABuildingCorner", {2, 0.4f, -17}, 0, {13, 0, -1}, 8, 0}),
                         [](const ::testing::TestParamInfo<ChaseCase>& info) { return std::string(info.param.name); });

TEST_F(AIDrivers, FleeFromTheirTargetAndKeepAway) {
  Town();
  engine::SceneObject& threat = Object("Taxi", {0, 0, 5});
  engine::VehicleBody& car = Car("Getaway", {0, 0.4f, -10}, 180);
  engine::AIDriver& driver = Driver(car, &threat, false);
  const float start = FlatDistance(car.Position(), threat.WorldPosition());
  ASSERT_GT(RunUntil(8, [&] { return FlatDistance(car.Position(), threat.WorldPosition()) > 40; }), 0)
      << "at " << car.Position().x << ", " << car.Position().z;
  float nearest = 1e9f;
  RunUntil(5, [&] {
    nearest = std::min(nearest, FlatDistance(car.Position(), threat.WorldPosition()));
    return false;
  });
  EXPECT_GT(nearest, 2 * start);
  EXPECT_EQ(driver.Rescues(), 0);
  EXPECT_NEAR(car.Up().y, 1.0f, 0.05f);
}

TEST_F(AIDrivers, KeepFleeingAsTheThreatComesAfterThem) {
  Town();
  engine::SceneObject& threat = Object("Taxi", {0, 0, -30});
  engine::VehicleBody& car = Car("Getaway", {0, 0.4f, -18}, 0);
  engine::AIDriver& driver = Driver(car, &threat, false);
  // The threat walks at 4 m/s straight at wherever the car is, through walls and all.
  float nearest = 1e9f;
  int plansBefore = 0;
  RunUntil(12, [&] {
    const engine::Vec3 at = threat.WorldPosition();
    const engine::Vec3 towards = (engine::Vec3{car.Position().x, 0, car.Position().z} - at).Normalized();
    threat.SetLocalPosition(at + towards * static_cast<float>(4 * kStep));
    if (rt.Time().time > 2) nearest = std::min(nearest, FlatDistance(car.Position(), threat.WorldPosition()));
    if (rt.Time().time < 1) plansBefore = driver.Plans();
    return false;
  });
  EXPECT_GT(nearest, 12.0f);
  EXPECT_GT(driver.Plans(), plansBefore + 3);  // it planned again as the threat came on
}

// Nose-first against a building, off the road: it cannot turn out forwards, so it backs off and goes.
TEST_F(AIDrivers, BackOffAWallTheyAreStuckAgainstAndGetGoing) {
  Town();
  engine::SceneObject& target = Object("Target", {0, 0, 30});
  engine::VehicleBody& car = Car("Police", {2.6f, 0.4f, -15}, 90);
  engine::AIDriver& driver = Driver(car, &target, true);
  bool reversed = false;
  const double took = RunUntil(20, [&] {
    reversed = reversed || (driver.CurrentState() == engine::AIDriver::State::Recovering && car.SpeedKmh() < -2);
    return driver.CurrentState() == engine::AIDriver::State::Holding;
  });
  EXPECT_TRUE(reversed);
  EXPECT_GE(driver.Recoveries(), 1);
  ASSERT_GT(took, 0) << "at " << car.Position().x << ", " << car.Position().z;
  EXPECT_LE(FlatDistance(car.Position(), target.WorldPosition()), driver.GetSettings().arrivalDistance + 0.5f);
  EXPECT_EQ(driver.Rescues(), 0);
}

struct BoxedCase {
  const char* name;
  bool rescue;
  bool carAtTheCrossing;  // a car stands on the route's next point
  const char* logged;
};
// Test names and failure messages show the case by its name.
void PrintTo(const BoxedCase& c, std::ostream* os) { *os << c.name; }

class AIBoxedIn : public AIDrivers, public ::testing::WithParamInterface<BoxedCase> {};

// Walled in on all four sides: reversing gets nowhere, and what happens next is never silent.
TEST_P(AIBoxedIn, AreRescuedOrGiveUpWithALogLine) {
  Town();
  engine::SceneObject& target = Object("Target", {0, 0, 30});
  engine::VehicleBody& car = Car("Boxed", {0, 0.4f, -15});
  Wall("Front", {0, 1, -12.3f}, {4, 2, 0.4f});
  Wall("Back", {0, 1, -17.7f}, {4, 2, 0.4f});
  Wall("Left", {-1.5f, 1, -15}, {0.4f, 2, 6});
  Wall("Right", {1.5f, 1, -15}, {0.4f, 2, 6});
  if (GetParam().carAtTheCrossing) Car("Parked", {0, 0.4f, 0}, 90, "traffic_car");
  engine::AIDriver& driver = Driver(car, &target, true);
  engine::AIDriver::Settings settings = driver.GetSettings();
  settings.stuckSeconds = 0.5f;
  settings.reverseSeconds = 0.5f;
  settings.maxRecoveries = 2;
  settings.rescue = GetParam().rescue;
  driver.SetSettings(settings);
  ASSERT_GT(
      RunUntil(6, [&] { return driver.Rescues() > 0 || driver.CurrentState() == engine::AIDriver::State::GaveUp; }), 0);
  EXPECT_EQ(driver.Recoveries(), 3);
  EXPECT_THAT(trace.LogLines(), Contains(HasSubstr(std::string("AIDriver on \"Boxed\": stuck after 2 tries to "
                                                               "reverse out; ") +
                                                   GetParam().logged)));
  const bool outside = std::fabs(car.Position().z + 15) > 5;
  EXPECT_EQ(outside, GetParam().rescue);
  if (GetParam().rescue) {
    // Put on the road ahead, facing along its route, and driving on to the target.
    EXPECT_GT(RunUntil(10, [&] { return driver.CurrentState() == engine::AIDriver::State::Holding; }), 0);
  } else {
    EXPECT_EQ(driver.CurrentState(), engine::AIDriver::State::GaveUp);
    Run(25);
    EXPECT_EQ(driver.CurrentState(), engine::AIDriver::State::GaveUp);
    EXPECT_EQ(car.BrakeInput(), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Policies, AIBoxedIn,
                         ::testing::Values(BoxedCase{"Rescued", true, false, "put back on the road at (0, 1, 0)"},
                                           BoxedCase{"RescuedPastACarStandingThere", true, true,
                                                     "put back on the road at (0, 1, 30)"},
                                           BoxedCase{"GivesUp", false, false, "gave up"}),
                         [](const ::testing::TestParamInfo<BoxedCase>& info) { return std::string(info.param.name); });

TEST_F(AIDrivers, WithoutRoadsDriveStraightAtTheirTargetOrAwayFromIt) {
  Ground();
  engine::SceneObject& target = Object("Target", {30, 0, 40});
  engine::VehicleBody& chaser = Car("Chaser", {0, 0.4f, 0});
  engine::VehicleBody& runner = Car("Runner", {60, 0.4f, 60});
  engine::AIDriver& chase = Driver(chaser, &target, true, false);
  Driver(runner, &target, false, false);
  const double took = RunUntil(10, [&] { return chase.CurrentState() == engine::AIDriver::State::Holding; });
  ASSERT_GT(took, 0);
  EXPECT_LE(FlatDistance(chaser.Position(), target.WorldPosition()), chase.GetSettings().arrivalDistance + 0.5f);
  // It went straight there: no farther than the straight line and a turning circle.
  EXPECT_GT(FlatDistance(runner.Position(), target.WorldPosition()), 50.0f + 20.0f);
}

TEST_F(AIDrivers, BrakeForABodyInTheirWayButNotForTheirTarget) {
  Ground();
  engine::SceneObject& target = Object("Target", {0, 0, 120});
  engine::VehicleBody& car = Car("Police", {0, 0.4f, 0});
  engine::VehicleBody& parked = Car("Parked", {0, 0.4f, 40}, 0, "traffic_car");
  engine::AIDriver& driver = Driver(car, &target, true, false);
  engine::AIDriver::Settings settings = driver.GetSettings();
  settings.arrivalDistance = 4.5f;
  driver.SetSettings(settings);
  float closest = 1e9f;
  const double stopped = RunUntil(8, [&] {
    closest = std::min(closest, FlatDistance(car.Position(), parked.Position()));
    return car.SpeedKmh() > 20 ? false : rt.Time().time > 2 && std::fabs(car.SpeedKmh()) < 1;
  });
  ASSERT_GT(stopped, 0);
  EXPECT_GT(closest, 5.2f);  // bumpers (4.2 m apart when touching) kept a metre apart
  EXPECT_LT(closest, 12.0f);
  EXPECT_LT(std::fabs(parked.SpeedKmh()), 0.5f);

  // Waiting on behind it gets nowhere: in the end it backs off to try another way.
  const int recoveries = driver.Recoveries();
  EXPECT_GT(RunUntil(2 * driver.GetSettings().stuckSeconds + 1, [&] { return driver.Recoveries() > recoveries; }), 0);
  Run(static_cast<int>(driver.GetSettings().reverseSeconds / kStep) + 1);

  // Made the target, the parked car is driven up to rather than stopped short of.
  driver.SetTarget(&parked.Object());
  EXPECT_GT(RunUntil(4, [&] { return FlatDistance(car.Position(), parked.Position()) < 5.0f; }), 0)
      << FlatDistance(car.Position(), parked.Position()) << " m apart";
}

// The headless runner's traces depend on it: the same chase in two runtimes ends in the same place, bit for bit.
TEST(AIDriverRuns, AreTheSameEveryTime) {
  struct Chase : AIDrivers {
    void TestBody() override {}
    engine::Vec3 Drive() {
      Town();
      engine::SceneObject& target = Object("Target", {30, 0, 30});
      engine::VehicleBody& chaser = Car("Police", {-30, 0.4f, -30});
      engine::VehicleBody& runner = Car("Getaway", {0, 0.4f, -20});
      Driver(chaser, &runner.Object(), true);
      Driver(runner, &target, false);
      Run(300);
      return chaser.Position() + runner.Position() * 1000.0f;
    }
  };
  const engine::Vec3 first = Chase().Drive();
  const engine::Vec3 second = Chase().Drive();
  EXPECT_EQ(first, second);
}

TEST_F(AIDrivers, KeepToTheirLaneRightOfTheCentreLine) {
  Town();
  engine::SceneObject& target = Object("Target", {0, 0, 30});
  engine::VehicleBody& car = Car("Police", {0, 0.4f, -30});
  engine::AIDriver& driver = Driver(car, &target, true);
  engine::AIDriver::Settings settings = driver.GetSettings();
  settings.laneOffset = 2.5f;
  driver.SetSettings(settings);
  float worst = 0;
  int seen = 0;
  RunUntil(8, [&] {
    const engine::Vec3 p = car.Position();
    if (p.z > -10 && p.z < 10) {
      worst = std::max(worst, std::fabs(p.x - 2.5f));
      ++seen;
    }
    return p.z > 10;
  });
  EXPECT_GT(seen, 10);
  EXPECT_LT(worst, 0.6f);
}

TEST_F(AIDrivers, KeepTheSettingsInForceForValuesOutOfRange) {
  auto& driver = Object("Police", {}).AddComponent<engine::AIDriver>();
  const engine::AIDriver::Settings defaults = driver.GetSettings();
  engine::AIDriver::Settings given = defaults;
  given.cruiseKmh = NAN;
  given.brakingMps2 = 0;
  given.stuckSeconds = -1;
  given.maxRecoveries = -2;
  given.lookAheadMin = INFINITY;
  given.arrivalDistance = 3;  // in range: taken
  given.laneOffset = -1.5f;   // left-hand traffic: taken
  driver.SetSettings(given);
  const engine::AIDriver::Settings& now = driver.GetSettings();
  EXPECT_EQ(now.cruiseKmh, defaults.cruiseKmh);
  EXPECT_EQ(now.brakingMps2, defaults.brakingMps2);
  EXPECT_EQ(now.stuckSeconds, defaults.stuckSeconds);
  EXPECT_EQ(now.maxRecoveries, defaults.maxRecoveries);
  EXPECT_EQ(now.lookAheadMin, defaults.lookAheadMin);
  EXPECT_EQ(now.arrivalDistance, 3.0f);
  EXPECT_EQ(now.laneOffset, -1.5f);
}

TEST_F(AIDrivers, SayOnceThatTheyHaveNoCarToDrive) {
  engine::SceneObject& target = Object("Target", {0, 0, 30});
  auto& driver = Object("Sign", {}).AddComponent<engine::AIDriver>();
  driver.SetTarget(&target);
  Run(10);
  const auto lines = trace.LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "AIDriver on \"Sign\": no VehicleBody to drive"), 1);
  EXPECT_EQ(driver.CurrentState(), engine::AIDriver::State::Idle);
}

}  // namespace
}  // namespace enginetest
