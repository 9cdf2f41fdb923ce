// Road networks: the file format and its errors, nearest-road queries against brute force, routes and escapes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <set>

#include "driving_test_support.h"
#include "platform/random.h"
#include "platform/resources.h"

namespace enginetest {
namespace {

using engine::RoadNetwork;
using engine::Vec3;
using ::testing::Contains;
using ::testing::HasSubstr;

// The network is named without its extension, and a problem is reported by expectations that do
// not stop the test, since gtest's ASSERT macros need a function returning void. After a failed
// parse the caller therefore still receives a null pointer along with the reported error.
std::shared_ptr<const RoadNetwork> Grid3() {
  const engine::Resources content(engine::Resources::DefaultContentDir());
  const auto text = content.LoadText("roads/grid3");
  EXPECT_TRUE(text.has_value());
  std::string error;
  auto network = RoadNetwork::Parse(text.value_or(""), &error);
  EXPECT_NE(network, nullptr) << error;
  return network;
}

// One file's text and what Parse must make of it. The error is matched as a substring, so wording
// around the quoted part can change without touching the case.
struct FileCase {
  const char* name;
  const char* json;
  const char* error;  // a substring of the error; nullptr for a good file
};
// Test names and failure messages show the case by its name.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class RoadNetworkFiles : public ::testing::TestWithParam<FileCase> {};

// A good file needs only a non-null network. A refused one must give both a null network and an
// explanation, so that a half-read network cannot pass.
TEST_P(RoadNetworkFiles, AreReadWholeOrRefusedWithTheFirstProblem) {
  std::string error;
  const auto network = RoadNetwork::Parse(GetParam().json, &error);
  if (!GetParam().error) {
    ASSERT_NE(network, nullptr) << error;
    return;
  }
  EXPECT_EQ(network, nullptr);
  EXPECT_THAT(error, HasSubstr(GetParam().error));
}

// Some cases pin which complaint is made. A negative index is reported as a malformed pair, not as
// a missing node. RoadRepeated lists [0,1] as two-way and [1,0] as one-way: neither the order of
// the ends nor the kind of road makes it a different road. The lambda turns each case's name into
// the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, RoadNetworkFiles,
    ::testing::Values(
        FileCase{"Good", R"({"nodes": [[0,0,0],[10,0,0],[10,0,10]], "twoWay": [[0,1]], "oneWay": [[1,2]]})", nullptr},
        FileCase{"NodesOnly", R"({"nodes": [[0,0,0]]})", nullptr},
        FileCase{"NotJson", R"({"nodes": [[0,0,0])", "parse error"},
        FileCase{"NotAnObject", "[1, 2]", "a road network is a JSON object"},
        FileCase{"NoNodes", R"({"twoWay": []})", "\"nodes\" is missing"},
        FileCase{"UnknownKey", R"({"nodes": [], "lanes": 2})", "unknown key \"lanes\""},
        FileCase{"NodeNotThreeNumbers", R"({"nodes": [[0,0,0],[1,0]]})", "nodes[1] is not [x, y, z]"},
        FileCase{"NodeNotNumbers", R"({"nodes": [[0,"a",0]]})", "nodes[0] is not [x, y, z]"},
        FileCase{"RoadsNotAList", R"({"nodes": [[0,0,0]], "oneWay": {"a": 1}})", "\"oneWay\" is not a list"},
        FileCase{"RoadNotAPair", R"({"nodes": [[0,0,0],[1,0,0]], "twoWay": [[0,1,2]]})", "twoWay[0] is not [from, to]"},
        FileCase{"RoadNegativeIndex", R"({"nodes": [[0,0,0],[1,0,0]], "twoWay": [[-1,1]]})",
                 "twoWay[0] is not [from, to]"},
        FileCase{"RoadToAMissingNode", R"({"nodes": [[0,0,0],[1,0,0]], "oneWay": [[0,7]]})",
                 "one-way road [0, 7] names a node that does not exist (there are 2)"},
        FileCase{"RoadToItself", R"({"nodes": [[0,0,0],[1,0,0]], "twoWay": [[1,1]]})", "joins a node to itself"},
        FileCase{"RoadOfNoLength", R"({"nodes": [[0,0,0],[0,0,0]], "twoWay": [[0,1]]})", "two nodes at one place"},
        FileCase{"RoadRepeated", R"({"nodes": [[0,0,0],[1,0,0]], "twoWay": [[0,1]], "oneWay": [[1,0]]})",
                 "one-way road [1, 0] repeats a road"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(RoadNetworks, EveryShippedNetworkLoads) {
  const engine::Resources content(engine::Resources::DefaultContentDir());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(content.Dir() / "roads")) {
    // Other kinds of file may lie in the folder without being taken for networks.
    if (entry.path().extension() != ".json") continue;
    std::string error;
    // The stem drops ".json" because LoadText takes content names without it, as in "roads/grid3".
    EXPECT_NE(RoadNetwork::Parse(*content.LoadText("roads/" + entry.path().stem().string()), &error), nullptr)
        << entry.path() << ": " << error;
    ++files;
  }
  // Without this the loop would pass on a folder that holds no networks.
  EXPECT_GE(files, 1);
  // Three by three nodes joined to their neighbours make 3 rows of 2 roads and 3 columns of 2
  // roads: 6 + 6 = 12.
  EXPECT_EQ(Grid3()->Roads().size(), 12u);
}

// A private content folder holds one good and one broken network. The driver first takes the good
// one, then is offered the broken one and a name with no file. Both must return false, log their
// own message and leave the first network in place.
TEST(RoadNetworks, MissingOrRefusedFilesAreLoggedAndLeaveTheDriversNetworkAlone) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "taxi_road_network_test";
  std::filesystem::create_directories(dir / "roads");
  std::ofstream(dir / "roads" / "broken.json") << R"({"nodes": [[0,0,0]], "twoWay": [[0,3]]})";
  // Overwriting matters when an earlier run stopped at a failed ASSERT and so never reached the
  // removal at the end: without it, copying onto the leftover file would be an error.
  std::filesystem::copy_file(engine::Resources::DefaultContentDir() / "roads" / "grid3.json",
                             dir / "roads" / "grid3.json", std::filesystem::copy_options::overwrite_existing);
  {
    TraceRecorder trace;
    engine::Runtime::Options options;
    options.trace = &trace;
    options.contentDir = dir;
    engine::Runtime rt(std::move(options));
    auto& driver = rt.CreateObject("Police").AddComponent<engine::AIDriver>();
    ASSERT_TRUE(driver.SetRoadNetwork("roads/grid3"));
    // Kept as the shared pointer itself, so the later comparisons prove it is the same network and
    // not an equal one loaded again.
    const auto kept = driver.Network();
    EXPECT_FALSE(driver.SetRoadNetwork("roads/broken"));
    EXPECT_FALSE(driver.SetRoadNetwork("roads/nowhere"));
    EXPECT_EQ(driver.Network(), kept);
    EXPECT_THAT(trace.LogLines(),
                Contains("Road network \"roads/broken\" refused: two-way road [0, 3] names a node that does not "
                         "exist (there are 1)"));
    EXPECT_THAT(trace.LogLines(), Contains("Road network \"roads/nowhere\" not found in the content folder"));
    // Loaded once per runtime and shared.
    EXPECT_EQ(engine::LoadRoadNetwork(rt, "roads/grid3"), kept);
  }
  // The inner block has already ended the runtime that was reading from this folder.
  std::filesystem::remove_all(dir);
}

// The expected answer comes from measuring the distance to each road in turn, which is slow but
// simple enough to check by eye. The generator has a fixed seed, so a failing query number can be
// reproduced.
TEST(RoadNetworks, NearestRoadPointMatchesASearchOfEveryRoad) {
  // An irregular town of 150 nodes and about 300 roads of mixed lengths, and queries inside and well outside it.
  engine::Random rng(7);
  std::vector<Vec3> nodes;
  for (int i = 0; i < 150; ++i)
    nodes.push_back({rng.Range(-400.0f, 400.0f), rng.Range(-2.0f, 2.0f), rng.Range(-300.0f, 300.0f)});
  std::vector<RoadNetwork::Road> roads;
  // Holds the pairs of nodes already joined, smaller index first.
  std::set<std::pair<std::size_t, std::size_t>> used;
  while (roads.size() < 300) {
    // Both are indexes into the 150 nodes, so 149 is the highest usable value.
    const auto a = static_cast<std::size_t>(rng.Range(0, 150));
    const auto b = static_cast<std::size_t>(rng.Range(0, 150));
    // Ordering the pair makes 5-2 and 2-5 the same key, (2, 5). Self-joins and repeats are drawn
    // again, because a network with either is refused. The loop counts accepted roads, so it still
    // ends with exactly 300.
    if (a == b || !used.insert(std::minmax(a, b)).second) continue;
    // Roads 0, 3, 6 and so on are one-way, which gives 100 of the 300. The search below ignores
    // direction, so Nearest must do so too.
    roads.push_back({a, b, roads.size() % 3 == 0, 0});
  }
  std::string error;
  const auto network = RoadNetwork::Make(nodes, roads, &error);
  ASSERT_NE(network, nullptr) << error;
  for (int q = 0; q < 400; ++q) {
    // The queries reach 700 by 600 from the middle while the nodes stay within 400 by 300, so many
    // points have the whole town to one side.
    const Vec3 p{rng.Range(-700.0f, 700.0f), rng.Range(-5.0f, 5.0f), rng.Range(-600.0f, 600.0f)};
    float best = std::numeric_limits<float>::infinity();
    for (const auto& r : network->Roads()) {
      const Vec3 a = network->Nodes()[r.from], b = network->Nodes()[r.to];
      // Projects p on the road's line and clamps to its ends. For a = (0, 0, 0), b = (10, 0, 0)
      // and p = (14, 0, 3), t is 140 / 100 = 1.4, clamped to 1, so the nearest point is b at
      // distance 5. The division needs the two nodes to be at different places.
      const float t = std::clamp(Vec3::Dot(p - a, b - a) / Vec3::Dot(b - a, b - a), 0.0f, 1.0f);
      best = std::min(best, Vec3::Distance(Vec3::Lerp(a, b, t), p));
    }
    const RoadNetwork::RoadPoint found = network->Nearest(p);
    ASSERT_NE(found.road, RoadNetwork::npos);
    // Distances are compared rather than road indexes: where roads meet at a node, several can be
    // equally near and any of them is a right answer.
    EXPECT_NEAR(found.distance, best, 1e-3f) << "query " << q;
    // The returned point must also agree with the returned distance, not just the distance with
    // the search.
    EXPECT_NEAR(Vec3::Distance(found.point, p), found.distance, 1e-3f);
  }
  // A network with no nodes or roads is valid, and asking it for the nearest road gives npos
  // rather than failing.
  EXPECT_EQ(RoadNetwork::Make({}, {}, &error)->Nearest({1, 2, 3}).road, RoadNetwork::npos);
}

struct RouteCase {
  const char* name;
  // Each also displaces the street that already joins the same two nodes, whichever way round it
  // is listed.
  std::vector<RoadNetwork::Road> extraOneWay;  // added to a copy of the test town
  Vec3 start, heading, destination;
  // Weighed against distance. From (0, -15) facing north to (0, -29), turning costs 14 plus this
  // value, and going round the block is 15 + 30 + 30 + 30 + 1 = 106. At 25 turning wins with 39;
  // at 500 it loses with 514.
  float turnAroundCost;
  std::vector<Vec3> points;
  // False when no permitted drive reaches the destination; the points then lead to the nearest
  // place that can be reached.
  bool complete;
};
// Test names and failure messages show the case by its name.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class RoadRoutes : public ::testing::TestWithParam<RouteCase> {};

// Plans the case's route and compares its points, its length and whether it arrives. Cases with
// one-way streets get a rebuilt town, as the loaded network is shared as const and cannot be
// altered.
TEST_P(RoadRoutes, AreTheShortestDriveTheRoadsAllow) {
  const RouteCase& c = GetParam();
  std::shared_ptr<const RoadNetwork> network = Grid3();
  if (!c.extraOneWay.empty()) {
    std::vector<RoadNetwork::Road> roads;
    for (const auto& r : network->Roads())
      if (std::none_of(c.extraOneWay.begin(), c.extraOneWay.end(), [&](const RoadNetwork::Road& o) {
            // Compares the ends without regard to order. The two-way street has to go before the
            // one-way one is added, or the pair would be joined twice and the network refused.
            return std::minmax(o.from, o.to) == std::minmax(r.from, r.to);
          }))
        roads.push_back(r);
    roads.insert(roads.end(), c.extraOneWay.begin(), c.extraOneWay.end());
    std::string error;
    network = RoadNetwork::Make(network->Nodes(), roads, &error);
    ASSERT_NE(network, nullptr) << error;
  }
  const RoadNetwork::Route route = network->FindRoute(c.start, c.heading, c.destination, {c.turnAroundCost});
  EXPECT_EQ(route.complete, c.complete);
  std::string got;
  for (const Vec3& p : route.points) got += " (" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
  // Stops the test on a mismatch, since the loop below indexes both lists by the same i. The text
  // shows the x and z of the points actually returned.
  ASSERT_EQ(route.points.size(), c.points.size()) << got;
  float length = 0;
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_NEAR(Vec3::Distance(route.points[i], c.points[i]), 0.0f, 1e-3f) << "point " << i;
    if (i > 0) length += Vec3::Distance(c.points[i - 1], c.points[i]);
  }
  // The length is the distance driven only. A turn on the spot adds nothing to it:
  // TurnsRoundWhenThatIsCheap must report 14, not 14 + 25.
  EXPECT_NEAR(route.length, length, 1e-2f);
}

// Nodes of the test town: 0 (-30, -30), 1 (0, -30), 2 (30, -30), 3 (-30, 0), 4 (0, 0), 5 (30, 0), 6 (-30, 30),
// 7 (0, 30), 8 (30, 30); its streets are two-way unless a case makes some one-way.
INSTANTIATE_TEST_SUITE_P(
    Town, RoadRoutes,
    ::testing::Values(
        RouteCase{"AlongOneRoad", {}, {2, 0, -20}, {0, 0, 1}, {-1, 0, -5}, 25, {{0, 0, -20}, {0, 0, -5}}, true},
        RouteCase{
            "RoundACorner", {}, {0, 0, -20}, {0, 0, 1}, {20, 0, 1}, 25, {{0, 0, -20}, {0, 0, 0}, {20, 0, 0}}, true},
        RouteCase{"FromACrossingTheWayItFacesEast",
                  {},
                  {0, 0, 0.5f},
                  {1, 0, 0},
                  {30, 0, -30},
                  25,
                  {{0, 0, 0}, {30, 0, 0}, {30, 0, -30}},
                  true},
        RouteCase{"FromACrossingTheWayItFacesSouth",
                  {},
                  {0, 0, 0.5f},
                  {0, 0, -1},
                  {30, 0, -30},
                  25,
                  {{0, 0, 0}, {0, 0, -30}, {30, 0, -30}},
                  true},
        RouteCase{
            "TurnsRoundWhenThatIsCheap", {}, {0, 0, -15}, {0, 0, 1}, {0, 0, -29}, 25, {{0, 0, -15}, {0, 0, -29}}, true},
        RouteCase{"GoesRoundTheBlockWhenTurningIsDear",
                  {{2, 5, true, 0}},  // the eastern block cannot be driven round the other way
                  {0, 0, -15},
                  {0, 0, 1},
                  {0, 0, -29},
                  500,
                  {{0, 0, -15}, {0, 0, 0}, {-30, 0, 0}, {-30, 0, -30}, {0, 0, -30}, {0, 0, -29}},
                  true},
        RouteCase{"KeepsToOneWayStreets",
                  {{1, 4, true, 0}, {2, 5, true, 0}},  // northwards only: back south it goes round to the west
                  {0, 0, -1},
                  {0, 0, -1},
                  {0, 0, -20},
                  25,
                  {{0, 0, 0}, {-30, 0, 0}, {-30, 0, -30}, {0, 0, -30}, {0, 0, -20}},
                  true},
        RouteCase{"EndsAsNearAsItCanWhenNothingLeadsThere",
                  {{0, 1, true, 0}, {0, 3, true, 0}},  // node 0 has roads out only
                  {10, 0, -30},
                  {1, 0, 0},
                  {-30, 0, -25},
                  25,
                  {{10, 0, -30}, {0, 0, -30}, {0, 0, 0}, {-30, 0, 0}},
                  false}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(RoadEscapes, RunToTheFarSideAndStayWhereNothingIsFarther) {
  const auto network = Grid3();
  const Vec3 threat{0, 0, 5};
  const RoadNetwork::Route away = network->FindEscape({0, 0, -10}, {0, 0, -1}, threat, {});
  ASSERT_TRUE(away.complete);
  // The start, the corner at node 1 and the end: a shorter route would have stopped on the first
  // street.
  ASSERT_GE(away.points.size(), 3u);
  const Vec3 end = away.points.back();
  // Both southern corners are equally far from the threat, at the root of 30² + 35², about 46.1,
  // so either sign of x is accepted. The northern corners are only about 39.1 away.
  EXPECT_NEAR(std::fabs(end.x), 30.0f, 1e-3f);
  EXPECT_NEAR(end.z, -30.0f, 1e-3f);
  // It never goes nearer the threat than it started.
  for (const Vec3& p : away.points) EXPECT_GE(Vec3::Distance(p, threat), 15.0f - 1e-3f);

  // Starting from the farthest corner there is no better place to run to, so the route is its own
  // starting point and is marked incomplete.
  const RoadNetwork::Route stay = network->FindEscape(end, {0, 0, 1}, threat, {});
  EXPECT_FALSE(stay.complete);
  ASSERT_EQ(stay.points.size(), 1u);
  EXPECT_NEAR(Vec3::Distance(stay.points[0], end), 0.0f, 1e-3f);
}

TEST(RoadEscapes, GoRoundAThreatStandingOnTheWayOut) {
  // From node 4, the far corner 8 (30, 30) by the road through 5 with the threat at (30, 0) is avoided.
  const auto network = Grid3();
  // The threat stands on the street from node 4 to node 5, 22 away from the start.
  const RoadNetwork::Route away = network->FindEscape({0, 0, 0}, {0, 0, 1}, {22, 0, 0}, {});
  ASSERT_TRUE(away.complete);
  // The condition picks out the eastern end of that street, around node 5 at (30, 0), which can be
  // reached directly from the start only by driving past the threat.
  for (const Vec3& p : away.points) EXPECT_FALSE(p.x > 25 && std::fabs(p.z) < 1) << p.x << ", " << p.z;
}

}  // namespace
}  // namespace enginetest
