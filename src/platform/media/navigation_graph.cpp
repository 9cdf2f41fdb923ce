/*
 * Stores points with two-way links and finds shortest routes over them. LoadNavigationGraph
 * fetches text by content name, Parse validates it and builds the graph, and the result is shared
 * through a cache held by the runtime. FindRoute ties the start and destination to their nearest
 * points, searches between those and returns corners to walk. Sorted neighbour lists and index
 * tie-breaks make the result repeatable.
 */
#include "platform/media/navigation_graph.h"

#include <algorithm>
#include <limits>
#include <map>
#include <queue>
#include <stdexcept>

#include "platform/media/content_json.h"
#include "platform/runtime.h"

namespace engine::media {
namespace {

struct NavigationGraphCache {
  std::map<std::string, std::shared_ptr<const NavigationGraph>> graphs;
};

// Skips a point equal to the last corner, so that a start lying exactly on a graph point adds no
// leg of zero length.
void AppendCorner(std::vector<Vec3>& corners, const Vec3& p) {
  if (corners.empty() || !(corners.back() == p)) corners.push_back(p);
}

}  // namespace

// points_ has to be declared before links_, because the parameter is moved from and the second
// initialiser reads the size of the member.
NavigationGraph::NavigationGraph(std::vector<Vec3> points,
                                 const std::vector<std::pair<std::size_t, std::size_t>>& links)
    : points_(std::move(points)), links_(points_.size()) {
  for (const auto& [a, b] : links) {
    if (a >= points_.size() || b >= points_.size() || a == b) continue;
    // Looking in one list is enough, since each link is entered in both lists together.
    if (std::find(links_[a].begin(), links_[a].end(), b) != links_[a].end()) continue;
    links_[a].push_back(b);
    links_[b].push_back(a);
  }
  // Makes the neighbour order independent of the order in which links were given.
  for (auto& l : links_) std::sort(l.begin(), l.end());
}

std::shared_ptr<const NavigationGraph> NavigationGraph::Parse(const std::string& json, std::string* error) {
  try {
    const nlohmann::json doc = nlohmann::json::parse(json);
    // contains comes first because indexing a const JSON object with a missing key is undefined.
    if (!doc.is_object() || !doc.contains("points") || !doc["points"].is_array())
      throw std::runtime_error("a graph must be {\"points\": [[x, y, z], ...], \"links\": [[i, j], ...]}");
    std::vector<Vec3> points;
    for (const auto& p : doc["points"]) points.push_back(content::ReadVec3(p, "a graph point"));
    std::vector<std::pair<std::size_t, std::size_t>> links;
    if (doc.contains("links")) {
      if (!doc["links"].is_array()) throw std::runtime_error("links must be an array of [i, j]");
      for (const auto& l : doc["links"]) {
        // The unsigned test rejects negative and fractional indices before they are converted.
        if (!l.is_array() || l.size() != 2 || !l[0].is_number_unsigned() || !l[1].is_number_unsigned())
          throw std::runtime_error("a link must be [i, j] with point indices");
        const auto a = l[0].get<std::size_t>();
        const auto b = l[1].get<std::size_t>();
        // Stricter than the constructor, which silently drops such links: with 3 points, [0, 3]
        // and [1, 1] both fail the whole parse.
        if (a >= points.size() || b >= points.size() || a == b)
          throw std::runtime_error("link [" + std::to_string(a) + ", " + std::to_string(b) + "] names no two points");
        links.emplace_back(a, b);
      }
    }
    return std::make_shared<const NavigationGraph>(std::move(points), links);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

std::ptrdiff_t NavigationGraph::Nearest(const Vec3& position) const {
  std::ptrdiff_t best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const float d = Vec3::Distance(points_[i], position);
    // The strict comparison keeps the lowest index on a tie. With no points, best stays -1, which
    // FindRoute tests for.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<std::ptrdiff_t>(i);
    }
  }
  return best;
}

// For points (0,0,0), (10,0,0), (10,0,10) linked in a row, a walk from (1,0,0) to (10,0,12) uses
// points 0 and 2 as its ends. The corners are the start, the three points and the destination, 1 +
// 10 + 10 + 2 = 23 metres in all.
NavigationGraph::Route NavigationGraph::FindRoute(const Vec3& start, const Vec3& destination) const {
  Route route;
  route.corners.push_back(start);
  const std::ptrdiff_t from = Nearest(start);
  const std::ptrdiff_t to = Nearest(destination);
  if (from < 0 || to < 0) {
    AppendCorner(route.corners, destination);
    route.complete = true;
    return route;
  }
  const auto source = static_cast<std::size_t>(from);
  const auto goal = static_cast<std::size_t>(to);
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> cost(points_.size(), inf);
  std::vector<std::ptrdiff_t> previous(points_.size(), -1);
  std::vector<char> closed(points_.size(), 0);
  // Ordered by estimated total, then by point index, so that equal routes are chosen the same way every run.
  using Entry = std::pair<float, std::size_t>;
  // std::greater puts the smallest estimate on top; the default order would give the largest.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[source] = 0;
  open.emplace(Vec3::Distance(points_[source], points_[goal]), source);
  std::size_t closest = source;  // reached point nearest the goal, for an incomplete route
  float closestGap = Vec3::Distance(points_[source], points_[goal]);
  while (!open.empty()) {
    const std::size_t p = open.top().second;
    open.pop();
    // A point is queued again whenever a cheaper way to it turns up, so older entries remain and
    // are skipped here.
    if (closed[p]) continue;
    closed[p] = 1;
    const float gap = Vec3::Distance(points_[p], points_[goal]);
    if (gap < closestGap || (gap == closestGap && p < closest)) {
      closestGap = gap;
      closest = p;
    }
    // Stops when the goal is taken from the queue, not when it is first seen, because a cheaper
    // way could still turn up before that. The straight-line estimate never exceeds the real walk,
    // so the cost is final here.
    if (p == goal) break;
    for (std::size_t n : links_[p]) {
      if (closed[n]) continue;
      const float c = cost[p] + Vec3::Distance(points_[p], points_[n]);
      if (c < cost[n]) {
        cost[n] = c;
        previous[n] = static_cast<std::ptrdiff_t>(p);
        open.emplace(c + Vec3::Distance(points_[n], points_[goal]), n);
      }
    }
  }
  route.complete = closed[goal] != 0;
  const std::size_t end = route.complete ? goal : closest;
  std::vector<std::size_t> chain;
  // Follows the predecessors from the end back to the source, whose entry is -1; the chain is
  // therefore added in reverse.
  for (std::ptrdiff_t p = static_cast<std::ptrdiff_t>(end); p >= 0; p = previous[static_cast<std::size_t>(p)])
    chain.push_back(static_cast<std::size_t>(p));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) AppendCorner(route.corners, points_[*it]);
  if (route.complete) AppendCorner(route.corners, destination);
  return route;
}

// Failures are not cached, so a missing or malformed graph is read and logged again at the next
// call.
std::shared_ptr<const NavigationGraph> LoadNavigationGraph(Runtime& rt, const std::string& name) {
  auto& cache = rt.Statics<NavigationGraphCache>().graphs;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto text = rt.Content().LoadText(name);
  if (!text) {
    rt.Log("Navigation graph \"" + name + "\" not found in the content folder");
    return nullptr;
  }
  std::string error;
  auto graph = NavigationGraph::Parse(*text, &error);
  if (!graph) {
    rt.Log("Navigation graph \"" + name + "\" is malformed: " + error);
    return nullptr;
  }
  cache[name] = graph;
  return graph;
}

}  // namespace engine::media
