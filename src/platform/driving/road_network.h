#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

class Runtime;

// The roads cars may drive: nodes (world positions, usually crossings and bends) joined by straight roads, two-way or
// one-way. Read from content as JSON (content/roads/):
//
//   {"nodes": [[0, 0, 0], [30, 0, 0], [30, 0, 30]],
//    "twoWay": [[0, 1]],
//    "oneWay": [[1, 2]]}           // driven from the first node to the second only
//
// Every key but "nodes" is optional; a node may have no road (nothing reaches it). A file with anything else (an
// unknown key, a node that is not three finite numbers, a road naming a node that does not exist, joining a node to
// itself or two nodes at one place, or repeating a road) is refused as a whole, with the first problem named.
//
// Queries work on the roads themselves, not only the nodes: the point of a road nearest a position, and routes from
// a position and heading to the road point nearest a destination. Nearest-road queries use a grid over the roads,
// so they cost about the same on a city as on a block.
class RoadNetwork {
 public:
  struct Road {
    std::size_t from = 0, to = 0;
    bool oneWay = false;  // only from `from` to `to`
    float length = 0;     // metres
  };
  // A place on a road: `along` metres from its `from` node.
  struct RoadPoint {
    std::size_t road = 0;
    float along = 0;
    Vec3 point;
    float distance = 0;  // from the query position, metres
  };
  struct Route {
    std::vector<Vec3> points;  // from the start's road point through the nodes to the end's road point
    bool complete = false;     // false: the destination cannot be reached; the route ends where it gets closest
    float length = 0;          // metres along the points
  };
  struct RouteOptions {
    // Added for a turn on the spot: a start that drives off against the heading, or going straight back along the
    // road a crossing was reached by. Metres.
    float turnAroundCost = 25;
  };
  struct EscapeOptions {
    float turnAroundCost = 25;
    // Roads nearer the threat than this cost up to five times their length, so that an escape goes round it.
    float dangerRadius = 40;
    // How far (in route cost, metres) the search looks for a place to run to.
    float horizon = 600;
  };

  // Validates as the file format does; nullptr and `error` set on the first problem.
  static std::shared_ptr<const RoadNetwork> Make(std::vector<Vec3> nodes, const std::vector<Road>& roads,
                                                 std::string* error);
  static std::shared_ptr<const RoadNetwork> Parse(std::string_view json, std::string* error);

  const std::vector<Vec3>& Nodes() const { return nodes_; }
  const std::vector<Road>& Roads() const { return roads_; }
  bool Empty() const { return roads_.empty(); }

  // The nearest point on any road; nothing (road == npos) when there are no roads.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  RoadPoint Nearest(const Vec3& position) const;

  // The shortest drive (A*, road lengths) from `start`, facing `heading`, onto its nearest road, to the road point
  // nearest `destination`, keeping to one-way roads' directions. No roads: the straight line, incomplete.
  Route FindRoute(const Vec3& start, const Vec3& heading, const Vec3& destination, const RouteOptions& options) const;
  // A drive away from `threat`: to the reachable node (within the horizon) that is farthest from it, less a tenth of
  // the distance driven to get there, by a way that keeps off roads near it. When no node is at least 5 m farther
  // from the threat than the start, the route is the start's road point alone (stay), incomplete.
  Route FindEscape(const Vec3& start, const Vec3& heading, const Vec3& threat, const EscapeOptions& options) const;

 private:
  struct Link {
    std::size_t node;
    std::size_t road;
  };
  struct Source {
    std::size_t node;
    float cost;
  };

  RoadNetwork() = default;
  void BuildIndex();
  // The nearest road point; at a node (within a couple of metres), the road leaving it closest to `heading`.
  RoadPoint StartPoint(const Vec3& position, const Vec3& heading) const;
  std::vector<Source> Sources(const RoadPoint& at, const Vec3& heading, float turnAroundCost) const;
  Route Assemble(const RoadPoint& start, const std::vector<std::size_t>& previous, std::size_t last,
                 const Vec3* end) const;

  std::vector<Vec3> nodes_;
  std::vector<Road> roads_;
  std::vector<std::vector<Link>> out_;  // roads that may be driven from each node
  // Grid over x and z: the roads whose bounds touch each cell.
  float minX_ = 0, minZ_ = 0, cell_ = 1;
  int cellsX_ = 0, cellsZ_ = 0;
  std::vector<std::vector<std::size_t>> cells_;
};

// The runtime's road network of content name `name` (e.g. "roads/grid3"), parsed on first use and kept for the
// runtime's life; nullptr and a log line ("Road network \"NAME\" ...") when it is missing or refused.
std::shared_ptr<const RoadNetwork> LoadRoadNetwork(Runtime& rt, const std::string& name);

}  // namespace engine
