/*
 * Gives the content tests one way to find, read and convert the game's data files. Relative paths
 * are resolved against ContentDir, the text goes through ReadText, and the JSON and road helpers
 * parse it from there. Chapters lists which files belong together, and parameterised suites run
 * once per entry.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/driving/road_network.h"
#include "platform/math.h"
#include "platform/resources.h"

namespace taxi::test {

// An empty variable counts as unset and gives the default folder.
inline std::filesystem::path ContentDir() {
  const char* dir = std::getenv("TAXI_CONTENT_DIR");
  return dir && *dir ? std::filesystem::path(dir) : engine::Resources::DefaultContentDir();
}

// A missing file yields an empty text without an error, so the failure shows up in whoever parses
// it.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Throws on malformed or empty text, which fails the running test.
inline nlohmann::json ReadJson(const std::string& relative) {
  return nlohmann::json::parse(ReadText(ContentDir() / relative));
}

// May return null after recording the failure, so callers must assert the result before using it.
inline std::shared_ptr<const engine::RoadNetwork> ReadRoads(const std::string& relative) {
  std::string error;
  auto roads = engine::RoadNetwork::Parse(ReadText(ContentDir() / relative), &error);
  EXPECT_TRUE(roads) << relative << ": " << error;
  return roads;
}

// Expects an array of at least three numbers.
inline engine::Vec3 V(const nlohmann::json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }

// The heading of a yaw in degrees, as the engine turns an object by it (0 faces +z, 90 faces +x).
inline engine::Vec3 Heading(float yawDeg) { return engine::Quat::FromEuler({0, yawDeg, 0}) * engine::Vec3{0, 0, 1}; }

struct Chapter {
  std::string name;    // "city" or "offroad"
  std::string levels;  // levels/ride.json or levels/offroad.json
  std::string roads;   // roads/city.json or roads/offroad.json
};

inline const std::vector<Chapter>& Chapters() {
  // A local static is built on first use, so it is ready when suites are registered during static
  // initialisation.
  static const std::vector<Chapter> all = {{"city", "levels/ride.json", "roads/city.json"},
                                           {"offroad", "levels/offroad.json", "roads/offroad.json"}};
  return all;
}

inline std::string ChapterName(const testing::TestParamInfo<Chapter>& info) { return info.param.name; }

}  // namespace taxi::test
