// The content the chapters and the other builders read: handling records, meshes, sounds and world documents.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content_fixture.h"
#include "platform/graphics/mesh_loader.h"
#include "platform/media/audio_clip.h"
#include "platform/physics/vehicle_handling.h"
#include "platform/resources.h"
#include "scenes/world_content.h"

namespace taxi::test {
namespace {

// The four figures must rise strictly from one taxi to the next, so a tie between neighbours
// fails. Changing one record means checking it against the taxis on both sides.
TEST(TaxiHandling, EachOfTheEightLoadsCleanAndOutdoesTheLast) {
  const engine::Resources content(ContentDir());
  engine::VehicleHandling previous;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("taxi_" + std::to_string(n));
    std::vector<std::string> problems;
    const auto h = engine::VehicleHandling::Load(content, "taxi_" + std::to_string(n), &problems);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The first taxi has nothing before it; previous still holds default values then.
    if (n > 1) {
      EXPECT_GT(h.massKg, previous.massKg);
      EXPECT_GT(h.topSpeedKmh, previous.topSpeedKmh);
      EXPECT_GT(h.engineForceN, previous.engineForceN);
      EXPECT_GT(h.grip, previous.grip);
    }
    previous = h;
  }
}

// The car flag decides whether the footprint checks apply; other meshes need only load, without
// notes and with some geometry.
struct MeshCase {
  const char* name;
  bool car;
};

class ContractMesh : public testing::TestWithParam<MeshCase> {};

// Cars stand centred on the ground, nose along +z, about 4.4 m by 1.8 m, so every car fits the same colliders.
TEST_P(ContractMesh, LoadsAndCarsShareTheCarFootprint) {
  // The name goes in without a file ending, for example "meshes/taxi_1".
  const auto result = engine::graphics::LoadGltfMesh(ContentDir(), std::string("meshes/") + GetParam().name);
  ASSERT_TRUE(result.mesh) << result.error;
  EXPECT_FALSE(result.mesh->Empty());
  EXPECT_TRUE(result.notes.empty());
  if (!GetParam().car) return;
  // The box has to rest on y = 0 and be centred in x and z. A length from 4.25 to 4.55 m passes,
  // and a width from 1.7 to 1.9 m.
  const auto& b = result.mesh->bounds;
  EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
  EXPECT_NEAR(b.Size().z, 4.4f, 0.15f);
  EXPECT_NEAR(b.Size().x, 1.8f, 0.1f);
  EXPECT_NEAR(b.Center().x, 0.0f, 0.01f);
  EXPECT_NEAR(b.Center().z, 0.0f, 0.05f);
}

// The name serves both as the mesh path and as the test's name, so it must be unique and keep to
// letters, digits and underscores.
const MeshCase kMeshes[] = {
    {"taxi_1", true},          {"taxi_2", true},          {"taxi_3", true},         {"taxi_4", true},
    {"taxi_5", true},          {"taxi_6", true},          {"taxi_7", true},         {"taxi_8", true},
    {"police_car", true},      {"other_car", true},       {"traffic_car", true},    {"passenger_boy", false},
    {"passenger_girl", false}, {"passenger_lady", false}, {"passenger_spy", false}, {"passenger_criminal", false},
    {"passenger_cop", false},  {"driver", false},         {"phone", false},         {"coin", false},
    {"arrow", false},          {"tree", false},           {"pine_tree", false},     {"building_low", false},
    {"building_tower", false}, {"bridge", false},         {"city_roads", false},    {"offroad_terrain", false},
    {"offroad_tracks", false}, {"road_straight", false},  {"road_junction", false}, {"street_light", false},
};
INSTANTIATE_TEST_SUITE_P(Meshes, ContractMesh, testing::ValuesIn(kMeshes),
                         [](const testing::TestParamInfo<MeshCase>& i) { return std::string(i.param.name); });

TEST(TaxiMeshes, LookDifferentFromEachOther) {
  std::vector<std::size_t> seen;
  for (int n = 1; n <= 8; ++n) {
    const auto r = engine::graphics::LoadGltfMesh(ContentDir(), "meshes/taxi_" + std::to_string(n));
    ASSERT_TRUE(r.mesh);
    // Paint colour and vertex count together tell the looks apart.
    const auto& paint = r.mesh->materials.front()->BaseColor();
    // The factor keeps the parts apart: with colours from 0 to 1 the paint adds at most 1028, far
    // below 1000003. Red 0.5 and green 0.2 add 498.5 + 6.2, cut to 504. Blue is not counted, so
    // taxis with equal vertex counts must differ in red or green.
    seen.push_back(r.mesh->VertexCount() * 1000003u + static_cast<std::size_t>(paint.r * 997 + paint.g * 31));
  }
  // std::unique drops only neighbouring repeats, hence the sort; getting the end back unchanged
  // means that no two keys were equal.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

// Rows that stop after the two lengths take the defaults below and so describe a mono WAV effect
// or voice.
struct SoundCase {
  const char* name;
  double minSeconds, maxSeconds;
  // Effects and voices: WAV, mono, 22,050 Hz; music and beds: Ogg (44.1 kHz stereo music, 22,050 Hz mono beds).
  const char* ending = ".wav";
  int channels = 1;
  int rate = 22050;
};

class GameSound : public testing::TestWithParam<SoundCase> {};

// The file is found from name and ending, so "coin" reads audio/coin.wav. Both length limits are
// inclusive.
TEST_P(GameSound, HasTheFormatOfItsKindAndFitsItsUse) {
  std::string error;
  const SoundCase& c = GetParam();
  const auto clip =
      engine::media::AudioClip::LoadFile(ContentDir() / "audio" / (std::string(c.name) + c.ending), c.name, &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->Channels(), c.channels);
  EXPECT_EQ(clip->SampleRate(), c.rate);
  EXPECT_GE(clip->Length(), c.minSeconds);
  EXPECT_LE(clip->Length(), c.maxSeconds);
}

// Beds name just the ending and keep the mono 22,050 Hz defaults, while music and jingles also
// override channels and rate. A sound saved in another format needs its row changed with it.
const SoundCase kSounds[] = {
    {"music_menu", 16, 60, ".ogg", 2, 44100},
    {"music_normal", 16, 60, ".ogg", 2, 44100},
    {"music_police_chase", 8, 40, ".ogg", 2, 44100},
    {"music_criminal_chase", 8, 40, ".ogg", 2, 44100},
    {"jingle_level_complete", 2, 7, ".ogg", 2, 44100},
    {"jingle_level_fail", 2, 7, ".ogg", 2, 44100},
    {"bed_city_traffic", 10, 40, ".ogg"},
    {"bed_birds", 10, 40, ".ogg"},
    {"bed_crickets", 10, 40, ".ogg"},
    {"bed_offroad_wind", 10, 40, ".ogg"},
    {"bed_parking_lot", 10, 40, ".ogg"},
    {"button_click", 0.02, 0.5},
    {"warning", 0.1, 2},
    {"coin", 0.1, 2},
    {"coin_add_up", 0.3, 3},
    {"phone_ring", 0.5, 4},
    {"engine_idle", 1, 3},
    {"engine_on_low", 1, 3},
    {"engine_on_high", 1, 3},
    {"engine_off_low", 1, 3},
    {"engine_off_high", 1, 3},
    {"engine_reverse_whine", 0.5, 3},
    {"tyre_squeal", 1, 3},
    {"horn", 0.5, 3},
    {"siren", 2, 6},
    {"collision_light", 0.2, 1.5},
    {"collision_heavy", 0.3, 2},
    {"voice_go_go_go", 0.5, 5},
    {"voice_catch_car", 0.5, 5},
    {"voice_in_hurry", 0.5, 5},
    {"voice_keep_quiet", 0.5, 6},
    {"voice_passenger_call", 2, 8},
    {"voice_driver_call", 2, 8},
};
INSTANTIATE_TEST_SUITE_P(Sounds, GameSound, testing::ValuesIn(kSounds),
                         [](const testing::TestParamInfo<SoundCase>& i) { return std::string(i.param.name); });

// The world file is named after the chapter, and the network it names, once ".json" is added, must
// equal the chapter's own roads entry, or the two would describe different maps.
TEST(WorldDocuments, BothChaptersParseWithTheirParts) {
  for (const Chapter& c : Chapters()) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto doc = ParseWorldDoc(ReadText(ContentDir() / "world" / (c.name + ".json")), &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->roadNetwork + ".json", c.roads);
    // Either source of traffic will do: at least two cars on fixed paths, or a pool.
    EXPECT_TRUE(doc->traffic.size() >= 2u || doc->trafficPool) << "traffic on paths or a pool";
    EXPECT_FALSE(doc->pedestrians.empty());
    EXPECT_FALSE(doc->props.empty());
  }
}

TEST(WorldDocuments, CityHasItsTrafficAndOffroadItsTerrain) {
  std::string error;
  const auto city = ParseWorldDoc(ReadText(ContentDir() / "world/city.json"), &error);
  ASSERT_TRUE(city) << error;
  ASSERT_TRUE(city->trafficPool);
  EXPECT_GE(city->trafficPool->cars, 40);
  EXPECT_LE(city->trafficPool->cars, 80);
  EXPECT_TRUE(city->ground);
  ASSERT_TRUE(city->map);
  EXPECT_GE(city->map->maxX - city->map->minX, 3000.0f);
  EXPECT_GE(city->map->maxZ - city->map->minZ, 3000.0f);
  // A set, so the order of the districts and repeated names do not matter; extra districts are
  // allowed too.
  std::set<std::string> districts;
  for (const auto& d : city->districts) districts.insert(d.name);
  for (const char* d : {"downtown", "residential", "industrial", "park"}) EXPECT_TRUE(districts.count(d)) << d;
  // Both kinds of junction control, on road-network nodes only.
  const auto roads = ReadRoads("roads/city.json");
  ASSERT_TRUE(roads);
  int signals = 0, giveWay = 0;
  for (const auto& j : city->junctions) {
    // A junction refers to its node by index, so the index must stay below the node count; adding
    // or removing nodes can break this.
    EXPECT_LT(j.node, roads->Nodes().size());
    (j.control == WorldDoc::Control::Signals ? signals : giveWay)++;
  }
  EXPECT_GT(signals, 20);
  EXPECT_GT(giveWay, 20);
  // Its viewpoints stand in a lane, facing along the road.
  EXPECT_GE(city->viewpoints.size(), 5u);
  // The nearest road must be within 4 m, and the view must line up with it. Yaw 0 looks along +z,
  // so a road running to +z or to -z gives 1 or -1, and the absolute value accepts both
  // directions.
  for (const auto& v : city->viewpoints) {
    const auto at = roads->Nearest(v.position);
    EXPECT_LT(at.distance, 4.0f) << v.name;
    const auto& road = roads->Roads()[at.road];
    const engine::Vec3 along = (roads->Nodes()[road.to] - roads->Nodes()[road.from]).Normalized();
    const engine::Vec3 facing = engine::Quat::FromEuler({0, v.yaw, 0}) * engine::Vec3{0, 0, 1};
    EXPECT_GT(std::abs(engine::Vec3::Dot(along, facing)), 0.99f) << v.name;
  }
  // The same error string is reused, which is harmless because the city's checks have already
  // passed by here.
  const auto offroad = ParseWorldDoc(ReadText(ContentDir() / "world/offroad.json"), &error);
  ASSERT_TRUE(offroad) << error;
  EXPECT_EQ(offroad->terrainMesh, "meshes/offroad_terrain");
  // Collided as a heightfield whose heights are the drawn mesh's, vertex for vertex.
  ASSERT_TRUE(offroad->terrainGrid);
  const auto loaded = engine::graphics::LoadGltfMesh(ContentDir(), "meshes/offroad_terrain");
  ASSERT_TRUE(loaded.mesh) << loaded.error;
  const auto& grid = *offroad->terrainGrid;
  const auto& positions = loaded.mesh->positions;
  // The mesh may hold more vertices than the grid has heights, but not fewer.
  ASSERT_GE(positions.size(), grid.heights.size());
  // One vertex in 97 is sampled, at 0, 97, 194 and so on, which keeps a large mesh quick to check.
  for (std::size_t i = 0; i < positions.size(); i += 97) {
    const engine::Vec3 p = positions[i];
    // Turns a position back into a grid column; rounding absorbs float error, so 29.999 becomes 30
    // where a plain cast would give 29.
    const int c = static_cast<int>(std::lround((p.x - grid.origin.x) / grid.cell));
    const int r = static_cast<int>(std::lround((p.z - grid.origin.z) / grid.cell));
    // Must come before the lookup below, which would otherwise read outside the heights.
    ASSERT_TRUE(c >= 0 && c < grid.columns && r >= 0 && r < grid.rows);
    // Heights are stored row by row: with 100 columns, row 2 and column 5 are at index 205.
    EXPECT_NEAR(grid.heights[static_cast<std::size_t>(r * grid.columns + c)], p.y, 0.01f) << p.x << ", " << p.z;
  }
}

// The expected text is matched as a part of the message, so the wording around it may change
// freely.
struct BrokenDoc {
  const char* name;
  const char* text;
  const char* expected;  // part of the error
};

class BrokenWorldDocument : public testing::TestWithParam<BrokenDoc> {};

// Refusing is not enough: the message has to name the faulty key or place, so that an author can
// find it in a long document.
TEST_P(BrokenWorldDocument, IsRefusedNamingTheProblem) {
  std::string error;
  EXPECT_FALSE(ParseWorldDoc(GetParam().text, &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Apart from the rows about those two keys and the unparsable one, the documents carry a road
// network and a sun, so the parser's complaint is about the intended fault. Indices in messages
// start at 0: traffic[0].points[1] is the second point of the first path. A speed of 0 and a box
// with height 0 are both refused.
const BrokenDoc kBroken[] = {
    {"NotJson", R"({"roadNetwork": )", "parse"},
    {"NoRoads", R"({"sun": {"rotation": [50, 0, 0]}})", "lacks \"roadNetwork\""},
    {"NoSun", R"({"roadNetwork": "roads/city"})", "lacks \"sun\""},
    {"UnknownKey", R"({"roadNetwork": "roads/city", "sun": {"rotation": [1, 2, 3]}, "weather": 1})",
     "unknown key \"weather\""},
    {"ShortPoint",
     R"({"roadNetwork": "r", "sun": {"rotation": [1, 2, 3]}, "traffic": [{"points": [[0, 0, 0], [1, 0]]}]})",
     "traffic[0].points[1] is not [x, y, z]"},
    {"OnePointPath", R"({"roadNetwork": "r", "sun": {"rotation": [1, 2, 3]}, "traffic": [{"points": [[0, 0, 0]]}]})",
     "two or more points"},
    {"StoppedCar",
     R"({"roadNetwork": "r", "sun": {"rotation": [1, 2, 3]}, "traffic": [{"points": [[0,0,0],[1,0,0]], "speed": 0}]})",
     "traffic[0].speed is not above 0"},
    {"FlatBox",
     R"({"roadNetwork": "r", "sun": {"rotation": [1, 2, 3]}, "boxes": [{"center": [0,0,0], "size": [1,0,1]}]})",
     "boxes[0].size"},
    {"PropWithoutMesh", R"({"roadNetwork": "r", "sun": {"rotation": [1, 2, 3]}, "props": [{"position": [0,0,0]}]})",
     "props[0] lacks \"mesh\""},
    {"TooDeep", R"({"roadNetwork": "r", "sun": {"rotation": [1, 2, 3]}, "props": [[[[[[[[[[0]]]]]]]]]]})", "deep"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BrokenWorldDocument, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenDoc>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace taxi::test
