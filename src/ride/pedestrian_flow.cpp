#include "ride/pedestrian_flow.h"

#include <algorithm>
#include <cmath>

namespace taxi {
namespace {

using engine::Vec3;

constexpr float kMaxCrossing = 40;                    // metres: corners farther apart than this are not one crossing
constexpr float kAligned = 0.5f;                      // metres off a line that still counts as on it
constexpr float kCrossingMargin = 1.5;                // seconds of red a walker wants left beyond its crossing time
constexpr float kSideStep = 1.5f;                     // metres a walker steps aside for a car on the pavement
constexpr float kSideStepSpeed = 1.0f;                // m/s
constexpr float kCarAhead = 4.0f, kCarBeside = 2.0f;  // a car this near ahead and beside is in the way
constexpr int kSpawnAttempts = 10;

Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

}  // namespace

PedestrianFlow::PedestrianFlow(const std::vector<Block>& blocks, const TrafficFlow& traffic, const Settings& settings)
    : traffic_(traffic), settings_(settings) {
  random_.Seed(settings.seed);
  const float in = settings.inset;
  // Each block's walk: its four corners, each side walked both ways.
  std::vector<std::size_t> blockOf;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Block& k = blocks[b];
    if (k.maxX - k.minX < 4 * in || k.maxZ - k.minZ < 4 * in) continue;
    const std::size_t first = corners_.size();
    for (const Vec3& at : {Vec3{k.minX + in, 0, k.minZ + in}, Vec3{k.maxX - in, 0, k.minZ + in},
                           Vec3{k.maxX - in, 0, k.maxZ - in}, Vec3{k.minX + in, 0, k.maxZ - in}}) {
      corners_.push_back({at, {}});
      blockOf.push_back(b);
    }
    const Vec3 middle{(k.minX + k.maxX) / 2, 0, (k.minZ + k.maxZ) / 2};
    for (std::size_t i = 0; i < 4; ++i)
      for (const auto& [from, to] :
           {std::pair{first + i, first + (i + 1) % 4}, std::pair{first + (i + 1) % 4, first + i}}) {
        Way w;
        w.from = from;
        w.to = to;
        w.length = Vec3::Distance(corners_[from].at, corners_[to].at);
        const Vec3 d = (corners_[to].at - corners_[from].at).Normalized();
        const Vec3 side{d.z, 0, -d.x};
        w.inward = Vec3::Dot(side, middle - corners_[from].at) > 0 ? side : side * -1.0f;
        corners_[from].ways.push_back(ways_.size());
        ways_.push_back(w);
      }
  }
  // Crossings: two corners of different blocks facing each other across one street, next to a junction with lights;
  // the walkers go on the red light of the cars coming along the street they cross.
  const auto& segments = traffic.Segments();
  std::vector<std::size_t> signalLanes;
  for (std::size_t l = 0; l < segments.size(); ++l) {
    const auto& s = segments[l];
    if (!s.connector && s.junction >= 0 &&
        traffic.Junctions()[static_cast<std::size_t>(s.junction)].control == TrafficFlow::Control::Signals)
      signalLanes.push_back(l);
  }
  for (std::size_t a = 0; a < corners_.size(); ++a)
    for (std::size_t b = 0; b < corners_.size(); ++b) {
      if (a == b || blockOf[a] == blockOf[b]) continue;
      const Vec3 pa = corners_[a].at, pb = corners_[b].at;
      const float d = Vec3::Distance(pa, pb);
      const bool alongX = std::abs(pa.z - pb.z) < kAligned, alongZ = std::abs(pa.x - pb.x) < kAligned;
      if (d > kMaxCrossing || d < 2 * in || (!alongX && !alongZ)) continue;
      const Vec3 mid = (pa + pb) * 0.5f;
      // The lane of the crossed street that ends nearest the crossing, coming towards a junction with lights.
      std::size_t best = segments.size();
      float bestDistance = kMaxCrossing;
      for (std::size_t l : signalLanes) {
        const auto& s = segments[l];
        const Vec3 dir = (s.points.back() - s.points.front()).Normalized();
        // Crossed streets run across the walk.
        if (std::abs(alongX ? dir.x : dir.z) > 0.1f) continue;
        const float gap = Vec3::Distance(Flat(s.points.back()), Flat(mid));
        // The crossing lies beyond the lane's end (between its stop line and the junction) on that street.
        const float past = Vec3::Dot(Flat(mid) - Flat(s.points.back()), dir);
        if (past < 0 || gap >= bestDistance) continue;
        best = l;
        bestDistance = gap;
      }
      if (best == segments.size()) continue;
      Way w;
      w.from = a;
      w.to = b;
      w.length = d;
      w.crossing = true;
      w.lane = best;
      corners_[a].ways.push_back(ways_.size());
      ways_.push_back(w);
    }
  walkers_.resize(static_cast<std::size_t>(std::max(0, settings.walkers)));
}

std::size_t PedestrianFlow::ActiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(walkers_.begin(), walkers_.end(), [](const Walker& w) { return w.active; }));
}

Vec3 PedestrianFlow::Position(const Walker& w) const {
  const Way& way = ways_[w.way];
  const Vec3 a = corners_[way.from].at, b = corners_[way.to].at;
  return a + (b - a) * (way.length > 0 ? w.s / way.length : 0.0f) + way.inward * w.aside;
}

Vec3 PedestrianFlow::Heading(const Walker& w) const {
  const Way& way = ways_[w.way];
  return (corners_[way.to].at - corners_[way.from].at).Normalized();
}

bool PedestrianFlow::MayCross(const Way& way) const {
  return traffic_.LightOf(way.lane) == TrafficFlow::Light::Red &&
         traffic_.SecondsLeft(way.lane) >= way.length / settings_.speed + kCrossingMargin;
}

void PedestrianFlow::Choose(Walker& w, std::size_t corner) {
  const std::vector<std::size_t>& options = corners_[corner].ways;
  if (options.empty()) return;
  // Not straight back the way it came, unless there is no other way.
  const std::size_t back = ways_[w.way].from;
  std::vector<std::size_t> on;
  for (std::size_t o : options)
    if (ways_[o].to != back) on.push_back(o);
  const std::vector<std::size_t>& pick = on.empty() ? options : on;
  w.way = pick[static_cast<std::size_t>(random_.Range(0, static_cast<int>(pick.size())))];
  w.s = 0;
  w.aside = 0;
  w.waiting = ways_[w.way].crossing;
}

void PedestrianFlow::Place(std::size_t index, std::size_t way, float s) {
  Walker& w = walkers_[index];
  w = Walker{};
  w.active = true;
  w.way = way;
  w.s = s;
  w.waiting = ways_[way].crossing && s == 0;
  w.serial = ++serials_;
}

PedestrianFlow::StepReport PedestrianFlow::Step(float dt, const Vec3* player, const std::vector<Vec3>& cars) {
  StepReport report;
  if (dt <= 0 || ways_.empty()) return report;
  for (std::size_t i = 0; i < walkers_.size(); ++i) {
    Walker& w = walkers_[i];
    if (!w.active) continue;
    if (player && Vec3::Distance(Flat(Position(w)), Flat(*player)) > settings_.removeRadius) {
      w = Walker{};
      report.removed.push_back(i);
      continue;
    }
    const Way& way = ways_[w.way];
    if (w.waiting) {
      if (!MayCross(way)) continue;
      w.waiting = false;
      report.crossings.push_back(
          {i, w.way, traffic_.LightOf(way.lane), static_cast<float>(traffic_.SecondsLeft(way.lane))});
    }
    // A car on the pavement in the way: step aside towards the block and wait for it. Not on a crossing, which
    // was started on the cars' red.
    bool blocked = false;
    if (!way.crossing) {
      const Vec3 at = Position(w), forward = Heading(w);
      for (const Vec3& car : cars) {
        const Vec3 rel = Flat(car - at);
        const float ahead = Vec3::Dot(rel, forward);
        if (ahead > -1 && ahead < kCarAhead && (rel - forward * ahead).Length() < kCarBeside) blocked = true;
      }
    }
    if (blocked) {
      w.aside = std::min(kSideStep, w.aside + kSideStepSpeed * dt);
      continue;
    }
    w.aside = std::max(0.0f, w.aside - kSideStepSpeed * dt);
    w.s += settings_.speed * dt;
    if (w.s >= way.length) Choose(w, way.to);
  }
  if (player) {
    for (int a = 0; a < kSpawnAttempts; ++a) {
      auto slot = std::find_if(walkers_.begin(), walkers_.end(), [](const Walker& w) { return !w.active; });
      if (slot == walkers_.end()) break;
      const std::size_t way = static_cast<std::size_t>(random_.Range(0, static_cast<int>(ways_.size())));
      if (ways_[way].crossing) continue;
      const float s = random_.Range(0.0f, ways_[way].length);
      Walker probe;
      probe.way = way;
      probe.s = s;
      const float d = Vec3::Distance(Flat(Position(probe)), Flat(*player));
      if (d < settings_.spawnMin || d > settings_.spawnMax) continue;
      const std::size_t index = static_cast<std::size_t>(slot - walkers_.begin());
      Place(index, way, s);
      slot->figure = random_.Range(0, 1 << 16);
      report.spawned.push_back(index);
    }
  }
  return report;
}

}  // namespace taxi
