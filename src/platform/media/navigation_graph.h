#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace engine {
class Runtime;
}

namespace engine::media {

// Walkable ground as a graph: points (world positions) joined by two-way links along which an agent may walk
// straight. Read from content as JSON:
//   {"points": [[0, 0, 0], [10, 0, 0], [10, 0, 10]], "links": [[0, 1], [1, 2]]}
class NavigationGraph {
 public:
  struct Route {
    std::vector<Vec3> corners;  // from the start position to the destination (or the nearest reachable point)
    bool complete = false;      // false: the destination's part of the graph cannot be reached from the start's
  };

  NavigationGraph() = default;
  // Links naming points out of range, or a point to itself, are dropped.
  NavigationGraph(std::vector<Vec3> points, const std::vector<std::pair<std::size_t, std::size_t>>& links);

  // nullptr and `error` set for malformed text.
  static std::shared_ptr<const NavigationGraph> Parse(const std::string& json, std::string* error = nullptr);

  const std::vector<Vec3>& Points() const { return points_; }
  const std::vector<std::size_t>& Neighbours(std::size_t point) const { return links_[point]; }
  // The point nearest `position` (the lowest index among equals); nothing for an empty graph.
  std::ptrdiff_t Nearest(const Vec3& position) const;

  // The shortest walk (A*, straight-line lengths) from `start` to `destination`: to the point nearest `start`, along
  // links to the point nearest `destination`, then to `destination` itself. When that point cannot be reached, the
  // route ends at the reachable point nearest `destination`, incomplete. An empty graph gives the straight line.
  Route FindRoute(const Vec3& start, const Vec3& destination) const;

 private:
  std::vector<Vec3> points_;
  std::vector<std::vector<std::size_t>> links_;
};

// The runtime's graph of content name `name`, parsed on first use and kept for the runtime's life; nullptr (and a
// log line) when it is missing or malformed.
std::shared_ptr<const NavigationGraph> LoadNavigationGraph(Runtime& rt, const std::string& name);

}  // namespace engine::media
