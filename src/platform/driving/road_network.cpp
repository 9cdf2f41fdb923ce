/*
 * Holds a graph of straight roads between 3D nodes and finds the nearest road point, the way to a
 * destination or a way out from a threat. Parse checks the JSON shape and hands over to Make,
 * which checks the graph, fills the outgoing links and builds a grid over x and z. Both route
 * searches snap the start to a road with StartPoint, seed a priority queue from Sources and turn
 * the chain of predecessors into points with Assemble. LoadRoadNetwork keeps parsed networks per
 * runtime.
 */
#include "platform/driving/road_network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"

namespace engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kMaxCellsPerAxis = 512;

struct RoadNetworkCache {
  std::map<std::string, std::shared_ptr<const RoadNetwork>> networks;
};

// Nearest point of segment ab to p, as the fraction along it.
float Fraction(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = b - a;
  const float len2 = Vec3::Dot(ab, ab);
  // A segment of zero length would divide by zero, so its start is taken. For a segment from x = 0
  // to 10 and p at x = 4 the fraction is 40 / 100 = 0.4; points beyond an end clamp to 0 or 1.
  return len2 > 0 ? std::clamp(Vec3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
}

float SegmentDistance(const Vec3& a, const Vec3& b, const Vec3& p) {
  return Vec3::Distance(Vec3::Lerp(a, b, Fraction(a, b, p)), p);
}

Vec3 ReadNode(const nlohmann::json& j, std::size_t index) {
  const std::string where = "nodes[" + std::to_string(index) + "]";
  if (!j.is_array() || j.size() != 3) throw std::runtime_error(where + " is not [x, y, z]");
  float v[3];
  for (std::size_t k = 0; k < 3; ++k) {
    if (!j[k].is_number()) throw std::runtime_error(where + " is not [x, y, z]");
    v[k] = j[k].get<float>();
    if (!std::isfinite(v[k])) throw std::runtime_error(where + " is not finite");
  }
  return {v[0], v[1], v[2]};
}

void ReadRoads(const nlohmann::json& doc, const char* key, bool oneWay, std::vector<RoadNetwork::Road>& roads) {
  // Both road lists are optional. The check comes first because operator[] on a const json must
  // not be given a missing key.
  if (!doc.contains(key)) return;
  const nlohmann::json& list = doc[key];
  if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list of [from, to]");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& r = list[i];
    // Negative and fractional indices are refused here; whether the node exists is left to Make,
    // which knows the node count.
    if (!r.is_array() || r.size() != 2 || !r[0].is_number_unsigned() || !r[1].is_number_unsigned())
      throw std::runtime_error(std::string(key) + "[" + std::to_string(i) + "] is not [from, to] with node indices");
    roads.push_back({r[0].get<std::size_t>(), r[1].get<std::size_t>(), oneWay, 0});
  }
}

std::string RoadName(const RoadNetwork::Road& r) {
  return std::string(r.oneWay ? "one-way" : "two-way") + " road [" + std::to_string(r.from) + ", " +
         std::to_string(r.to) + "]";
}

}  // namespace

std::shared_ptr<const RoadNetwork> RoadNetwork::Make(std::vector<Vec3> nodes, const std::vector<Road>& roads,
                                                     std::string* error) {
  auto fail = [&](const std::string& what) -> std::shared_ptr<const RoadNetwork> {
    if (error) *error = what;
    return nullptr;
  };
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y) || !std::isfinite(nodes[i].z))
      return fail("nodes[" + std::to_string(i) + "] is not finite");
  std::shared_ptr<RoadNetwork> net(new RoadNetwork());
  net->nodes_ = std::move(nodes);
  net->out_.resize(net->nodes_.size());
  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (const Road& given : roads) {
    Road r = given;
    if (r.from >= net->nodes_.size() || r.to >= net->nodes_.size())
      return fail(RoadName(r) + " names a node that does not exist (there are " + std::to_string(net->nodes_.size()) +
                  ")");
    if (r.from == r.to) return fail(RoadName(r) + " joins a node to itself");
    r.length = Vec3::Distance(net->nodes_[r.from], net->nodes_[r.to]);
    if (!(r.length > 0.01f)) return fail(RoadName(r) + " joins two nodes at one place");
    // The pair is sorted before insertion, so [2, 5] and [5, 2] count as the same road. Two
    // one-way roads in opposite directions between the same nodes are therefore refused as well.
    if (!seen.insert(std::minmax(r.from, r.to)).second) return fail(RoadName(r) + " repeats a road");
    const std::size_t index = net->roads_.size();
    net->roads_.push_back(r);
    // A two-way road is linked from both ends, a one-way road only from its start, so out_ lists
    // just the moves allowed.
    net->out_[r.from].push_back({r.to, index});
    if (!r.oneWay) net->out_[r.to].push_back({r.from, index});
  }
  net->BuildIndex();
  return net;
}

std::shared_ptr<const RoadNetwork> RoadNetwork::Parse(std::string_view json, std::string* error) {
  // Exceptions end here: the JSON parser's and those of the readers above become a null result
  // with the message in error.
  try {
    const nlohmann::json doc = nlohmann::json::parse(json);
    if (!doc.is_object()) throw std::runtime_error("a road network is a JSON object with \"nodes\"");
    for (const auto& [key, value] : doc.items())
      if (key != "nodes" && key != "twoWay" && key != "oneWay")
        throw std::runtime_error("unknown key \"" + key + "\" (expected \"nodes\", \"twoWay\", \"oneWay\")");
    if (!doc.contains("nodes") || !doc["nodes"].is_array())
      throw std::runtime_error("\"nodes\" is missing or not a list of [x, y, z]");
    std::vector<Vec3> nodes;
    for (std::size_t i = 0; i < doc["nodes"].size(); ++i) nodes.push_back(ReadNode(doc["nodes"][i], i));
    std::vector<Road> roads;
    ReadRoads(doc, "twoWay", false, roads);
    ReadRoads(doc, "oneWay", true, roads);
    return Make(std::move(nodes), roads, error);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

// Files each road in every cell its x-z bounding box touches, even cells the road itself misses,
// so Nearest may meet a road more than once. With no roads the grid stays empty and queries have
// to return before touching it.
void RoadNetwork::BuildIndex() {
  if (roads_.empty()) return;
  float maxX = -kInf, maxZ = -kInf, total = 0;
  minX_ = kInf;
  minZ_ = kInf;
  for (const Road& r : roads_) {
    for (const Vec3& p : {nodes_[r.from], nodes_[r.to]}) {
      minX_ = std::min(minX_, p.x);
      minZ_ = std::min(minZ_, p.z);
      maxX = std::max(maxX, p.x);
      maxZ = std::max(maxZ, p.z);
    }
    total += r.length;
  }
  // About one road per cell on a regular grid; bounded so that a vast sparse network stays small.
  const float extent = std::max(maxX - minX_, maxZ - minZ_);
  // Ten roads totalling 1000 over an extent of 300 give max(100, 0.59, 1) = 100, so the longer
  // axis gets 300 / 100 + 1 = 4 cells.
  cell_ = std::max({total / static_cast<float>(roads_.size()), extent / kMaxCellsPerAxis, 1.0f});
  cellsX_ = static_cast<int>((maxX - minX_) / cell_) + 1;
  cellsZ_ = static_cast<int>((maxZ - minZ_) / cell_) + 1;
  cells_.assign(static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsZ_), {});
  auto cellOf = [&](float v, float min, int count) {
    return std::clamp(static_cast<int>((v - min) / cell_), 0, count - 1);
  };
  for (std::size_t i = 0; i < roads_.size(); ++i) {
    const Vec3& a = nodes_[roads_[i].from];
    const Vec3& b = nodes_[roads_[i].to];
    const int x0 = cellOf(std::min(a.x, b.x), minX_, cellsX_), x1 = cellOf(std::max(a.x, b.x), minX_, cellsX_);
    const int z0 = cellOf(std::min(a.z, b.z), minZ_, cellsZ_), z1 = cellOf(std::max(a.z, b.z), minZ_, cellsZ_);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) cells_[static_cast<std::size_t>(z * cellsX_ + x)].push_back(i);
  }
}

RoadNetwork::RoadPoint RoadNetwork::Nearest(const Vec3& p) const {
  RoadPoint best;
  best.road = npos;
  best.distance = kInf;
  if (roads_.empty()) return best;
  const int cx = std::clamp(static_cast<int>(std::floor((p.x - minX_) / cell_)), 0, cellsX_ - 1);
  const int cz = std::clamp(static_cast<int>(std::floor((p.z - minZ_) / cell_)), 0, cellsZ_ - 1);
  auto visit = [&](int x, int z) {
    for (std::size_t i : cells_[static_cast<std::size_t>(z * cellsX_ + x)]) {
      const Vec3& a = nodes_[roads_[i].from];
      const Vec3& b = nodes_[roads_[i].to];
      const float t = Fraction(a, b, p);
      const Vec3 q = Vec3::Lerp(a, b, t);
      const float d = Vec3::Distance(q, p);
      // Equal distances, as at a shared node, go to the lower road index, whichever cell was
      // visited first.
      if (d < best.distance || (d == best.distance && i < best.road)) best = {i, t * roads_[i].length, q, d};
    }
  };
  // Rings of cells around the query's cell, until no cell outside the rings searched can hold anything nearer.
  for (int r = 0;; ++r) {
    for (int x = cx - r; x <= cx + r; ++x)
      for (int z = cz - r; z <= cz + r; ++z) {
        if (x < 0 || z < 0 || x >= cellsX_ || z >= cellsZ_) continue;
        // Only the rim of the square is new; its inside was done by the smaller rings.
        if (std::max(std::abs(x - cx), std::abs(z - cz)) != r) continue;
        visit(x, z);
      }
    // The distance from p to the nearest edge of the searched block that still has cells behind
    // it. With that edge 30 away and a road found at 12, nothing outside can be closer, as a 3D
    // distance is at least the distance in the plane. Once the block covers the grid the bound
    // stays infinite and the loop ends.
    float bound = kInf;
    if (cx - r > 0) bound = std::min(bound, p.x - (minX_ + static_cast<float>(cx - r) * cell_));
    if (cx + r < cellsX_ - 1) bound = std::min(bound, minX_ + static_cast<float>(cx + r + 1) * cell_ - p.x);
    if (cz - r > 0) bound = std::min(bound, p.z - (minZ_ + static_cast<float>(cz - r) * cell_));
    if (cz + r < cellsZ_ - 1) bound = std::min(bound, minZ_ + static_cast<float>(cz + r + 1) * cell_ - p.z);
    if (bound == kInf || best.distance <= std::max(bound, 0.0f)) break;
  }
  return best;
}

// Near a node several roads are about equally close, so the start moves onto the node and the
// outgoing road that best matches heading. On a road of length 30, along = 29 leaves 1 < 2 and
// picks the to node. A node with no outgoing links keeps the plain nearest point.
RoadNetwork::RoadPoint RoadNetwork::StartPoint(const Vec3& position, const Vec3& heading) const {
  RoadPoint at = Nearest(position);
  if (at.road == npos) return at;
  const Road& r = roads_[at.road];
  constexpr float kAtNode = 2.0f;
  std::size_t node = npos;
  if (at.along < kAtNode) node = r.from;
  if (r.length - at.along < kAtNode) node = r.to;
  if (node == npos) return at;
  const Vec3 flat = Vec3{heading.x, 0, heading.z}.Normalized();
  // Below the smallest possible dot product of -1, so the first link is accepted; the margin in
  // the comparison keeps the earlier link when two face almost equally.
  float best = -2;
  for (const Link& l : out_[node]) {
    const Vec3 d = nodes_[l.node] - nodes_[node];
    const float facing = Vec3::Dot(flat, Vec3{d.x, 0, d.z}.Normalized());
    if (facing > best + 1e-4f) {
      best = facing;
      const Road& road = roads_[l.road];
      at.road = l.road;
      at.along = road.from == node ? 0 : road.length;
      at.point = nodes_[node];
      at.distance = Vec3::Distance(position, at.point);
    }
  }
  return at;
}

// Costs of leaving the start by either end of its road. On a two-way road of length 100 with along
// = 30 and heading towards to, that end costs 70 and the other 30 + turnAroundCost; a one-way road
// offers only its to node. at.road must not be npos.
std::vector<RoadNetwork::Source> RoadNetwork::Sources(const RoadPoint& at, const Vec3& heading,
                                                      float turnAroundCost) const {
  const Road& r = roads_[at.road];
  const Vec3 dir = (nodes_[r.to] - nodes_[r.from]).Normalized();
  const float facing = Vec3::Dot(Vec3{heading.x, 0, heading.z}.Normalized(), Vec3{dir.x, 0, dir.z}.Normalized());
  std::vector<Source> sources;
  sources.push_back({r.to, r.length - at.along + (facing < 0 ? turnAroundCost : 0)});
  if (!r.oneWay) sources.push_back({r.from, at.along + (facing > 0 ? turnAroundCost : 0)});
  return sources;
}

// Follows previous back from last to the npos that marks a seed, then reverses the chain. With
// last = npos only the start and end remain. The length is measured from the points, so
// turnAroundCost is not part of it.
RoadNetwork::Route RoadNetwork::Assemble(const RoadPoint& start, const std::vector<std::size_t>& previous,
                                         std::size_t last, const Vec3* end) const {
  Route route;
  route.points.push_back(start.point);
  std::vector<std::size_t> chain;
  for (std::size_t n = last; n != npos; n = previous[n]) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) route.points.push_back(nodes_[*it]);
  if (end) route.points.push_back(*end);
  // Repeated points (a start or end on a node) would give zero-length legs.
  route.points.erase(std::unique(route.points.begin(), route.points.end(),
                                 [](const Vec3& a, const Vec3& b) { return Vec3::Distance(a, b) < 0.01f; }),
                     route.points.end());
  for (std::size_t i = 1; i < route.points.size(); ++i)
    route.length += Vec3::Distance(route.points[i - 1], route.points[i]);
  return route;
}

// A* over the nodes, with roads priced by length and turns on the spot by turnAroundCost. When the
// goal cannot be reached, the route leads to the visited node closest to it and complete stays
// false; with no roads it is a straight line, also incomplete.
RoadNetwork::Route RoadNetwork::FindRoute(const Vec3& start, const Vec3& heading, const Vec3& destination,
                                          const RouteOptions& options) const {
  if (roads_.empty()) return {{start, destination}, false, Vec3::Distance(start, destination)};
  const RoadPoint from = StartPoint(start, heading);
  const RoadPoint to = Nearest(destination);
  const Road& goalRoad = roads_[to.road];
  // Reaching the goal's road at one of its ends leaves this much to drive along it.
  const float viaFrom = to.along;
  // A one-way road cannot be entered from its to end; infinity keeps that choice from beating
  // best.
  const float viaTo = goalRoad.oneWay ? kInf : goalRoad.length - to.along;

  float best = kInf;
  std::size_t bestNode = npos;
  bool direct = false;
  if (from.road == to.road) {
    const Road& r = roads_[from.road];
    // With start and goal on one road, going from along 20 to 50 costs 30, plus the turn if
    // heading points the other way. This is only a first candidate that the search may undercut.
    // On a one-way road with the goal behind, the trip has to go round through the nodes.
    const bool forward = to.along >= from.along;
    if (forward || !r.oneWay) {
      const Vec3 dir = (nodes_[r.to] - nodes_[r.from]).Normalized() * (forward ? 1.0f : -1.0f);
      const bool against = Vec3::Dot(Vec3{heading.x, 0, heading.z}, Vec3{dir.x, 0, dir.z}) < 0;
      best = std::fabs(to.along - from.along) + (against ? options.turnAroundCost : 0);
      direct = true;
    }
  }

  const std::size_t n = nodes_.size();
  std::vector<float> cost(n, kInf);
  std::vector<std::size_t> previous(n, npos);
  // The road each node was reached by: going straight back along it is a turn on the spot.
  std::vector<std::size_t> via(n, npos);
  std::vector<char> closed(n, 0);
  using Entry = std::pair<float, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  // Roads are straight lines, so the straight distance to the goal does not overstate what remains
  // to be driven.
  auto estimate = [&](std::size_t node) { return Vec3::Distance(nodes_[node], to.point); };
  for (const Source& s : Sources(from, heading, options.turnAroundCost)) {
    if (s.cost < cost[s.node]) {
      cost[s.node] = s.cost;
      via[s.node] = from.road;
      open.emplace(s.cost + estimate(s.node), s.node);
    }
  }
  const auto back = [&](std::size_t node, std::size_t road) { return road == via[node] ? options.turnAroundCost : 0; };
  std::size_t closest = npos;
  float closestGap = kInf;
  while (!open.empty()) {
    const auto [f, p] = open.top();
    open.pop();
    // The top entry has the lowest cost plus estimate; once that reaches best, the queue holds
    // nothing cheaper.
    if (f >= best) break;
    // Improved nodes are queued again rather than updated in place, so their older entries are
    // dropped here.
    if (closed[p]) continue;
    closed[p] = 1;
    const float gap = estimate(p);
    if (gap < closestGap) {
      closestGap = gap;
      closest = p;
    }
    if (p == goalRoad.from && cost[p] + viaFrom + back(p, to.road) < best) {
      best = cost[p] + viaFrom + back(p, to.road);
      bestNode = p;
      direct = false;
    }
    if (p == goalRoad.to && cost[p] + viaTo + back(p, to.road) < best) {
      best = cost[p] + viaTo + back(p, to.road);
      bestNode = p;
      direct = false;
    }
    for (const Link& l : out_[p]) {
      const float c = cost[p] + roads_[l.road].length + back(p, l.road);
      if (c < cost[l.node]) {
        cost[l.node] = c;
        previous[l.node] = p;
        via[l.node] = l.road;
        open.emplace(c + estimate(l.node), l.node);
      }
    }
  }
  Route route;
  if (direct) {
    route = Assemble(from, previous, npos, &to.point);
  } else if (bestNode != npos) {
    route = Assemble(from, previous, bestNode, &to.point);
  } else {
    route = Assemble(from, previous, closest, nullptr);
    return route;
  }
  route.complete = true;
  return route;
}

RoadNetwork::Route RoadNetwork::FindEscape(const Vec3& start, const Vec3& heading, const Vec3& threat,
                                           const EscapeOptions& options) const {
  if (roads_.empty()) return {{start}, false, 0};
  const RoadPoint from = StartPoint(start, heading);
  const std::size_t n = nodes_.size();
  // Dijkstra on a cost that makes roads near the threat dear; places are chosen on the plain distance driven.
  std::vector<float> cost(n, kInf);
  std::vector<float> driven(n, kInf);
  std::vector<std::size_t> previous(n, npos);
  std::vector<std::size_t> via(n, npos);
  std::vector<char> closed(n, 0);
  using Entry = std::pair<float, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const float radius = std::max(options.dangerRadius, 0.01f);
  // The factor is 1 at radius or beyond and rises to 5 at the threat. With radius 40, a road
  // passing at 10 gets 1 + 4 * 0.75 = 4, so 50 driven counts as 200.
  auto danger = [&](const Vec3& a, const Vec3& b) {
    return 1.0f + 4.0f * std::max(0.0f, 1.0f - SegmentDistance(a, b, threat) / radius);
  };
  for (const Source& s : Sources(from, heading, options.turnAroundCost)) {
    const float c = s.cost * danger(from.point, nodes_[s.node]);
    if (c < cost[s.node]) {
      cost[s.node] = c;
      driven[s.node] = s.cost;
      via[s.node] = from.road;
      open.emplace(c, s.node);
    }
  }
  // Worth going only for a place clearly farther from the threat than where it is.
  constexpr float kWorthIt = 5;
  std::size_t bestNode = npos;
  // With the start 30 from the threat a place has to score above 35. A node 50 from the threat
  // after 120 driven scores 50 - 12 = 38 and qualifies.
  float bestScore = Vec3::Distance(from.point, threat) + kWorthIt;
  while (!open.empty()) {
    const auto [c0, p] = open.top();
    open.pop();
    // The horizon limits the weighted cost, so the search reaches less far along roads near the
    // threat.
    if (c0 > options.horizon) break;
    if (closed[p]) continue;
    closed[p] = 1;
    const float score = Vec3::Distance(nodes_[p], threat) - 0.1f * driven[p];
    if (score > bestScore) {
      bestScore = score;
      bestNode = p;
    }
    for (const Link& l : out_[p]) {
      const float length = roads_[l.road].length;
      const float c =
          cost[p] + length * danger(nodes_[p], nodes_[l.node]) + (l.road == via[p] ? options.turnAroundCost : 0.0f);
      if (c < cost[l.node]) {
        cost[l.node] = c;
        driven[l.node] = driven[p] + length;
        previous[l.node] = p;
        via[l.node] = l.road;
        open.emplace(c, l.node);
      }
    }
  }
  if (bestNode == npos) return {{from.point}, false, 0};
  Route route = Assemble(from, previous, bestNode, nullptr);
  route.complete = true;
  return route;
}

// Only a successful parse is cached; a missing or refused network is looked up and logged again at
// each call. Callers using the same name share one const network.
std::shared_ptr<const RoadNetwork> LoadRoadNetwork(Runtime& rt, const std::string& name) {
  auto& cache = rt.Statics<RoadNetworkCache>().networks;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto text = rt.Content().LoadText(name);
  if (!text) {
    rt.Log("Road network \"" + name + "\" not found in the content folder");
    return nullptr;
  }
  std::string error;
  auto network = RoadNetwork::Parse(*text, &error);
  if (!network) {
    rt.Log("Road network \"" + name + "\" refused: " + error);
    return nullptr;
  }
  cache[name] = network;
  return network;
}

}  // namespace engine
