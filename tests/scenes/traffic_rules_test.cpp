// Five minutes of the city's traffic and people round a player driving a loop of downtown, checked at every step
// from the outside: no car runs a red light, drives into another or leaves its lane outside a junction; no two cars
// are in a junction on paths that cross; a car that stands too long is taken away; the pool stays full round the
// player; people cross only on their light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content_fixture.h"
#include "ride/pedestrian_flow.h"
#include "ride/traffic_flow.h"
#include "scenes/world_content.h"

namespace taxi::test {
namespace {

using engine::Vec3;

constexpr float kStep = 0.02f;
constexpr float kMinutes = 5;

Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

// The player's drive: round downtown on its outer streets at 10 m/s.
Vec3 PlayerAt(float t, Vec3* heading) {
  const std::vector<Vec3> loop = {{-920, 0, -140}, {20, 0, -140}, {20, 0, 750}, {-920, 0, 750}};
  float d = std::fmod(t * 10.0f, 2 * (940.0f + 890.0f));
  for (std::size_t i = 0;; i = (i + 1) % loop.size()) {
    const Vec3 a = loop[i], b = loop[(i + 1) % loop.size()];
    const float n = Vec3::Distance(a, b);
    if (d <= n) {
      *heading = (b - a).Normalized();
      return a + *heading * d;
    }
    d -= n;
  }
}

class CityTraffic : public testing::Test {
 protected:
  void SetUp() override {
    roads_ = ReadRoads("roads/city.json");
    ASSERT_TRUE(roads_);
    std::string error;
    const auto doc = ParseWorldDoc(ReadText(ContentDir() / "world/city.json"), &error);
    ASSERT_TRUE(doc) << error;
    ASSERT_TRUE(doc->trafficPool);
    std::vector<TrafficFlow::Junction> junctions;
    for (const auto& j : doc->junctions)
      junctions.push_back(
          {j.node,
           j.control == WorldDoc::Control::Signals ? TrafficFlow::Control::Signals : TrafficFlow::Control::GiveWay,
           j.major, j.reach});
    TrafficFlow::Settings settings;
    settings.cars = doc->trafficPool->cars;
    settings.laneOffset = doc->trafficPool->laneOffset;
    settings.speedLimit = doc->trafficPool->speedLimit;
    settings.spawnMin = doc->trafficPool->spawnMin;
    settings.spawnMax = doc->trafficPool->spawnMax;
    settings.removeRadius = doc->trafficPool->removeRadius;
    flow_ = TrafficFlow::Make(roads_, junctions, settings, &error);
    ASSERT_TRUE(flow_) << error;
    std::vector<PedestrianFlow::Block> blocks;
    for (const auto& a : doc->pavements) blocks.push_back({a.minX, a.minZ, a.maxX, a.maxZ});
    PedestrianFlow::Settings walking;
    walking.walkers = doc->walkers;
    ASSERT_GT(walking.walkers, 0);
    people_ = std::make_unique<PedestrianFlow>(blocks, *flow_, walking);
  }

  // How far a car on a lane is from that road's right-hand lane line, as the road network draws the road.
  float OffLane(const TrafficFlow::Car& car) const {
    const auto& seg = flow_->Segments()[car.segment];
    const Vec3 a = roads_->Nodes()[seg.fromNode], b = roads_->Nodes()[seg.toNode];
    const Vec3 along = Flat(b - a).Normalized();
    const Vec3 right{along.z, 0, -along.x};
    const Vec3 rel = Flat(flow_->Position(car) - a);
    return std::abs(Vec3::Dot(rel, right) - flow_->Config().laneOffset);
  }

  std::shared_ptr<const engine::RoadNetwork> roads_;
  std::unique_ptr<TrafficFlow> flow_;
  std::unique_ptr<PedestrianFlow> people_;
};

TEST_F(CityTraffic, KeepsTheRulesForFiveMinutes) {
  const auto& segments = flow_->Segments();
  const float stuckBound =
      flow_->Config().stuckSeconds +
      2 * (flow_->Config().greenSeconds + flow_->Config().amberSeconds + flow_->Config().allRedSeconds);
  std::map<std::uint32_t, std::pair<Vec3, float>> lastMoved;  // by car serial: where and when it last moved
  int redRuns = 0, offLane = 0, crashes = 0, tailgates = 0, sharedJunctions = 0, longStands = 0, pushedThrough = 0;
  int crossings = 0, stuckTaken = 0, spawnedTooNear = 0;
  int walkerCrossings = 0, walkedOnGreen = 0, onCrossingInGreen = 0;
  long walkerSamples = 0;
  double activeSum = 0;
  int activeSamples = 0;
  float driven = 0;
  const int steps = static_cast<int>(kMinutes * 60 / kStep);
  for (int step = 0; step < steps; ++step) {
    const float t = step * kStep;
    Vec3 heading;
    const Vec3 player = PlayerAt(t, &heading);
    const auto report = flow_->Step(kStep, &player, heading, {player});
    const auto& cars = flow_->Cars();
    // People: onto a crossing only on the crossed cars' red, with time to get over; never on it on their green.
    const auto walked = people_->Step(kStep, &player, {player});
    for (const auto& c : walked.crossings) {
      ++walkerCrossings;
      if (c.light != TrafficFlow::Light::Red || c.redLeft < people_->Ways()[c.way].length / people_->Config().speed)
        ++walkedOnGreen;
    }
    for (const auto& w : people_->Walkers()) {
      if (!w.active) continue;
      ++walkerSamples;
      const auto& way = people_->Ways()[w.way];
      if (way.crossing && !w.waiting && flow_->LightOf(way.lane) == TrafficFlow::Light::Green) ++onCrossingInGreen;
    }
    for (const auto& c : report.crossings) {
      ++crossings;
      if (c.light == TrafficFlow::Light::Red) ++redRuns;
      if (!segments[c.lane].yields) continue;
      // At a give-way line: nobody on the main road was about to arrive at speed.
      for (const auto& other : cars) {
        if (!other.active || segments[other.segment].connector) continue;
        const auto& lane = segments[other.segment];
        if (lane.toNode != segments[c.lane].toNode || lane.yields) continue;
        if (lane.length - other.s < 10 && other.speed > 5) ++pushedThrough;
      }
    }
    stuckTaken += static_cast<int>(report.stuckRemoved.size());
    if (t > 2)
      for (std::size_t i : report.spawned)
        if (Vec3::Distance(Flat(flow_->Position(cars[i])), Flat(player)) < flow_->Config().spawnMin - 1)
          ++spawnedTooNear;
    if (t > 10) {
      activeSum += static_cast<double>(flow_->ActiveCount());
      ++activeSamples;
    }
    for (std::size_t i = 0; i < cars.size(); ++i) {
      const auto& car = cars[i];
      if (!car.active) continue;
      driven += car.speed * kStep;
      if (!segments[car.segment].connector && OffLane(car) > 0.05f) ++offLane;
      auto [it, fresh] = lastMoved.try_emplace(car.serial, flow_->Position(car), t);
      if (!fresh) {
        if (Vec3::Distance(it->second.first, flow_->Position(car)) > 0.05f)
          it->second = {flow_->Position(car), t};
        else if (t - it->second.second > stuckBound)
          ++longStands;
      }
    }
    if (step % 5 != 0) continue;
    for (std::size_t i = 0; i < cars.size(); ++i) {
      if (!cars[i].active) continue;
      const Vec3 pi = Flat(flow_->Position(cars[i])), hi = flow_->Heading(cars[i]);
      for (std::size_t j = i + 1; j < cars.size(); ++j) {
        if (!cars[j].active) continue;
        const Vec3 pj = Flat(flow_->Position(cars[j]));
        const float d = Vec3::Distance(pi, pj);
        if (d < 2.0f) ++crashes;
        // One behind the other in the same direction: at least a car length apart, centre to centre.
        const Vec3 hj = flow_->Heading(cars[j]);
        const float ahead = std::abs(Vec3::Dot(pj - pi, hi));
        const float side = Vec3::Distance(pj - pi, hi * Vec3::Dot(pj - pi, hi));
        if (Vec3::Dot(hi, hj) > 0.95f && side < 1.0f && ahead < TrafficFlow::kCarLength + 0.3f) ++tailgates;
        // Two cars in one junction only on paths that keep apart (on the same path they follow each other).
        const auto& si = segments[cars[i].segment];
        if (si.connector && segments[cars[j].segment].connector &&
            std::count(si.conflicts.begin(), si.conflicts.end(), cars[j].segment))
          ++sharedJunctions;
      }
    }
  }
  EXPECT_EQ(redRuns, 0) << "of " << crossings << " crossings";
  EXPECT_EQ(pushedThrough, 0) << "give-way lines kept";
  EXPECT_EQ(offLane, 0) << "in lane outside the junctions";
  EXPECT_EQ(crashes, 0);
  EXPECT_EQ(tailgates, 0);
  EXPECT_EQ(sharedJunctions, 0);
  EXPECT_EQ(longStands, 0) << "a car that stands too long is taken away";
  EXPECT_EQ(spawnedTooNear, 0) << "new cars come in out of sight";
  // It is traffic, not a car park: the pool stays full, cars cross junctions by the hundred and few get stuck.
  EXPECT_GT(activeSum / activeSamples, 0.9 * flow_->Config().cars);
  EXPECT_GT(crossings, 500);
  EXPECT_GT(driven / flow_->Config().cars, 1200.0f) << "metres a car, on average";
  EXPECT_LT(stuckTaken, crossings / 20);
  EXPECT_EQ(walkedOnGreen, 0) << "of " << walkerCrossings << " walkers' crossings";
  EXPECT_EQ(onCrossingInGreen, 0);
  EXPECT_GT(walkerCrossings, 20) << "people cross the streets";
  EXPECT_GT(static_cast<double>(walkerSamples) / steps, 0.9 * people_->Config().walkers) << "round the player";
}

}  // namespace
}  // namespace taxi::test
