// The two chapters' level documents: their shape, their kinds, and that every point is on the chapter's roads,
// reachable from the spawn at the distances the levels are paced for.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content_fixture.h"

namespace taxi::test {
namespace {

using engine::RoadNetwork;
using engine::Vec3;
using nlohmann::json;

constexpr float kOnRoad = 4.0f;  // a point may sit in a lane or be a coin above one

// Each TEST_P below runs once per chapter, and the fixture reads that chapter's documents afresh
// for every test, so no test sees what another left behind.
class LevelsOfAChapter : public testing::TestWithParam<Chapter> {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, which is why the tests can
  // dereference roads_ without checking it again.
  void SetUp() override {
    doc_ = ReadJson(GetParam().levels);
    roads_ = ReadRoads(GetParam().roads);
    ASSERT_TRUE(roads_);
  }
  // The document is const here, so operator[] cannot add a missing key: "levels" has to be present
  // before this is called.
  const json& Levels() const { return doc_["levels"]; }
  RoadNetwork::Route Drive(const Vec3& from, const Vec3& heading, const Vec3& to) const {
    return roads_->FindRoute(from, heading, to, {});
  }
  // The heading a drive arrives with: along its last stretch.
  static Vec3 Arrival(const RoadNetwork::Route& route) {
    // Walks back from the end past points that nearly coincide, since so short a step gives no
    // dependable direction. With points at z = 0, 10 and 10.2, the last pair is 0.2 apart and is
    // skipped; the pair before it gives (0, 0, 1). A route of a single point falls through to +Z.
    // The route must hold at least one point, because size() - 1 wraps around on an empty one.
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
                                      "dropoffs",      "otherStart", "coins", "timeOfDay"};
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const json& l = Levels()[n];
    // Comparing whole sets catches a missing key as well as an unknown one. The optional
    // otherCruiseKmh is left out of the set and checked on its own below.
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
    // The JSON booleans convert to 0 or 1, so a sum of 1 means a single flag is set: a spy level
    // gives 0 + 0 + 1 + 0.
    EXPECT_EQ(l["isCustomer"].get<int>() + l["isCriminal"].get<int>() + l["isSpy"].get<int>() + l["isCop"].get<int>(),
              1)
        << "exactly one kind";
    // Pickups and drop-offs are paired by index. The pacing test reads dropoffs[k] for every
    // pickup k, so both lists need the same length.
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
    // Adds 1 only for a hurried pickup on a customer level; a hurried spy or criminal would not
    // count.
    for (const json& p : l["pickups"]) hurried += p["inHurry"].get<bool>() && l["isCustomer"].get<bool>();
  }
  EXPECT_GE(customers, 1);
  // An exact count, like the one for two passengers: a second hurried customer in the chapter
  // fails the test just as having none does.
  EXPECT_EQ(hurried, 1);
  EXPECT_GE(spies, 1);
  EXPECT_GE(criminals, 1);
  EXPECT_GE(cops, 1);
  EXPECT_EQ(twoPassengers, 1);
}

TEST_P(LevelsOfAChapter, PutsEveryPointOnTheRoads) {
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    const json& l = Levels()[n];
    // The label goes into the failure message, to tell which of a level's many points is off the
    // road. Coins are bare vectors, while the other points are objects with a "position".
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
    // The straight line between the road's two end nodes stands for its direction. Height is
    // dropped so that a slope does not shorten the dot product with the heading.
    Vec3 along = roads_->Nodes()[road.to] - roads_->Nodes()[road.from];
    along.y = 0;
    // The absolute value accepts both directions of travel: facing straight back along the road
    // gives -1 and passes. A limit of 0.97 allows about 14 degrees off the road's line.
    EXPECT_GT(std::abs(Vec3::Dot(along.Normalized(), Heading(spawn["yaw"].get<float>()))), 0.97f) << "level " << n + 1;
  }
}

// Each leg is driven from where the last one arrived, facing the way it arrived. The fares grow over the chapter
// from a short first drive to a long last one, within 0.4 to 2.5 km of road.
TEST_P(LevelsOfAChapter, PacesTheFaresFromShortToLong) {
  std::vector<float> fares;
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const json& l = Levels()[n];
    Vec3 at = V(l["spawn"]["position"]);
    Vec3 heading = Heading(l["spawn"]["yaw"].get<float>());
    float fare = 0;
    for (std::size_t k = 0; k < l["pickups"].size(); ++k) {
      const Vec3 pickup = V(l["pickups"][k]["position"]);
      const auto toPickup = Drive(at, heading, pickup);
      // A fatal check, because the next leg starts from this route's arrival heading. It ends the
      // whole test, so later levels are not measured after a failure.
      ASSERT_TRUE(toPickup.complete);
      EXPECT_GE(toPickup.length, 80.0f) << "a pickup is a drive away, not at the spawn";
      const Vec3 dropoff = V(l["dropoffs"][k]["position"]);
      const auto toDropoff = Drive(pickup, Arrival(toPickup), dropoff);
      ASSERT_TRUE(toDropoff.complete);
      EXPECT_GT(toDropoff.length, toPickup.length * 0.8f) << "the ride is the longer part of a fare";
      fare += toPickup.length + toDropoff.length;
      // The next passenger's drive starts at this drop-off, so the fare of a two-passenger level
      // is the sum of four connected legs.
      at = dropoff;
      heading = Arrival(toDropoff);
    }
    // The generator measures with a turn-around cost of its own; a few percent either way.
    EXPECT_GE(fare, 400.0f * 0.95f);
    // With the allowance, the accepted fares run from 380 to 2625 m.
    EXPECT_LE(fare, 2500.0f * 1.05f);
    fares.push_back(fare);
  }
  // Guards front() and back() below, which need a list that is not empty.
  ASSERT_EQ(fares.size(), 10u);
  // Only the first and last fares are compared, so those between may rise and fall. A first fare
  // of 500 m needs a last one above 1000 m.
  EXPECT_LT(fares.front() * 2, fares.back()) << "the last fare is far longer than the first";
}

// Where the second car waits: the police 60 m of road behind the first pickup; the spy's car ahead of it, out of the
// taxi's 60 m sight radius even as the crow flies (inside it, it would be lost seconds after boarding); the cop's
// quarry ahead and within sight.
TEST_P(LevelsOfAChapter, PlacesTheSecondCarWhereItsChaseMakesSense) {
  for (std::size_t n = 0; n < Levels().size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const json& l = Levels()[n];
    const Vec3 spawn = V(l["spawn"]["position"]);
    const Vec3 pickup = V(l["pickups"][0]["position"]);
    const Vec3 other = V(l["otherStart"]["position"]);
    const Vec3 otherHeading = Heading(l["otherStart"]["yaw"].get<float>());
    const auto toPickup = Drive(spawn, Heading(l["spawn"]["yaw"].get<float>()), pickup);
    // Road length depends on direction, so each chase is measured the way it is driven: from the
    // other car to the pickup when it comes from behind, from the pickup to the other car when it
    // waits ahead.
    const auto fromOther = Drive(other, otherHeading, pickup);
    const auto fromPickup = Drive(pickup, Arrival(toPickup), other);
    // Customer levels are checked here too: their otherStart must connect with the pickup both
    // ways, although no distance is asked of it.
    ASSERT_TRUE(fromOther.complete && fromPickup.complete);
    if (l["isCriminal"].get<bool>()) {
      EXPECT_NEAR(fromOther.length, 100.0f, 20.0f) << "the police come from behind, out of the danger zone";
    } else if (l["isSpy"].get<bool>()) {
      // Both limits apply: 70 to 110 m by road, and more than 65 m in a straight line. A spot 90 m
      // along a bending road but 60 m away directly fails.
      EXPECT_NEAR(fromPickup.length, 90.0f, 20.0f) << "the spy waits ahead";
      EXPECT_GT(Vec3::Distance(other, pickup), 65.0f) << "out of the sight radius";
    } else if (l["isCop"].get<bool>()) {
      EXPECT_NEAR(fromPickup.length, 45.0f, 20.0f) << "the quarry waits ahead";
      EXPECT_LT(Vec3::Distance(other, pickup), 55.0f) << "within sight";
    }
  }
}

TEST_P(LevelsOfAChapter, DiffersFromLevelToLevel) {
  std::set<std::pair<int, int>> spawns;
  std::set<int> hours;
  for (const json& l : Levels()) {
    const Vec3 p = V(l["spawn"]["position"]);
    // Spawns are compared by 50 m grid cell, not by distance. At equal z, x = 110 and x = 140 both
    // fall in cell 2 and count as one start, while 149 and 151 fall in cells 2 and 3. The cast
    // truncates towards zero, so -49 and 49 share cell 0.
    spawns.insert({static_cast<int>(p.x / 50), static_cast<int>(p.z / 50)});
    const float hour = l["timeOfDay"].get<float>();
    EXPECT_GE(hour, 0.0f);
    EXPECT_LT(hour, 24.0f);
    // Only the whole hour is kept, so 7.25 and 7.75 count as the same time of day. For the night
    // check below, 19.5 becomes 19 and is not night, while 20.0 is.
    hours.insert(static_cast<int>(hour));
  }
  EXPECT_EQ(spawns.size(), Levels().size()) << "every level starts somewhere else";
  EXPECT_GE(hours.size(), 8u) << "and at its own time of day";
  EXPECT_TRUE(std::any_of(hours.begin(), hours.end(), [](int h) { return h < 5 || h > 19; })) << "one at night";
}

INSTANTIATE_TEST_SUITE_P(Chapters, LevelsOfAChapter, testing::ValuesIn(Chapters()), ChapterName);

// The map area of the city's world document: what the map camera clamps to and shows.
struct MapArea {
  // The edges count as inside, and height is ignored.
  float minX, minZ, maxX, maxZ;
  bool Holds(const Vec3& p) const { return p.x >= minX && p.x <= maxX && p.z >= minZ && p.z <= maxZ; }
};
// The document's corners are pairs of x and z, so index 1 is z and not height.
MapArea CityMap() {
  const json map = ReadJson("world/city.json")["map"];
  return {map["min"][0].get<float>(), map["min"][1].get<float>(), map["max"][0].get<float>(),
          map["max"][1].get<float>()};
}

TEST(CityLevels, LieInsideTheMapArea) {
  const MapArea area = CityMap();
  const json doc = ReadJson("levels/ride.json");
  for (const json& l : doc["levels"]) {
    std::vector<Vec3> points = {V(l["spawn"]["position"]), V(l["otherStart"]["position"])};
    for (const json& p : l["pickups"]) points.push_back(V(p["position"]));
    for (const json& p : l["dropoffs"]) points.push_back(V(p["position"]));
    for (const json& c : l["coins"]) points.push_back(V(c));
    for (const Vec3& p : points) EXPECT_TRUE(area.Holds(p)) << p.x << ", " << p.z;
  }
}

// Ride levels start in more than one district and take the taxi into others.
TEST(CityLevels, CrossTheDistricts) {
  const json world = ReadJson("world/city.json");
  // The first district in document order that holds the point wins, edges included. A point in
  // none of them gets the name "between".
  auto districtOf = [&](const Vec3& p) -> std::string {
    for (const json& d : world["districts"])
      if (p.x >= d["min"][0].get<float>() && p.x <= d["max"][0].get<float>() && p.z >= d["min"][1].get<float>() &&
          p.z <= d["max"][1].get<float>())
        return d["name"].get<std::string>();
    return "between";
  };
  std::set<std::string> starts, visited;
  const json doc = ReadJson("levels/ride.json");
  for (const json& l : doc["levels"]) {
    starts.insert(districtOf(V(l["spawn"]["position"])));
    for (const json& p : l["dropoffs"]) visited.insert(districtOf(V(p["position"])));
    for (const json& p : l["pickups"]) visited.insert(districtOf(V(p["position"])));
  }
  // "between" counts as a name in these sets, so three entries may stand for only two real
  // districts.
  EXPECT_GE(starts.size(), 3u);
  EXPECT_GE(visited.size(), 3u);
}

// Each of the city's route events lies on the drive of some level's ride, from its pickup to its drop-off, so that a
// fare meets it.
TEST(CityRouteEvents, LieOnTheRidesOfTheLevels) {
  const auto roads = ReadRoads("roads/city.json");
  ASSERT_TRUE(roads);
  const json levels = ReadJson("levels/ride.json");
  std::vector<engine::RoadNetwork::Route> rides;
  for (const json& l : levels["levels"]) {
    const Vec3 spawn = V(l["spawn"]["position"]);
    const auto toPickup =
        roads->FindRoute(spawn, Heading(l["spawn"]["yaw"].get<float>()), V(l["pickups"][0]["position"]), {});
    // The ride starts where the route to the pickup ended and keeps its direction, as one
    // continuous drive. The lookup of the second-last point needs a route of at least two points.
    const Vec3 at = toPickup.points.back();
    const Vec3 heading = (toPickup.points.back() - toPickup.points[toPickup.points.size() - 2]).Normalized();
    rides.push_back(roads->FindRoute(at, heading, V(l["dropoffs"][0]["position"]), {}));
  }
  // Tells whether p is within 4 m of any stretch of the route. t is the place of the nearest point
  // along a stretch, clamped to its ends. For a stretch from (0, 0, 0) to (10, 0, 0) and p = (4,
  // 0, 3), t is 40 / 100 = 0.4 and the distance 3, so it is near. The 1e-6 floor avoids dividing
  // by zero when two points coincide.
  auto near = [](const engine::RoadNetwork::Route& r, const Vec3& p) {
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const Vec3 a = r.points[i], ab = r.points[i + 1] - a;
      const float t = std::clamp(Vec3::Dot(p - a, ab) / std::max(Vec3::Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
      if (Vec3::Distance(a + ab * t, p) < 4.0f) return true;
    }
    return false;
  };
  // Counts the city's events so that the test cannot pass merely because the loop found none to
  // check.
  int city = 0;
  const json events = ReadJson("cutscenes/route_events.json");
  for (const json& v : events["volumes"]) {
    if (v["chapter"] != "city") continue;
    ++city;
    const Vec3 p = V(v["position"]);
    EXPECT_TRUE(std::any_of(rides.begin(), rides.end(), [&](const auto& r) { return near(r, p); }))
        << v["tag"].get<std::string>();
  }
  EXPECT_GE(city, 6);
}

TEST(ChapterRoads, ConnectEveryRoadPointToEveryOther) {
  for (const Chapter& c : Chapters()) {
    SCOPED_TRACE(c.name);
    auto roads = ReadRoads(c.roads);
    ASSERT_TRUE(roads);
    const auto& nodes = roads->Nodes();
    // The strides of 7 and 5 sample the pairs, since every pair would need a search for each
    // square of the node count: 35 nodes give 5 x 7 = 35 searches instead of 1225. Pairs such as 0
    // to 0 are included, so a route from a node to itself must be complete too.
    for (std::size_t i = 0; i < nodes.size(); i += 7)
      for (std::size_t j = 0; j < nodes.size(); j += 5)
        EXPECT_TRUE(roads->FindRoute(nodes[i], {0, 0, 1}, nodes[j], {}).complete) << i << " to " << j;
  }
}

TEST(ChapterRoads, KeepTheCityInsideTheMapAndTheOffroadAwayFromIt) {
  const auto city = ReadRoads("roads/city.json");
  const auto offroad = ReadRoads("roads/offroad.json");
  ASSERT_TRUE(city && offroad);
  const MapArea area = CityMap();
  EXPECT_GE(area.maxX - area.minX, 3000.0f) << "at least 3 km across";
  EXPECT_GE(area.maxZ - area.minZ, 3000.0f);
  for (const Vec3& p : city->Nodes()) EXPECT_TRUE(area.Holds(p)) << p.x << ", " << p.z;
  // A node right on the map's edge counts as inside, so it would pass for the city but fail here.
  for (const Vec3& p : offroad->Nodes()) EXPECT_FALSE(area.Holds(p)) << "the offroad lies outside the city";
}

}  // namespace
}  // namespace taxi::test
