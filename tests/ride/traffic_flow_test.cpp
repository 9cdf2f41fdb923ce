// The traffic's rules on a small town: lights, give-way lines, the car ahead, the taxi in the way, hits, the pool
// round the player and cars that can go nowhere.
#include "ride/traffic_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace taxitest {
namespace {

using engine::RoadNetwork;
using engine::Vec3;
using taxi::TrafficFlow;

constexpr float kStep = 0.02f;

// A plus-shaped crossing: node 0 in the middle, arms 200 m long to the east (1), north (2), west (3) and south (4).
std::shared_ptr<const RoadNetwork> Crossing() {
  std::string error;
  auto roads = RoadNetwork::Make({{0, 0, 0}, {200, 0, 0}, {0, 0, 200}, {-200, 0, 0}, {0, 0, -200}},
                                 {{0, 1, false, 0}, {0, 2, false, 0}, {0, 3, false, 0}, {0, 4, false, 0}}, &error);
  EXPECT_TRUE(roads) << error;
  return roads;
}

class Traffic : public testing::Test {
 protected:
  void Make(TrafficFlow::Control control, int cars = 4) {
    TrafficFlow::Settings settings;
    settings.cars = cars;
    std::string error;
    flow_ = TrafficFlow::Make(Crossing(), {{0, control, 'x', 12}}, settings, &error);
    ASSERT_TRUE(flow_) << error;
  }
  // The lane driven from node `from` to node `to`.
  std::size_t Lane(std::size_t from, std::size_t to) const {
    for (std::size_t i = 0; i < flow_->Segments().size(); ++i) {
      const auto& s = flow_->Segments()[i];
      if (!s.connector && s.fromNode == from && s.toNode == to) return i;
    }
    ADD_FAILURE() << "no lane " << from << " to " << to;
    return 0;
  }
  // Steps without a player (no pool is kept), with `obstacles` standing where they are.
  void Run(float seconds, const std::vector<Vec3>& obstacles = {}) {
    for (float t = 0; t < seconds; t += kStep) {
      auto report = flow_->Step(kStep, nullptr, {}, obstacles);
      for (const auto& c : report.crossings) crossings_.push_back(c);
    }
  }
  // Steps until the light of `lane` shows `light`.
  void RunUntil(std::size_t lane, TrafficFlow::Light light) {
    for (int i = 0; i < 10000 && flow_->LightOf(lane) != light; ++i) flow_->Step(kStep, nullptr, {});
    ASSERT_EQ(flow_->LightOf(lane), light);
  }
  const TrafficFlow::Car& CarAt(std::size_t i) const { return flow_->Cars()[i]; }
  float ToLine(std::size_t i) const {
    const auto& c = CarAt(i);
    return flow_->Segments()[c.segment].length - c.s;
  }

  std::unique_ptr<TrafficFlow> flow_;
  std::vector<TrafficFlow::StepReport::Crossing> crossings_;
};

TEST_F(Traffic, BuildsARightHandLaneEachWayAndCurvesAcrossTheJunction) {
  Make(TrafficFlow::Control::Signals);
  const auto& east = flow_->Segments()[Lane(0, 1)];
  // Driving east (+x), the right-hand side is -z; the lane stops at the junction's line, 12 m out.
  EXPECT_NEAR(east.points.front().z, -3, 1e-4);
  EXPECT_NEAR(east.points.front().x, 12, 1e-4);
  const auto& in = flow_->Segments()[Lane(3, 0)];
  EXPECT_EQ(in.exits.size(), 3u) << "straight on, left and right; no turning back";
  for (std::size_t c : in.exits) {
    const auto& connector = flow_->Segments()[c];
    EXPECT_TRUE(connector.connector);
    EXPECT_EQ(Vec3::Distance(connector.points.front(), in.points.back()), 0.0f);
    EXPECT_EQ(Vec3::Distance(connector.points.back(), flow_->Segments()[connector.toLane].points.front()), 0.0f);
  }
}

TEST_F(Traffic, ACarStopsBeforeARedLineAndGoesOnGreen) {
  Make(TrafficFlow::Control::Signals);
  const std::size_t lane = Lane(3, 0);  // westbound arm driven east: light group 0
  RunUntil(lane, TrafficFlow::Light::Red);
  ASSERT_TRUE(flow_->Place(0, lane, 100, 12));
  Run(12);
  EXPECT_EQ(CarAt(0).segment, lane) << "still before the line";
  EXPECT_LT(CarAt(0).speed, 0.05f);
  EXPECT_TRUE(CarAt(0).atLight);
  EXPECT_LT(ToLine(0), 1.0f) << "waiting at the line, not far back";
  EXPECT_GE(ToLine(0), 0.0f);
  RunUntil(lane, TrafficFlow::Light::Green);
  Run(10);
  ASSERT_FALSE(crossings_.empty());
  for (const auto& c : crossings_) EXPECT_NE(c.light, TrafficFlow::Light::Red);
  EXPECT_NE(CarAt(0).segment, lane) << "through the junction once green";
}

TEST_F(Traffic, TheCarBehindKeepsItsDistanceToTheStandingCarAhead) {
  Make(TrafficFlow::Control::Signals);
  const std::size_t lane = Lane(3, 0);
  RunUntil(lane, TrafficFlow::Light::Red);
  ASSERT_TRUE(flow_->Place(0, lane, 150, 0));
  ASSERT_TRUE(flow_->Place(1, lane, 60, 12));
  float closest = 1e9f;
  for (int i = 0; i < 800; ++i) {
    Run(kStep);
    if (CarAt(0).segment == CarAt(1).segment)
      closest = std::min(closest, CarAt(0).s - CarAt(1).s - TrafficFlow::kCarLength);
  }
  EXPECT_GT(closest, 1.0f) << "bumper to bumper, with room";
  EXPECT_LT(closest, 6.0f) << "queued up behind it";
}

TEST_F(Traffic, AGiveWayLineWaitsForTheMainRoadThenGoes) {
  Make(TrafficFlow::Control::GiveWay);  // roads along x have the right of way
  const std::size_t minor = Lane(4, 0), major = Lane(3, 0);
  ASSERT_TRUE(flow_->Segments()[minor].yields);
  ASSERT_FALSE(flow_->Segments()[major].yields);
  ASSERT_TRUE(flow_->Place(0, minor, 164, 6));   // 12 m from its line
  ASSERT_TRUE(flow_->Place(1, major, 150, 11));  // 26 m from its own, coming on
  bool minorWaited = false, majorFirst = false;
  for (int i = 0; i < 1500; ++i) {
    Run(kStep);
    for (const auto& c : crossings_) {
      if (c.lane == major && !minorWaited) majorFirst = true;
      if (c.lane == minor) minorWaited = majorFirst;
    }
  }
  EXPECT_TRUE(majorFirst) << "the main road's car crossed first";
  EXPECT_TRUE(minorWaited) << "and the side road's car went after it";
}

TEST_F(Traffic, ACarStopsBehindTheTaxiInItsLaneAndPassesOneBesideIt) {
  Make(TrafficFlow::Control::Signals);
  const std::size_t lane = Lane(1, 0);  // driving west, right-hand side +z
  ASSERT_TRUE(flow_->Place(0, lane, 20, 10));
  const Vec3 inLane = flow_->PointAt(lane, 90);
  Run(15, {inLane});
  ASSERT_TRUE(CarAt(0).active) << "it keeps its distance, so it is not in the taxi's way";
  EXPECT_LT(CarAt(0).speed, 0.05f);
  const float gap = Vec3::Distance(flow_->Position(CarAt(0)), inLane);
  EXPECT_GT(gap, TrafficFlow::kCarLength + 0.5f);
  EXPECT_LT(gap, TrafficFlow::kCarLength + 5.0f);

  ASSERT_TRUE(flow_->Place(1, lane, 20, 10));
  const Vec3 oncoming = inLane + Vec3{0, 0, -6};  // in the other lane
  Run(5, {oncoming});
  EXPECT_GT(CarAt(1).s, 60.0f) << "not held up by a car in the other lane";
}

TEST_F(Traffic, AHitCarStandsForItsTimeThenDrivesOn) {
  Make(TrafficFlow::Control::Signals);
  const std::size_t lane = Lane(1, 0);
  ASSERT_TRUE(flow_->Place(0, lane, 20, 10));
  flow_->Hit(0);
  Run(4.9f);
  EXPECT_EQ(CarAt(0).s, 20.0f);
  Run(2);
  EXPECT_GT(CarAt(0).s, 20.5f);
  // Hit again soon after it drove on: the taxi is stuck against it, and it leaves the pool.
  flow_->Hit(0);
  const auto report = flow_->Step(kStep, nullptr, {});
  ASSERT_EQ(report.stuckRemoved.size(), 1u);
  EXPECT_EQ(report.stuckRemoved[0], 0u);
  EXPECT_FALSE(CarAt(0).active);
}

TEST_F(Traffic, ACarThatCanGoNowhereIsTakenAway) {
  Make(TrafficFlow::Control::Signals);
  const std::size_t lane = Lane(1, 0);
  ASSERT_TRUE(flow_->Place(0, lane, 20, 10));
  const std::uint32_t serial = CarAt(0).serial;
  const Vec3 block = flow_->PointAt(lane, 60);
  std::size_t taken = 0;
  for (float t = 0; t < 90 && !taken; t += kStep) taken = flow_->Step(kStep, nullptr, {}, {block}).stuckRemoved.size();
  EXPECT_EQ(taken, 1u);
  EXPECT_FALSE(CarAt(0).active);
  EXPECT_NE(CarAt(0).serial, serial);
}

TEST_F(Traffic, ThePoolFillsRoundThePlayerAndLetsFarCarsGo) {
  Make(TrafficFlow::Control::Signals, 12);
  const Vec3 player{0, 0, 0};
  TrafficFlow::Settings s = flow_->Config();
  for (int i = 0; i < 50; ++i) flow_->Step(kStep, &player, {1, 0, 0});
  EXPECT_EQ(flow_->ActiveCount(), 12u);
  for (const auto& car : flow_->Cars())
    EXPECT_LE(Vec3::Distance(flow_->Position(car), player), s.spawnMax + 1) << "within reach of the player";
  // The player drives far off: every car is left beyond the radius and goes, and new ones come round it.
  const Vec3 away{5000, 0, 0};
  const auto report = flow_->Step(kStep, &away, {1, 0, 0});
  EXPECT_EQ(report.removed.size(), 12u);
}

TEST(TrafficMake, RefusesNoRoadsAndAJunctionOffTheNetwork) {
  std::string error;
  EXPECT_FALSE(TrafficFlow::Make(nullptr, {}, {}, &error));
  EXPECT_NE(error.find("no roads"), std::string::npos);
  EXPECT_FALSE(TrafficFlow::Make(Crossing(), {{9, TrafficFlow::Control::Signals, 'x', 12}}, {}, &error));
  EXPECT_NE(error.find("node 9"), std::string::npos) << error;
}

}  // namespace
}  // namespace taxitest
