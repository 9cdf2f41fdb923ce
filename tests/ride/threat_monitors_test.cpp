/*
 * Drives the two zone monitors, danger and out of sight, by moving a box-shaped car into and out
 * of a trigger sphere and reading the events they raise. Start builds the hubs, the taxi, the zone
 * and both cars, then clears the trace, so it has to run before Near, Away or Raised mean
 * anything. Near and Away place a car relative to the zone's radius and step one frame, and Run
 * lets time pass for the timed outcomes. A test often clears the trace between steps so that it
 * compares just the events of the latest one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/physics/sphere_collider.h"
#include "ride/car_danger_manager.h"
#include "ride/car_out_of_sight_manager.h"
#include "ride_test_support.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/vehicle_delegates.h"

namespace taxi::ridetest {
namespace {

// A taxi (a kinematic body at the origin) carrying one monitor on a trigger sphere, the hubs, someone answering the
// passenger kind, and the second car as a box tagged "OtherCar_Col" that the test moves in and out of the zone.
class Monitor : public RuntimeTest {
 protected:
  template <class M>
  M& Start(std::optional<std::string> kind, float radius, int mode = 0) {
    rt_.Settings().SetInt("CurrentMode", mode);
    engine::SceneObject& hubs = rt_.CreateObject("Delegates");
    hubs.AddComponent<GameDelegates>();
    hubs.AddComponent<LevelDelegates>();
    auto& vehicle = hubs.AddComponent<VehicleDelegates>();
    // Without a kind no handler is added, so the monitor's question goes unanswered and its temp
    // stays an empty string.
    if (kind) vehicle.customerType.Add(vehicle, [k = *kind] { return k; });

    engine::SceneObject& taxi = rt_.CreateObject("Taxi");
    taxi.AddComponent<engine::PhysicsBody>(1300.0f, true);
    engine::SceneObject& zone = rt_.CreateObject("Zone", &taxi);
    zone.AddComponent<engine::SphereCollider>(radius, engine::Vec3{}, true);
    M& monitor = zone.AddComponent<M>();
    // Near and Away scale their positions by this radius, so it must be set before the first Away
    // below.
    radius_ = radius;

    other_ = &rt_.CreateObject("OtherCar");
    other_->SetTag("OtherCar_Col");
    other_->AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 1.2f, 4.4f});
    Away(*other_);
    stray_ = &rt_.CreateObject("TrafficCar");
    stray_->AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 1.2f, 4.4f});
    Away(*stray_);
    // Two frames let the monitor start and ask for the kind; clearing the trace afterwards keeps
    // set-up events out of the tests.
    Frames(2);
    trace_.Clear();
    return monitor;
  }
  // Half the radius puts the whole box inside: with radius 12 the centre is at x = 6.
  void Near(engine::SceneObject& car) {
    car.SetWorldPosition({radius_ * 0.5f, 0, 0});
    Frames(1);
  }
  // Three radii out leaves no overlap: with radius 12 the centre is at x = 36.
  void Away(engine::SceneObject& car) {
    car.SetWorldPosition({radius_ * 3, 0, 0});
    Frames(1);
  }
  // The events the monitor raised, in order, bars with their flag.
  std::vector<std::string> Raised() const {
    std::vector<std::string> out;
    for (const auto& r : trace_.records) {
      // The monitor's own question about the kind is also traced as a hub event, so it is dropped
      // here.
      if (r["kind"] != "hub" || r["event"] == "customerType") continue;
      std::string e = r["event"];
      if (!r["args"].empty()) {
        e += ":";
        e += r["args"][0].is_boolean() ? std::string(r["args"][0] ? "on" : "off") : r["args"][0].get<std::string>();
      }
      out.push_back(e);
    }
    return out;
  }

  float radius_ = 1;
  engine::SceneObject* other_ = nullptr;
  engine::SceneObject* stray_ = nullptr;
};

using Strings = std::vector<std::string>;

struct DangerTextCase {
  const char* name;
  std::optional<std::string> kind;
  Strings onEntry, onExit;
};

class DangerZoneTexts : public Monitor, public ::testing::WithParamInterface<DangerTextCase> {};

// The kind is read at start into temp and picks the text; the bar is raised for all the rows. One
// visit, in and out, leaves count at 1.
TEST_P(DangerZoneTexts, EntryAndExitRaiseTheKindsTextAndTheDangerBar) {
  const DangerTextCase& c = GetParam();
  auto& monitor = Start<CarDangerManager>(c.kind, 12);
  EXPECT_EQ(monitor.temp, c.kind.value_or(""));
  Near(*other_);
  EXPECT_EQ(Raised(), c.onEntry);
  trace_.Clear();
  Away(*other_);
  EXPECT_EQ(Raised(), c.onExit);
  EXPECT_EQ(monitor.count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DangerZoneTexts,
    ::testing::Values(
        DangerTextCase{
            "Spy", "spy", {"showInDangerText", "InitDangerBar:on"}, {"hideInDangerText", "InitDangerBar:off"}},
        DangerTextCase{
            "Cop", "cop", {"showCrashTheCarText", "InitDangerBar:on"}, {"hideCrashTheCarText", "InitDangerBar:off"}},
        DangerTextCase{
            "Criminal", "criminal", {"showEscapeText", "InitDangerBar:on"}, {"hideEscapeText", "InitDangerBar:off"}},
        DangerTextCase{"Customer", "customer", {"InitDangerBar:on"}, {"InitDangerBar:off"}},
        DangerTextCase{"NoAnswer", std::nullopt, {"InitDangerBar:on"}, {"InitDangerBar:off"}}),
    [](const ::testing::TestParamInfo<DangerTextCase>& info) { return std::string(info.param.name); });

// The stay is checked on both sides of the limit: nothing after 4.9 s, the escape by 5.05 s.
TEST_F(Monitor, AFiveSecondStayInTheDangerZoneIsAnEscape) {
  Start<CarDangerManager>("cop", 12);
  Near(*other_);
  trace_.Clear();
  Run(4.9);
  EXPECT_TRUE(trace_.Reasons().empty());
  Run(0.15);
  EXPECT_EQ(Raised(), (Strings{"hideInDangerText", "TimerOver:criminal"})) << "the spy's text goes, whatever the kind";
}

// Entry to the last check spans 7.5 s, so a timer that survived the exit would have fired.
TEST_F(Monitor, LeavingTheDangerZoneBeforeFiveSecondsCancelsTheEscape) {
  Start<CarDangerManager>("spy", 12);
  Near(*other_);
  Run(4.5);
  Away(*other_);
  Run(3);
  EXPECT_TRUE(trace_.Reasons().empty());
}

// Stays of 0.2 s never reach the time limit, so the reason on exit 4 can come from the exit count
// alone.
TEST_F(Monitor, TheFourthExitFromTheDangerZoneIsAnEscapeHoweverShortTheStays) {
  auto& monitor = Start<CarDangerManager>(std::nullopt, 12);
  for (int exit = 1; exit <= 4; ++exit) {
    Near(*other_);
    Run(0.2);
    trace_.Clear();
    Away(*other_);
    EXPECT_EQ(trace_.Reasons(), exit == 4 ? Strings{"criminal"} : Strings{}) << "exit " << exit;
  }
  EXPECT_EQ(monitor.count, 4);
}

// The stray has the same box but no tag, and its 6 s stay would be long enough for an escape.
TEST_F(Monitor, TheDangerZoneIgnoresOtherColliders) {
  Start<CarDangerManager>("spy", 12);
  Near(*stray_);
  Run(6);
  Away(*stray_);
  EXPECT_TRUE(Raised().empty()) << "only the second car counts";
}

// Mode 1 turns the monitor off entirely: the kind is not asked for although "spy" is on offer, and
// the exit is not counted.
TEST_F(Monitor, TheDangerZoneSleepsInParkingMode) {
  auto& monitor = Start<CarDangerManager>("spy", 12, 1);
  EXPECT_FALSE(monitor.CheckMode);
  EXPECT_EQ(monitor.temp, "") << "not asked outside ride levels";
  Near(*other_);
  Run(6);
  Away(*other_);
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(monitor.count, 0);
}

TEST_F(Monitor, TheSightZoneSleepsInFreeMode) {
  auto& monitor = Start<CarOutOfSightManager>("spy", 60, 2);
  EXPECT_FALSE(monitor.CheckMode);
  Near(*other_);
  Away(*other_);
  Run(4);
  EXPECT_TRUE(Raised().empty());
}

// A filled temp shows that the kind was asked for at start, which a sleeping monitor does not do.
TEST_F(Monitor, TheOffroadModeIsWatchedLikeTheRideMode) {
  auto& monitor = Start<CarOutOfSightManager>("cop", 60, 3);
  EXPECT_TRUE(monitor.CheckMode);
  EXPECT_EQ(monitor.temp, "cop");
}

struct SightCase {
  const char* name;
  std::optional<std::string> kind;
  Strings onExit, afterThreeSeconds;
};

class SightZone : public Monitor, public ::testing::WithParamInterface<SightCase> {};

// The car has to enter first, since the wait starts on its exit. The loss falls between 2.9 s and
// 3.05 s after that.
TEST_P(SightZone, ThreeSecondsOutOfSightLosesTheCar) {
  const SightCase& c = GetParam();
  Start<CarOutOfSightManager>(c.kind, 60);
  Near(*other_);
  trace_.Clear();
  Away(*other_);
  EXPECT_EQ(Raised(), c.onExit);
  trace_.Clear();
  Run(2.9);
  EXPECT_TRUE(Raised().empty());
  Run(0.15);
  EXPECT_EQ(Raised(), c.afterThreeSeconds);
}

// The text belongs to spy and cop; a customer or an unanswered kind loses the car without one, and
// a criminal raises nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SightZone,
    ::testing::Values(SightCase{"Spy", "spy", {"showOutOfSightText"}, {"hideOutOfSightText", "TimerOver:lost"}},
                      SightCase{"Cop", "cop", {"showOutOfSightText"}, {"hideOutOfSightText", "TimerOver:lost"}},
                      SightCase{"CriminalIsNeverLost", "criminal", {}, {}},
                      SightCase{"Customer", "customer", {}, {"TimerOver:lost"}},
                      SightCase{"NoAnswer", std::nullopt, {}, {"TimerOver:lost"}}),
    [](const ::testing::TestParamInfo<SightCase>& info) { return std::string(info.param.name); });

TEST_F(Monitor, AnyColliderEnteringTheSightZoneCancelsAPendingLoss) {
  Start<CarOutOfSightManager>("spy", 60);
  Near(*other_);
  Away(*other_);
  Run(2);
  Near(*stray_);  // a traffic car: no tag needed
  Run(3);
  EXPECT_TRUE(trace_.Reasons().empty());

  // Back out of sight again: a new wait starts.
  Near(*other_);
  // The traffic car is still inside, so the wait starts on the second car's exit and does not need
  // an empty zone.
  Away(*other_);
  Run(3.1);
  EXPECT_EQ(trace_.Reasons(), Strings{"lost"});
}

}  // namespace
}  // namespace taxi::ridetest
