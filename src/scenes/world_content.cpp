/*
 * Turns the JSON text of a world document into a WorldDoc, checking shape and ranges on the way.
 * ParseWorldDoc is the way in: it bounds the nesting, parses the text and hands the tree to Read,
 * which walks it section by section through small typed readers. Each reader takes a `where` path
 * naming the value it is looking at, and reports trouble by throwing through Fail. The first
 * failure therefore ends the whole read, and ParseWorldDoc turns it into an error string and an
 * empty result, never a half-filled document.
 */
#include "scenes/world_content.h"

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/json_depth.h"

namespace taxi {
namespace {

using nlohmann::json;

// Joins the path and the complaint into one sentence, such as `boxes[2].yaw is not a number`, so
// `what` has to read on from a name. Being [[noreturn]], it lets callers use the checked value on
// the next line without an else.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + " " + what);
}

// Refuses keys outside the list, so a misspelt optional key is an error instead of silently
// leaving the default: `colour` inside `sun` fails rather than being ignored. It also proves that
// `j` is an object, which is why callers run it before looking at optional keys. A new field must
// be added to its caller's list as well as read.
void OnlyKeys(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
  if (!j.is_object()) Fail(where, "is not an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) Fail(where, "has an unknown key \"" + it.key() + "\"");
  }
}

// The presence test has to come first, because operator[] on a const json does not insert a
// missing key and must not be called for one. The result refers into `j`, so it lives only as long
// as the parsed document.
const json& Required(const json& j, const std::string& where, const char* key) {
  if (!j.contains(key)) Fail(where, std::string("lacks \"") + key + "\"");
  return j[key];
}

float Number(const json& j, const std::string& where) {
  if (!j.is_number()) Fail(where, "is not a number");
  const float v = j.get<float>();
  // Tested after narrowing to float, since a number can be finite as a double and still not fit:
  // 1e39 parses, but is beyond the float range.
  if (!std::isfinite(v)) Fail(where, "is not finite");
  return v;
}

// Braced initialisation evaluates left to right, so the first bad component is the one reported:
// [4, true, 1] under `boxes[2].size` gives `boxes[2].size[1] is not a number`.
engine::Vec3 Vec(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 3) Fail(where, "is not [x, y, z]");
  return {Number(j[0], where + "[0]"), Number(j[1], where + "[1]"), Number(j[2], where + "[2]")};
}

// Takes exactly three components and fixes alpha at 1, so a document cannot give a fourth. The
// components are checked for being finite, not for a range.
engine::Color Rgb(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 3) Fail(where, "is not [r, g, b]");
  return {Number(j[0], where + "[0]"), Number(j[1], where + "[1]"), Number(j[2], where + "[2]"), 1.0f};
}

bool Bool(const json& j, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "is not true or false");
  return j.get<bool>();
}

// Checks only for a non-empty string; whether content of that name exists is not looked up here.
std::string Name(const json& j, const std::string& where) {
  if (!j.is_string() || j.get<std::string>().empty()) Fail(where, "is not a content name");
  return j.get<std::string>();
}

const json& List(const json& doc, const char* key) {
  // Static because a reference to it is returned. An absent list thus reads as an empty one, and
  // the callers' loops simply run zero times.
  static const json empty = json::array();
  if (!doc.contains(key)) return empty;
  if (!doc[key].is_array()) Fail(key, "is not a list");
  return doc[key];
}

WorldDoc::Box ReadBox(const json& j, const std::string& where) {
  OnlyKeys(j, where, {"center", "size", "yaw"});
  WorldDoc::Box box;
  box.center = Vec(Required(j, where, "center"), where + ".center");
  box.size = Vec(Required(j, where, "size"), where + ".size");
  // Every axis must be strictly positive, so a flat box such as [10, 0, 10] is refused; a thin
  // slab needs some height.
  if (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0) Fail(where + ".size", "is not above 0 on every axis");
  if (j.contains("yaw")) box.yaw = Number(j["yaw"], where + ".yaw");
  return box;
}

// Serves both for [x, z] corners and for the traffic pool's [min, max] spawn radius. It does not
// compare the two numbers; ordering is left to the caller.
std::pair<float, float> Pair(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 2) Fail(where, "is not [x, z]");
  return {Number(j[0], where + "[0]"), Number(j[1], where + "[1]")};
}

// Leaves the key check to its callers, because a district carries a `name` beside `min` and `max`
// while the map does not. Both extents must be positive: min [0, 0] with max [10, 0] is refused
// for having no depth in z.
WorldDoc::Area ReadArea(const json& j, const std::string& where) {
  const auto [minX, minZ] = Pair(Required(j, where, "min"), where + ".min");
  const auto [maxX, maxZ] = Pair(Required(j, where, "max"), where + ".max");
  if (maxX <= minX || maxZ <= minZ) Fail(where, "has its max not beyond its min");
  return {minX, minZ, maxX, maxZ};
}

// Reads the junction controls and the optional traffic pool straight into `w`. A throw halfway
// leaves `w` partly filled, which is harmless because Read's local document is discarded with it.
void ReadTrafficRules(const json& doc, WorldDoc& w) {
  const json& junctions = List(doc, "junctions");
  for (std::size_t i = 0; i < junctions.size(); ++i) {
    const std::string where = "junctions[" + std::to_string(i) + "]";
    const json& j = junctions[i];
    OnlyKeys(j, where, {"node", "control", "major", "reach"});
    const json& node = Required(j, where, "node");
    // The parser stores non-negative integers as unsigned, so this one test turns away -1, 2.5 and
    // strings alike. There is no road network at hand here to compare the index with.
    if (!node.is_number_unsigned()) Fail(where + ".node", "is not a node index");
    WorldDoc::Junction junction;
    junction.node = node.get<std::size_t>();
    const json& control = Required(j, where, "control");
    // Comparing the json value itself with a literal is false for any non-string, so a number or
    // null falls through to the final Fail instead of raising a type error.
    if (control == "signals") {
      junction.control = WorldDoc::Control::Signals;
    } else if (control == "giveWay") {
      junction.control = WorldDoc::Control::GiveWay;
      const json& major = Required(j, where, "major");
      if (major != "x" && major != "z") Fail(where + ".major", "is not \"x\" or \"z\"");
      // The check above leaves only "x" or "z", so the string has a first character to take.
      junction.major = major.get<std::string>()[0];
    } else {
      Fail(where + ".control", "is not \"signals\" or \"giveWay\"");
    }
    if (j.contains("reach")) junction.reach = Number(j["reach"], where + ".reach");
    // Stands outside the `contains` test, so the default reach has to satisfy the same limits as a
    // given one.
    if (junction.reach <= 0 || junction.reach > 50) Fail(where + ".reach", "is not above 0 and at most 50");
    w.junctions.push_back(junction);
  }
  if (doc.contains("trafficPool")) {
    const json& t = doc["trafficPool"];
    OnlyKeys(t, "trafficPool", {"cars", "laneOffset", "speedLimit", "spawnRadius", "removeRadius"});
    WorldDoc::TrafficPool pool;
    const json& cars = Required(t, "trafficPool", "cars");
    if (!cars.is_number_unsigned() || cars.get<int>() < 1 || cars.get<int>() > 200)
      Fail("trafficPool.cars", "is not a whole number from 1 to 200");
    pool.cars = cars.get<int>();
    if (t.contains("laneOffset")) pool.laneOffset = Number(t["laneOffset"], "trafficPool.laneOffset");
    if (t.contains("speedLimit")) pool.speedLimit = Number(t["speedLimit"], "trafficPool.speedLimit");
    if (pool.speedLimit <= 0) Fail("trafficPool.speedLimit", "is not above 0");
    if (t.contains("spawnRadius"))
      std::tie(pool.spawnMin, pool.spawnMax) = Pair(t["spawnRadius"], "trafficPool.spawnRadius");
    if (t.contains("removeRadius")) pool.removeRadius = Number(t["removeRadius"], "trafficPool.removeRadius");
    // Checked once all the radii are in, so a mix of given and default values is covered too. The
    // comparisons are strict: spawnRadius [40, 80] with removeRadius 80 is refused, while 81
    // passes.
    if (pool.spawnMin < 0 || pool.spawnMax <= pool.spawnMin || pool.removeRadius <= pool.spawnMax)
      Fail("trafficPool", "needs 0 <= spawn min < spawn max < removeRadius");
    w.trafficPool = pool;
  }
}

// Only `roadNetwork` and `sun` are required; any other section left out keeps WorldDoc's defaults.
// Sections are read in a fixed order, so a document with several mistakes reports the first one
// met here, not the first in the text. A new section needs its key in the list below.
WorldDoc Read(const json& doc) {
  OnlyKeys(doc, "the document",
           {"roadNetwork", "sun", "ambient", "fog", "ground", "terrain", "boxes", "map", "districts", "viewpoints",
            "pavements", "walkers", "junctions", "trafficPool", "props", "traffic", "pedestrians"});
  WorldDoc w;
  w.roadNetwork = Name(Required(doc, "the document", "roadNetwork"), "roadNetwork");

  const json& sun = Required(doc, "the document", "sun");
  OnlyKeys(sun, "sun", {"rotation", "color", "intensity"});
  w.sunRotation = Vec(Required(sun, "sun", "rotation"), "sun.rotation");
  if (sun.contains("color")) w.sunColor = Rgb(sun["color"], "sun.color");
  if (sun.contains("intensity")) w.sunIntensity = Number(sun["intensity"], "sun.intensity");

  if (doc.contains("ambient")) w.ambient = Rgb(doc["ambient"], "ambient");
  if (doc.contains("fog")) {
    const json& fog = doc["fog"];
    OnlyKeys(fog, "fog", {"color", "density"});
    w.fogColor = Rgb(Required(fog, "fog", "color"), "fog.color");
    w.fogDensity = Number(Required(fog, "fog", "density"), "fog.density");
    if (w.fogDensity < 0) Fail("fog.density", "is below 0");
  }
  if (doc.contains("ground")) w.ground = ReadBox(doc["ground"], "ground");
  if (doc.contains("terrain")) {
    OnlyKeys(doc["terrain"], "terrain", {"mesh", "heightfield"});
    w.terrainMesh = Name(Required(doc["terrain"], "terrain", "mesh"), "terrain.mesh");
    if (doc["terrain"].contains("heightfield")) {
      const json& h = doc["terrain"]["heightfield"];
      const std::string where = "terrain.heightfield";
      OnlyKeys(h, where, {"origin", "cell", "columns", "rows", "heights"});
      WorldDoc::TerrainGrid grid;
      grid.origin = Vec(Required(h, where, "origin"), where + ".origin");
      grid.cell = Number(Required(h, where, "cell"), where + ".cell");
      if (grid.cell <= 0) Fail(where + ".cell", "is not above 0");
      // Both dimensions share one check and must be known before `heights` is measured against
      // them. The minimum of 2 guarantees at least one cell each way.
      for (const char* key : {"columns", "rows"}) {
        const json& n = Required(h, where, key);
        if (!n.is_number_unsigned() || n.get<int>() < 2 || n.get<int>() > 4096)
          Fail(where + "." + key, "is not a whole number from 2 to 4096");
        (std::string(key) == "columns" ? grid.columns : grid.rows) = n.get<int>();
      }
      const json& heights = Required(h, where, "heights");
      // The heights form one flat list whose length must match exactly: 3 columns and 2 rows need
      // 6 numbers, and 5 or 7 are refused.
      if (!heights.is_array() || heights.size() != static_cast<std::size_t>(grid.columns) * grid.rows)
        Fail(where + ".heights", "is not a list of columns x rows heights");
      grid.heights.reserve(heights.size());
      for (std::size_t i = 0; i < heights.size(); ++i)
        grid.heights.push_back(Number(heights[i], where + ".heights[" + std::to_string(i) + "]"));
      w.terrainGrid = std::move(grid);
    }
  }

  const json& boxes = List(doc, "boxes");
  for (std::size_t i = 0; i < boxes.size(); ++i)
    w.boxes.push_back(ReadBox(boxes[i], "boxes[" + std::to_string(i) + "]"));

  if (doc.contains("map")) {
    OnlyKeys(doc["map"], "map", {"min", "max"});
    w.map = ReadArea(doc["map"], "map");
  }
  const json& districts = List(doc, "districts");
  for (std::size_t i = 0; i < districts.size(); ++i) {
    const std::string where = "districts[" + std::to_string(i) + "]";
    OnlyKeys(districts[i], where, {"name", "min", "max"});
    w.districts.push_back(
        {Name(Required(districts[i], where, "name"), where + ".name"), ReadArea(districts[i], where)});
  }
  const json& views = List(doc, "viewpoints");
  for (std::size_t i = 0; i < views.size(); ++i) {
    const std::string where = "viewpoints[" + std::to_string(i) + "]";
    OnlyKeys(views[i], where, {"name", "position", "yaw"});
    WorldDoc::Viewpoint v;
    v.name = Name(Required(views[i], where, "name"), where + ".name");
    v.position = Vec(Required(views[i], where, "position"), where + ".position");
    if (views[i].contains("yaw")) v.yaw = Number(views[i]["yaw"], where + ".yaw");
    w.viewpoints.push_back(std::move(v));
  }
  const json& pavements = List(doc, "pavements");
  for (std::size_t i = 0; i < pavements.size(); ++i) {
    const std::string where = "pavements[" + std::to_string(i) + "]";
    const json& p = pavements[i];
    // Unlike the map and districts, a pavement is a flat list of four numbers: [0, 5, 4, 25] spans
    // 0 to 4 in x and 5 to 25 in z.
    if (!p.is_array() || p.size() != 4) Fail(where, "is not [minX, minZ, maxX, maxZ]");
    WorldDoc::Area a{Number(p[0], where + "[0]"), Number(p[1], where + "[1]"), Number(p[2], where + "[2]"),
                     Number(p[3], where + "[3]")};
    if (a.maxX <= a.minX || a.maxZ <= a.minZ) Fail(where, "has its max not beyond its min");
    w.pavements.push_back(a);
  }
  if (doc.contains("walkers")) {
    const json& n = doc["walkers"];
    // Zero is accepted here, whereas a traffic pool needs at least one car.
    if (!n.is_number_unsigned() || n.get<int>() > 200) Fail("walkers", "is not a whole number from 0 to 200");
    w.walkers = n.get<int>();
  }
  ReadTrafficRules(doc, w);

  const json& props = List(doc, "props");
  for (std::size_t i = 0; i < props.size(); ++i) {
    const std::string where = "props[" + std::to_string(i) + "]";
    const json& p = props[i];
    OnlyKeys(p, where, {"mesh", "position", "yaw", "scale", "color", "windows"});
    WorldDoc::Prop prop;
    prop.mesh = Name(Required(p, where, "mesh"), where + ".mesh");
    prop.position = Vec(Required(p, where, "position"), where + ".position");
    if (p.contains("yaw")) prop.yaw = Number(p["yaw"], where + ".yaw");
    // A single number scales all axes alike, so 2 becomes {2, 2, 2}; anything else must be a list
    // of three, one per axis.
    if (p.contains("scale")) {
      if (p["scale"].is_number()) {
        const float s = Number(p["scale"], where + ".scale");
        prop.scale = {s, s, s};
      } else {
        prop.scale = Vec(p["scale"], where + ".scale");
      }
    }
    if (p.contains("color")) prop.color = Rgb(p["color"], where + ".color");
    if (p.contains("windows")) prop.windows = Bool(p["windows"], where + ".windows");
    w.props.push_back(std::move(prop));
  }

  const json& traffic = List(doc, "traffic");
  for (std::size_t i = 0; i < traffic.size(); ++i) {
    const std::string where = "traffic[" + std::to_string(i) + "]";
    const json& t = traffic[i];
    OnlyKeys(t, where, {"points", "loop", "speed"});
    WorldDoc::Traffic path;
    const json& points = Required(t, where, "points");
    // Two points are the least that make a path with any length to it, looping or not.
    if (!points.is_array() || points.size() < 2) Fail(where + ".points", "is not a list of two or more points");
    for (std::size_t k = 0; k < points.size(); ++k)
      path.points.push_back(Vec(points[k], where + ".points[" + std::to_string(k) + "]"));
    if (t.contains("loop")) path.loop = Bool(t["loop"], where + ".loop");
    if (t.contains("speed")) path.speed = Number(t["speed"], where + ".speed");
    // Applies to the default speed as well as a given one; zero is refused along with negatives.
    if (path.speed <= 0) Fail(where + ".speed", "is not above 0");
    w.traffic.push_back(std::move(path));
  }

  const json& peds = List(doc, "pedestrians");
  for (std::size_t i = 0; i < peds.size(); ++i)
    w.pedestrians.push_back(Vec(peds[i], "pedestrians[" + std::to_string(i) + "]"));
  return w;
}

}  // namespace

// Returns the document, or nullopt with the reason in `error`. `error` may be null, and it is left
// untouched on success, so callers should judge by the result rather than by the string. The depth
// is tested on the raw text, before any tree is built from it; the limit of 8 leaves room above
// the four levels the format uses.
std::optional<WorldDoc> ParseWorldDoc(std::string_view text, std::string* error) {
  // The deepest the format nests is four (traffic, a path, its points, a point).
  if (const auto at = engine::FirstTooDeep(text, 8)) {
    if (error) *error = "nests too deep at offset " + std::to_string(*at);
    return std::nullopt;
  }
  // Catches the JSON library's syntax and type errors together with Fail's runtime_error, as both
  // derive from std::exception. `doc` stays alive for the whole of Read, whose references point
  // into it.
  try {
    const json doc = json::parse(text);
    return Read(doc);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace taxi
