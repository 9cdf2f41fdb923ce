// People on the pavements of a plus-shaped crossing with lights: where they may cross, when, and a taxi in their way.
#include "ride/pedestrian_flow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace taxitest {
namespace {

using engine::RoadNetwork;
using engine::Vec3;
using taxi::PedestrianFlow;
using taxi::TrafficFlow;

constexpr float kStep = 0.02f;

class People : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Node 0 in the middle, arms 200 m long; streets 12 m wide, so the four blocks start 6 m off each line.
    auto roads = RoadNetwork::Make({{0, 0, 0}, {200, 0, 0}, {0, 0, 200}, {-200, 0, 0}, {0, 0, -200}},
                                   {{0, 1, false, 0}, {0, 2, false, 0}, {0, 3, false, 0}, {0, 4, false, 0}}, &error);
    ASSERT_TRUE(roads) << error;
    TrafficFlow::Settings cars;
    cars.cars = 0;
    traffic_ = TrafficFlow::Make(roads, {{0, TrafficFlow::Control::Signals, 'x', 12}}, cars, &error);
    ASSERT_TRUE(traffic_) << error;
    PedestrianFlow::Settings walking;
    walking.walkers = 3;
    people_ = std::make_unique<PedestrianFlow>(
        std::vector<PedestrianFlow::Block>{
            {6, 6, 150, 150}, {-150, 6, -6, 150}, {-150, -150, -6, -6}, {6, -150, 150, -6}},
        *traffic_, walking);
  }
  void Run(float seconds, const std::vector<Vec3>& cars = {}) {
    for (float t = 0; t < seconds; t += kStep) {
      traffic_->Step(kStep, nullptr, {});
      for (const auto& c : people_->Step(kStep, nullptr, cars).crossings) crossings_.push_back(c);
    }
  }
  // The crossing from the corner at `from` to the corner at `to`.
  std::size_t Crossing(const Vec3& from, const Vec3& to) const {
    for (std::size_t i = 0; i < people_->Ways().size(); ++i) {
      const auto& w = people_->Ways()[i];
      if (w.crossing && Vec3::Distance(people_->Corners()[w.from].at, from) < 0.1f &&
          Vec3::Distance(people_->Corners()[w.to].at, to) < 0.1f)
        return i;
    }
    ADD_FAILURE() << "no crossing";
    return 0;
  }

  std::unique_ptr<TrafficFlow> traffic_;
  std::unique_ptr<PedestrianFlow> people_;
  std::vector<PedestrianFlow::StepReport::Start> crossings_;
};

TEST_F(People, CrossEachArmOfTheJunctionBothWaysOnTheLightOfItsCars) {
  int crossings = 0;
  for (const auto& w : people_->Ways()) {
    if (!w.crossing) continue;
    ++crossings;
    const Vec3 a = people_->Corners()[w.from].at, b = people_->Corners()[w.to].at;
    EXPECT_NEAR(w.length, 16.0f, 1e-3f) << "the street and the two insets";
    // The light is that of the cars coming along the street crossed, towards the junction.
    const auto& lane = traffic_->Segments()[w.lane];
    const Vec3 dir = (lane.points.back() - lane.points.front()).Normalized();
    EXPECT_LT(std::abs(Vec3::Dot(dir, (b - a).Normalized())), 0.01f) << "the street runs across the walk";
    EXPECT_EQ(lane.toNode, 0u);
    const Vec3 mid = (a + b) * 0.5f;
    EXPECT_GT(Vec3::Dot(mid - lane.points.back(), dir), 0.0f) << "between the cars' stop line and the junction";
  }
  EXPECT_EQ(crossings, 8);
}

TEST_F(People, WaitAtTheKerbUntilTheCarsHaveARedLongEnoughToCross) {
  // From the south-west block's south-east corner east, across the street that runs north-south.
  const std::size_t way = Crossing({-8, 0, -8}, {8, 0, -8});
  people_->Place(0, way, 0);
  const std::size_t lane = people_->Ways()[way].lane;
  for (int i = 0; i < 6000 && crossings_.empty(); ++i) {
    Run(kStep);
    if (crossings_.empty()) {
      EXPECT_TRUE(people_->Walkers()[0].waiting);
      EXPECT_EQ(people_->Walkers()[0].s, 0.0f);
    }
  }
  ASSERT_EQ(crossings_.size(), 1u);
  EXPECT_EQ(crossings_[0].light, TrafficFlow::Light::Red);
  EXPECT_GE(crossings_[0].redLeft, people_->Ways()[way].length / people_->Config().speed);
  // Over before the cars get their green.
  while (people_->Walkers()[0].way == way) {
    EXPECT_NE(traffic_->LightOf(lane), TrafficFlow::Light::Green);
    Run(kStep);
  }
}

TEST_F(People, StepAsideFromATaxiOnThePavementAndWalkOnOnceItIsGone) {
  // Along the north-east block's south side, eastwards.
  std::size_t way = people_->Ways().size();
  for (std::size_t i = 0; i < people_->Ways().size(); ++i) {
    const auto& w = people_->Ways()[i];
    if (!w.crossing && people_->Corners()[w.from].at == Vec3{8, 0, 8} && people_->Corners()[w.to].at.x > 100) way = i;
  }
  ASSERT_LT(way, people_->Ways().size());
  people_->Place(0, way, 20);
  const Vec3 taxi{31, 0, 8};  // 3 m ahead of the walker, at 28 m along
  Run(3, {taxi});
  const auto& w = people_->Walkers()[0];
  EXPECT_LT(w.s, 21.0f) << "stopped short of the taxi";
  EXPECT_GT(w.aside, 1.0f) << "stepped towards the block";
  EXPECT_GT(people_->Position(w).z, 8.9f);
  Run(3);
  EXPECT_GT(people_->Walkers()[0].s, 23.5f) << "on its way again";
}

}  // namespace
}  // namespace taxitest
