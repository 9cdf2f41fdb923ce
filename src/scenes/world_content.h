#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/math.h"

namespace taxi {

// One chapter's static world as read from content/world/<chapter>.json. Positions in metres, world space, y up;
// yaw in degrees about +y, 0 facing +z.
//
//   {"roadNetwork": "roads/city",                        content name of the chapter's road network (required)
//    "sun": {"rotation": [x, y, z], "color": [r, g, b], "intensity": 1},   Euler degrees; required
//    "ambient": [r, g, b],                               optional
//    "fog": {"color": [r, g, b], "density": 0.001},      optional (exponential squared fog)
//    "ground": {"center": [..], "size": [..]},           one static box (optional)
//    "terrain": {"mesh": "meshes/NAME",                  drawn, and collided as one static triangle mesh unless
//                "heightfield": {"origin": [x, y, z], "cell": 15, "columns": 81, "rows": 81,
//                                "heights": [..]}},      it has a heightfield: heights row by row (rows along +z),
//                                                        the first at `origin` (optional)
//    "boxes": [{"center": [..], "size": [..], "yaw": 0}],           static box colliders
//    "map": {"min": [x, z], "max": [x, z]},              what the map camera shows and clamps to (optional)
//    "districts": [{"name": "downtown", "min": [x, z], "max": [x, z]}],   the named parts of the chapter
//    "viewpoints": [{"name": "downtown", "position": [..], "yaw": 90}],   places to look at the chapter from
//    "junctions": [{"node": 12, "control": "signals"},   crossings of the road network with traffic lights, or
//                  {"node": 13, "control": "giveWay", "major": "x", "reach": 15}],   give-way lines on the roads
//                                                                   that do not run along `major` (the x or z
//                                                                   axis); `reach`: node to line, metres (12)
//    "pavements": [[minX, minZ, maxX, maxZ], ..],         the blocks' pavements people walk round
//    "walkers": 40,                                      people kept round the player on them (with a pool)
//    "trafficPool": {"cars": 60, "laneOffset": 3, "speedLimit": 12,
//                    "spawnRadius": [140, 320], "removeRadius": 380},  cars kept round the player (optional)
//    "props": [{"mesh": "meshes/NAME", "position": [..], "yaw": 0, "scale": [..] or s,
//               "color": [r, g, b], "windows": true}],             drawn only; `color` paints the first
//                                                                   submesh, `windows` shares the window panes
//    "traffic": [{"points": [[..], ..], "loop": true, "speed": 10}],  at least two points, speed above 0
//    "pedestrians": [[x, y, z], ..]}
//
// A document with an unknown key, a value of the wrong kind, a non-finite number or a missing required part is
// refused as a whole, the error naming the first problem and where it is ("props[3].position ...").
struct WorldDoc {
  struct Box {
    engine::Vec3 center;
    engine::Vec3 size;
    float yaw = 0;
  };
  struct Prop {
    std::string mesh;
    engine::Vec3 position;
    float yaw = 0;
    engine::Vec3 scale{1, 1, 1};
    std::optional<engine::Color> color;
    bool windows = false;
  };
  struct Area {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  };
  struct District {
    std::string name;
    Area area;
  };
  enum class Control { Signals, GiveWay };
  struct Junction {
    std::size_t node = 0;  // index into the road network's nodes
    Control control = Control::Signals;
    char major = 'x';  // give-way: the axis the roads with the right of way run along
    float reach = 12;  // metres from the node's centre to the stop or give-way line of each road into it
  };
  struct TrafficPool {
    int cars = 0;
    float laneOffset = 3;                  // metres right of a road's centre line
    float speedLimit = 12;                 // m/s
    float spawnMin = 140, spawnMax = 320;  // metres from the player a car may appear at
    float removeRadius = 380;              // a car farther than this is taken away
  };
  struct Traffic {
    std::vector<engine::Vec3> points;
    bool loop = true;
    float speed = 10;  // m/s
  };

  std::string roadNetwork;
  engine::Vec3 sunRotation;  // Euler degrees
  engine::Color sunColor = engine::Color::White();
  float sunIntensity = 1;
  std::optional<engine::Color> ambient;
  std::optional<engine::Color> fogColor;
  float fogDensity = 0;
  std::optional<Box> ground;
  std::string terrainMesh;  // empty: none
  struct TerrainGrid {
    engine::Vec3 origin;
    float cell = 1;
    int columns = 0, rows = 0;
    std::vector<float> heights;
  };
  std::optional<TerrainGrid> terrainGrid;
  std::vector<Box> boxes;
  std::optional<Area> map;
  std::vector<District> districts;
  struct Viewpoint {
    std::string name;
    engine::Vec3 position;
    float yaw = 0;
  };
  std::vector<Viewpoint> viewpoints;
  std::vector<Junction> junctions;
  std::optional<TrafficPool> trafficPool;
  std::vector<Area> pavements;
  int walkers = 0;
  std::vector<Prop> props;
  std::vector<Traffic> traffic;
  std::vector<engine::Vec3> pedestrians;
};

// The document, or nothing with `error` set.
std::optional<WorldDoc> ParseWorldDoc(std::string_view json, std::string* error);

}  // namespace taxi
