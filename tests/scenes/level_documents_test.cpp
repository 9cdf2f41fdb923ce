// The two chapters' level documents: their shape, their kinds, and that every point is on the chapter's roads,
// reachable from the spawn at the distances the levels are paced for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content_fixture.h"

namespace taxi::test {
namespace {

using engine::RoadNetwork;
using engine::Vec3;
using nlohmann::json;

constexpr float kOnRoad = 4.0f;  // a point may sit in a lane or be a coin above one

class LevelsOfAChapter : public testing::TestWithParam<Chapter> {
 protected:
  void SetUp() override {
    doc_ = ReadJson(GetParam().levels);
    roads_ = ReadRoads(GetParam().roads);
    ASSERT_TRUE(roads_);
  }
  const json& Levels() const { return doc_["levels"]; }
  RoadNetwork::Route Drive(const Vec3& from, const Vec3& heading, const Vec3& to) const {
    return roads_->FindRoute(from, heading, to, {});
  }
  // The heading a drive arrives with: along its last stretch.
  static Vec3 Arrival(const RoadNetwork::Route& route) {
    const auto& p = route.points;
    for (std::size_t i = p.size() - 1; i > 0; --i)
      if (Vec3::Distance(p[i], p[i - 1]) > 0.5f) return (p[i] - p[i - 1]).Normalized();
    return {0, 0, 1};
  }

  json doc_;
  std::shared_ptr<const RoadNetwork> roads_;
};

TEST_P(LevelsOfAChapter, HasTenLevelsInTheSharedFormat) {
  ASSERT_TRUE(doc_.is_object());
  ASSERT_EQ(doc_.size(), 1u);
  ASSERT_EQ(Levels().size(), 10u);
  const std::set<std::string> keys = {"isCustomer",    "isCriminal", "isSpy", "isCop",
                                      "numOfCustomer", "levelText",  "spawn", "pickups",
                                      "dropoffs",      "otherStart", "coins"};
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const json& l = Levels()[n];
    std::set<std::string> seen;
    for (auto it = l.begin(); it != l.end(); ++it)
      if (it.key() != "otherCruiseKmh") seen.insert(it.key());
    EXPECT_EQ(seen, keys);
    if (l.contains("otherCruiseKmh")) {
      EXPECT_TRUE(l["isSpy"].get<bool>() || l["isCop"].get<bool>()) << "only a fleeing car has a pace of its level";
      EXPECT_GE(l["otherCruiseKmh"].get<float>(), 20.0f);
      EXPECT_LE(l["otherCruiseKmh"].get<float>(), 60.0f);
    }
    for (const char* flag : {"isCustomer", "isCriminal", "isSpy", "isCop"}) EXPECT_TRUE(l[flag].is_boolean()) << flag;
    EXPECT_EQ(l["isCustomer"].get<int>() + l["isCriminal"].get<int>() + l["isSpy"].get<int>() + l["isCop"].get<int>(),
              1)
        << "exactly one kind";
    const int count = l["numOfCustomer"].get<int>();
    EXPECT_EQ(l["pickups"].size(), static_cast<std::size_t>(count));
    EXPECT_EQ(l["dropoffs"].size(), static_cast<std::size_t>(count));
    EXPECT_GE(l["levelText"].get<std::string>().size(), 20u);
    EXPECT_TRUE(l["levelText"].get<std::string>().starts_with("Pick up"));
    EXPECT_TRUE(l["spawn"]["yaw"].is_number());
    EXPECT_TRUE(l["otherStart"]["yaw"].is_number());
    for (const json& p : l["pickups"]) EXPECT_TRUE(p["inHurry"].is_boolean());
    EXPECT_GE(l["coins"].size(), 20u);
    EXPECT_LE(l["coins"].size(), 60u);
  }
}

TEST_P(LevelsOfAChapter, CoversEveryPassengerKind) {
  int customers = 0, hurried = 0, spies = 0, criminals = 0, cops = 0, twoPassengers = 0;
  for (const json& l : Levels()) {
    customers += l["isCustomer"].get<bool>();
    spies += l["isSpy"].get<bool>();
    criminals += l["isCriminal"].get<bool>();
    cops += l["isCop"].get<bool>();
    if (l["numOfCustomer"].get<int>() == 2) ++twoPassengers;
    for (const json& p : l["pickups"]) hurried += p["inHurry"].get<bool>() && l["isCustomer"].get<bool>();
  }
  EXPECT_GE(customers, 1);
  EXPECT_EQ(hurried, 1);
  EXPECT_GE(spies, 1);
  EXPECT_GE(criminals, 1);
  EXPECT_GE(cops, 1);
  EXPECT_EQ(twoPassengers, 1);
}

TEST_P(LevelsOfAChapter, PutsEveryPointOnTheRoads) {
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    const json& l = Levels()[n];
    std::vector<std::pair<std::string, Vec3>> points = {{"spawn", V(l["spawn"]["position"])},
                                                        {"otherStart", V(l["otherStart"]["position"])}};
    for (const json& p : l["pickups"]) points.push_back({"pickup", V(p["position"])});
    for (const json& p : l["dropoffs"]) points.push_back({"dropoff", V(p["position"])});
    for (const json& c : l["coins"]) points.push_back({"coin", V(c)});
    for (const auto& [what, p] : points)
      EXPECT_LT(roads_->Nearest(p).distance, kOnRoad)
          << "level " << n + 1 << " " << what << " at " << p.x << ", " << p.y << ", " << p.z;
  }
}

TEST_P(LevelsOfAChapter, SpawnsFacingAlongTheRoad) {
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    const json& spawn = Levels()[n]["spawn"];
    const auto at = roads_->Nearest(V(spawn["position"]));
    const auto& road = roads_->Roads()[at.road];
    Vec3 along = roads_->Nodes()[road.to] - roads_->Nodes()[road.from];
    along.y = 0;
    EXPECT_GT(std::abs(Vec3::Dot(along.Normalized(), Heading(spawn["yaw"].get<float>()))), 0.97f) << "level " << n + 1;
  }
}

// Each leg is driven from where the last one arrived, facing the way it arrived.
TEST_P(LevelsOfAChapter, PacesTheLegsOfEachFare) {
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const json& l = Levels()[n];
    Vec3 at = V(l["spawn"]["position"]);
    Vec3 heading = Heading(l["spawn"]["yaw"].get<float>());
    Vec3 firstPickup, arrivalAtPickup;
    for (std::size_t k = 0; k < l["pickups"].size(); ++k) {
      const Vec3 pickup = V(l["pickups"][k]["position"]);
      const auto toPickup = Drive(at, heading, pickup);
      ASSERT_TRUE(toPickup.complete);
      EXPECT_GE(toPickup.length, 150.0f);
      EXPECT_LE(toPickup.length, 400.0f);
      if (k == 0) {
        firstPickup = pickup;
        arrivalAtPickup = Arrival(toPickup);
      }
      const Vec3 dropoff = V(l["dropoffs"][k]["position"]);
      const auto toDropoff = Drive(pickup, Arrival(toPickup), dropoff);
      ASSERT_TRUE(toDropoff.complete);
      EXPECT_GE(toDropoff.length, 200.0f);
      EXPECT_LE(toDropoff.length, 600.0f);
      at = dropoff;
      heading = Arrival(toDropoff);
    }
    // The second car starts near the first pickup, whichever of the two drives towards the other. A car the taxi
    // must keep in sight (spy, cop) starts well inside the 60 m sight zone and outside the 12 m danger zone, so
    // that the chase begins with it in view; the police comes from 60 m behind.
    const Vec3 other = V(l["otherStart"]["position"]);
    const auto fromOther = Drive(other, Heading(l["otherStart"]["yaw"].get<float>()), firstPickup);
    const auto fromPickup = Drive(firstPickup, arrivalAtPickup, other);
    ASSERT_TRUE(fromOther.complete);
    const float road = std::min(fromOther.length, fromPickup.length);
    if (l["isCriminal"].get<bool>()) {
      EXPECT_GE(road, 40.0f);
      EXPECT_LE(road, 80.0f);
    } else {
      EXPECT_GE(Vec3::Distance(other, firstPickup), 20.0f);
      EXPECT_LE(Vec3::Distance(other, firstPickup), 45.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chapters, LevelsOfAChapter, testing::ValuesIn(Chapters()), ChapterName);

TEST(CityLevels, LieInsideTheMapCameraClamp) {
  const json doc = ReadJson("levels/ride.json");
  for (const json& l : doc["levels"]) {
    std::vector<Vec3> points = {V(l["spawn"]["position"]), V(l["otherStart"]["position"])};
    for (const json& p : l["pickups"]) points.push_back(V(p["position"]));
    for (const json& p : l["dropoffs"]) points.push_back(V(p["position"]));
    for (const json& c : l["coins"]) points.push_back(V(c));
    for (const Vec3& p : points) {
      EXPECT_GE(p.x, -937.0f);
      EXPECT_LE(p.x, 27.0f);
      EXPECT_GE(p.z, -152.0f);
      EXPECT_LE(p.z, 753.0f);
    }
  }
}

TEST(ChapterRoads, ConnectEveryRoadPointToEveryOther) {
  for (const Chapter& c : Chapters()) {
    SCOPED_TRACE(c.name);
    auto roads = ReadRoads(c.roads);
    ASSERT_TRUE(roads);
    const auto& nodes = roads->Nodes();
    for (std::size_t i = 0; i < nodes.size(); i += 7)
      for (std::size_t j = 0; j < nodes.size(); j += 5)
        EXPECT_TRUE(roads->FindRoute(nodes[i], {0, 0, 1}, nodes[j], {}).complete) << i << " to " << j;
  }
}

TEST(ChapterRoads, KeepTheCityInsideTheMapAndTheOffroadAwayFromIt) {
  const auto city = ReadRoads("roads/city.json");
  const auto offroad = ReadRoads("roads/offroad.json");
  ASSERT_TRUE(city && offroad);
  for (const Vec3& p : city->Nodes())
    EXPECT_TRUE(p.x >= -937 && p.x <= 27 && p.z >= -152 && p.z <= 753) << p.x << ", " << p.z;
  for (const Vec3& p : offroad->Nodes()) EXPECT_GT(p.x, 300.0f) << "east of the city";
}

}  // namespace
}  // namespace taxi::test
