#include "ride/traffic_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace taxi {
namespace {

using engine::Vec3;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Car following (an intelligent-driver model): acceleration, comfortable braking, the gap kept at rest and the
// time gap kept while moving.
constexpr float kAccel = 1.6f;
constexpr float kComfortBrake = 2.5f;
constexpr float kHardBrake = 9.0f;
constexpr float kRestGap = 2.0f;
constexpr float kTimeGap = 1.2f;
// The least a car keeps to what is ahead of it, whatever the model says.
constexpr float kMinimumGap = 0.5f;
constexpr float kLineMargin = 0.3f;  // where a car waiting at a line stops, short of it
// Two connectors whose paths come closer than this (centre lines, metres) cannot be driven at the same time.
constexpr float kConflictDistance = 2.6f;
constexpr float kBendReach = 4.0f;    // lanes stop this far from a node that is only a bend
constexpr float kDecisionReach = 30;  // a car asks for the junction this far from its line
constexpr float kSpawnRoom = 14;      // no car this near (along the lane) where one appears
// Room on the lane beyond a junction before a car may enter it: a car length and the gap at rest.
constexpr float kEntryRoom = TrafficFlow::kCarLength + kRestGap + 1;
// A car on a give-way road lets a car on the main road go when it is nearer its line than this or this many
// seconds away.
constexpr float kGiveWayDistance = 25;
constexpr float kGiveWaySeconds = 5;
// A car at a give-way line only asks for the junction once it is at the line and can see the main road.
constexpr float kGiveWayReach = 8;
constexpr int kSpawnAttemptsPerStep = 12;
constexpr float kObstacleJunctionMargin = 8;  // metres beyond a junction's lines where the taxi holds it
// A car this near behind the taxi for this long, standing, is taken away: the taxi may be waiting for it to move.
constexpr float kObstacleClose = 1;
constexpr float kObstacleBlockSeconds = 4;
constexpr float kHitAgainSeconds = 12;  // from one hit
constexpr int kConnectorPieces = 10;

Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

Vec3 RightOf(const Vec3& direction) { return Vec3{direction.z, 0, -direction.x}.Normalized(); }

void Measure(TrafficFlow::Segment& s) {
  s.along.assign(s.points.size(), 0);
  for (std::size_t i = 1; i < s.points.size(); ++i)
    s.along[i] = s.along[i - 1] + Vec3::Distance(s.points[i - 1], s.points[i]);
  s.length = s.along.empty() ? 0 : s.along.back();
}

float SegmentDistance(const TrafficFlow::Segment& a, const TrafficFlow::Segment& b) {
  float best = kInfinity;
  for (const Vec3& p : a.points)
    for (const Vec3& q : b.points) best = std::min(best, Vec3::Distance(Flat(p), Flat(q)));
  return best;
}

}  // namespace

std::unique_ptr<TrafficFlow> TrafficFlow::Make(std::shared_ptr<const engine::RoadNetwork> roads,
                                               const std::vector<Junction>& junctions, const Settings& settings,
                                               std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<TrafficFlow>();
  };
  if (!roads || roads->Empty()) return fail("no roads to drive on");
  if (settings.cars < 0) return fail("a pool of fewer than no cars");
  std::unique_ptr<TrafficFlow> flow(new TrafficFlow());
  flow->roads_ = std::move(roads);
  flow->settings_ = settings;
  flow->junctionOfNode_.assign(flow->roads_->Nodes().size(), -1);
  for (const Junction& j : junctions) {
    if (j.node >= flow->roads_->Nodes().size())
      return fail("a junction at node " + std::to_string(j.node) + ", which the roads lack");
    flow->junctionOfNode_[j.node] = static_cast<int>(flow->junctions_.size());
    flow->junctions_.push_back(j);
  }
  flow->random_.Seed(settings.seed);
  flow->BuildLanes();
  flow->BuildConnectors();
  flow->cars_.resize(static_cast<std::size_t>(settings.cars));
  flow->onSegment_.resize(flow->segments_.size());
  flow->holders_.assign(flow->segments_.size(), 0);
  return flow;
}

void TrafficFlow::BuildLanes() {
  const auto& nodes = roads_->Nodes();
  std::vector<int> degree(nodes.size(), 0);
  for (const auto& road : roads_->Roads()) {
    ++degree[road.from];
    ++degree[road.to];
  }
  junctionReach_.assign(nodes.size(), kBendReach);
  for (std::size_t n = 0; n < nodes.size(); ++n)
    if (junctionOfNode_[n] >= 0) junctionReach_[n] = junctions_[static_cast<std::size_t>(junctionOfNode_[n])].reach;
  auto addLane = [&](std::size_t road, std::size_t from, std::size_t to) {
    const Vec3 a = nodes[from], b = nodes[to];
    const Vec3 direction = (b - a).Normalized();
    const float length = Vec3::Distance(a, b);
    const float ra = std::min(junctionReach_[from], length * 0.3f), rb = std::min(junctionReach_[to], length * 0.3f);
    const Vec3 right = RightOf(direction) * settings_.laneOffset;
    Segment lane;
    lane.points = {a + direction * ra + right, b - direction * rb + right};
    Measure(lane);
    lane.road = road;
    lane.fromNode = from;
    lane.toNode = to;
    lane.lightGroup = std::abs(direction.x) >= std::abs(direction.z) ? 0 : 1;
    lane.junction = junctionOfNode_[to];
    if (lane.junction >= 0) {
      const Junction& j = junctions_[static_cast<std::size_t>(lane.junction)];
      const bool alongX = lane.lightGroup == 0;
      lane.yields = j.control == Control::GiveWay && (j.major == 'x') != alongX;
    }
    lanes_.push_back(segments_.size());
    segments_.push_back(std::move(lane));
  };
  const auto& roadList = roads_->Roads();
  for (std::size_t r = 0; r < roadList.size(); ++r) {
    addLane(r, roadList[r].from, roadList[r].to);
    if (!roadList[r].oneWay) addLane(r, roadList[r].to, roadList[r].from);
  }
  lanesInto_.assign(nodes.size(), {});
  for (std::size_t l : lanes_) lanesInto_[segments_[l].toNode].push_back(l);
}

void TrafficFlow::BuildConnectors() {
  const std::size_t laneCount = segments_.size();
  std::vector<std::vector<std::size_t>> leaving(roads_->Nodes().size());
  for (std::size_t l = 0; l < laneCount; ++l) leaving[segments_[l].fromNode].push_back(l);
  std::vector<std::vector<std::size_t>> atNode(roads_->Nodes().size());
  for (std::size_t l = 0; l < laneCount; ++l) {
    const std::size_t node = segments_[l].toNode;
    std::vector<std::size_t> outs;
    for (std::size_t m : leaving[node])
      if (segments_[m].toNode != segments_[l].fromNode) outs.push_back(m);
    if (outs.empty()) outs = leaving[node];  // a dead end: turn back
    for (std::size_t m : outs) {
      const Segment& in = segments_[l];
      const Segment& out = segments_[m];
      const Vec3 p0 = in.points.back(), p3 = out.points.front();
      const Vec3 d0 = (in.points.back() - in.points.front()).Normalized();
      const Vec3 d1 = (out.points.back() - out.points.front()).Normalized();
      const float k = std::max(2.0f, Vec3::Distance(p0, p3) * 0.5f);
      const Vec3 p1 = p0 + d0 * k, p2 = p3 - d1 * k;
      Segment c;
      c.connector = true;
      c.fromLane = l;
      c.toLane = m;
      c.turn = Vec3::Dot(d0, d1) < 0.7f;
      for (int i = 0; i <= kConnectorPieces; ++i) {
        const float t = static_cast<float>(i) / kConnectorPieces, u = 1 - t;
        c.points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
      }
      Measure(c);
      segments_[l].exits.push_back(segments_.size());
      atNode[node].push_back(segments_.size());
      segments_.push_back(std::move(c));
    }
  }
  // Connectors of one junction that cross, merge, or leave the same lane exclude each other.
  for (const auto& group : atNode)
    for (std::size_t i = 0; i < group.size(); ++i)
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        Segment& a = segments_[group[i]];
        Segment& b = segments_[group[j]];
        if (a.fromLane == b.fromLane || a.toLane == b.toLane || SegmentDistance(a, b) < kConflictDistance) {
          a.conflicts.push_back(group[j]);
          b.conflicts.push_back(group[i]);
        }
      }
}

std::size_t TrafficFlow::ActiveCount() const {
  return static_cast<std::size_t>(std::count_if(cars_.begin(), cars_.end(), [](const Car& c) { return c.active; }));
}

TrafficFlow::Light TrafficFlow::LightOf(std::size_t lane) const {
  const Segment& s = segments_[lane];
  if (s.connector || s.junction < 0) return Light::Green;
  const Junction& j = junctions_[static_cast<std::size_t>(s.junction)];
  if (j.control != Control::Signals) return Light::Green;
  const double phase = settings_.greenSeconds + settings_.amberSeconds + settings_.allRedSeconds;
  const double cycle = 2 * phase;
  // Each junction starts its cycle at its own point, so that the city's lights do not all change at once.
  const double offset = std::fmod(static_cast<double>(j.node) * 7.31, cycle);
  double t = std::fmod(time_ + offset + (s.lightGroup == 1 ? phase : 0.0), cycle);
  if (t < settings_.greenSeconds) return Light::Green;
  if (t < settings_.greenSeconds + settings_.amberSeconds) return Light::Amber;
  return Light::Red;
}

double TrafficFlow::SecondsLeft(std::size_t lane) const {
  const Segment& s = segments_[lane];
  if (s.connector || s.junction < 0) return kInfinity;
  const Junction& j = junctions_[static_cast<std::size_t>(s.junction)];
  if (j.control != Control::Signals) return kInfinity;
  const double phase = settings_.greenSeconds + settings_.amberSeconds + settings_.allRedSeconds;
  const double cycle = 2 * phase;
  const double offset = std::fmod(static_cast<double>(j.node) * 7.31, cycle);
  const double t = std::fmod(time_ + offset + (s.lightGroup == 1 ? phase : 0.0), cycle);
  if (t < settings_.greenSeconds) return settings_.greenSeconds - t;
  if (t < settings_.greenSeconds + settings_.amberSeconds) return settings_.greenSeconds + settings_.amberSeconds - t;
  return cycle - t;
}

Vec3 TrafficFlow::PointAt(std::size_t segment, float s, Vec3* direction) const {
  const Segment& seg = segments_[segment];
  s = std::clamp(s, 0.0f, seg.length);
  std::size_t i = 1;
  while (i + 1 < seg.points.size() && seg.along[i] < s) ++i;
  const float piece = seg.along[i] - seg.along[i - 1];
  const float t = piece > 0 ? (s - seg.along[i - 1]) / piece : 0;
  if (direction) *direction = (seg.points[i] - seg.points[i - 1]).Normalized();
  return Vec3::Lerp(seg.points[i - 1], seg.points[i], t);
}

Vec3 TrafficFlow::Position(const Car& car) const { return PointAt(car.segment, car.s); }

Vec3 TrafficFlow::Heading(const Car& car) const {
  Vec3 d;
  PointAt(car.segment, car.s, &d);
  return d;
}

void TrafficFlow::ChooseExit(Car& car) {
  const Segment& seg = segments_[car.segment];
  if (seg.connector) {
    car.next = seg.toLane;
    return;
  }
  // Mostly straight on, sometimes a turn: the pool wanders the whole network.
  std::vector<std::size_t> straight, turns;
  for (std::size_t c : seg.exits) (segments_[c].turn ? turns : straight).push_back(c);
  const std::vector<std::size_t>& pick =
      (!straight.empty() && (turns.empty() || random_.Value() < 0.6)) ? straight : turns;
  car.next =
      pick.empty() ? car.segment : pick[static_cast<std::size_t>(random_.Range(0, static_cast<int>(pick.size())))];
}

float TrafficFlow::LineDistance(const Car& car) const {
  const Segment& seg = segments_[car.segment];
  return seg.connector ? kInfinity : seg.length - car.s;
}

bool TrafficFlow::LaneHasRoom(std::size_t lane, float s, float clear) const {
  for (std::size_t other : onSegment_[lane])
    if (std::abs(cars_[other].s - s) < clear) return false;
  return true;
}

bool TrafficFlow::MayEnter(std::size_t index) const {
  const Car& car = cars_[index];
  const Segment& lane = segments_[car.segment];
  if (lane.exits.empty() || car.next == car.segment) return false;
  const Segment& connector = segments_[car.next];
  // The car's own path may be followed onto once the car ahead on it has cleared its start; every other path that
  // crosses or merges with it, or leaves the same lane another way (the two part only slowly), must be empty:
  // nobody on it or let in to it.
  auto blocks = [&](std::size_t c) {
    if (c != car.next) return holders_[c] > 0;
    for (std::size_t other : onSegment_[c])
      if (cars_[other].s < kEntryRoom) return true;
    return holders_[c] > static_cast<int>(onSegment_[c].size());
  };
  if (blocks(car.next)) return false;
  for (std::size_t c : connector.conflicts)
    if (blocks(c)) return false;
  // Room beyond, counting the cars already let in towards it.
  for (std::size_t other : onSegment_[connector.toLane])
    if (cars_[other].s < kEntryRoom) return false;
  if (lane.junction < 0) return true;
  const Junction& j = junctions_[static_cast<std::size_t>(lane.junction)];
  // The taxi (or a chase car) in the junction or about to enter it goes first: the pool gives way to the drivers
  // that keep no rules.
  const Vec3 centre = Flat(roads_->Nodes()[lane.toNode]);
  for (const Vec3& o : obstacles_)
    if (Vec3::Distance(Flat(o), centre) < j.reach + kObstacleJunctionMargin) return false;
  if (j.control == Control::Signals) {
    switch (LightOf(car.segment)) {
      case Light::Green:
        return true;
      case Light::Amber: {
        // Go on amber only when stopping at the line would take more than hard braking.
        const float stopping = car.speed * car.speed / (2 * kComfortBrake * 1.6f);
        return LineDistance(car) < stopping;
      }
      case Light::Red:
        return false;
    }
  }
  if (lane.yields) {
    for (std::size_t l : lanesInto_[lane.toNode]) {
      const Segment& other = segments_[l];
      if (other.yields || l == car.segment) continue;
      for (std::size_t k : onSegment_[l]) {
        const Car& c = cars_[k];
        if (c.holdsJunction) return false;
        // A car standing on the main road waits for something else; it will find this one's hold if it starts.
        if (c.speed < 0.5f) continue;
        const float distance = other.length - c.s;
        if (distance < kGiveWayDistance || distance < c.speed * kGiveWaySeconds) return false;
      }
    }
  }
  return true;
}

float TrafficFlow::GapAhead(std::size_t index, float lookAhead, float* leaderSpeed, bool* atLine) const {
  const Car& car = cars_[index];
  float gap = kInfinity;
  *leaderSpeed = 0;
  // Nearest car ahead on this segment (lists run from the segment's end backwards).
  const auto& here = onSegment_[car.segment];
  for (auto it = here.rbegin(); it != here.rend(); ++it) {
    const Car& other = cars_[*it];
    if (*it == index || other.s <= car.s) continue;
    gap = other.s - car.s - kCarLength;
    *leaderSpeed = other.speed;
    break;
  }
  if (gap == kInfinity) {
    // The segments beyond, as far as the car will look: its chosen connector, then the lane after it.
    float covered = segments_[car.segment].length - car.s;
    std::size_t seg = car.next;
    for (int hop = 0; hop < 2 && covered < lookAhead; ++hop) {
      if (seg >= segments_.size()) break;
      const auto& list = onSegment_[seg];
      if (!list.empty()) {
        const Car& other = cars_[list.back()];
        gap = covered + other.s - kCarLength;
        *leaderSpeed = other.speed;
        break;
      }
      covered += segments_[seg].length;
      seg = segments_[seg].connector ? segments_[seg].toLane : segments_.size();
    }
  }
  if (atLine) *atLine = false;
  if (!segments_[car.segment].connector && !car.holdsJunction) {
    // A line is stopped at, not kept a car's rest gap from.
    const float line = LineDistance(car) + kRestGap - kLineMargin;
    if (line < gap) {
      gap = line;
      *leaderSpeed = 0;
      if (atLine) *atLine = true;
    }
  }
  return gap;
}

void TrafficFlow::Index() {
  for (auto& list : onSegment_) list.clear();
  for (std::size_t i = 0; i < cars_.size(); ++i)
    if (cars_[i].active) onSegment_[cars_[i].segment].push_back(i);
  for (auto& list : onSegment_)
    std::sort(list.begin(), list.end(),
              [&](std::size_t a, std::size_t b) { return cars_[a].s != cars_[b].s ? cars_[a].s > cars_[b].s : a < b; });
}

void TrafficFlow::Remove(std::size_t index) {
  Car& car = cars_[index];
  if (car.holdsJunction && car.next < segments_.size()) --holders_[car.next];
  if (segments_[car.segment].connector) --holders_[car.segment];
  car = Car{};
}

bool TrafficFlow::Place(std::size_t index, std::size_t lane, float s, float speed) {
  if (index >= cars_.size() || lane >= segments_.size() || segments_[lane].connector) return false;
  if (cars_[index].active) Remove(index);
  Index();
  if (!LaneHasRoom(lane, s, kSpawnRoom)) return false;
  Car& car = cars_[index];
  car.active = true;
  car.segment = lane;
  car.s = std::clamp(s, 0.0f, segments_[lane].length);
  car.speed = speed;
  car.desiredSpeed = settings_.speedLimit * random_.Range(0.8f, 1.0f);
  car.model = random_.Range(0, 1 << 16);
  car.serial = ++serials_;
  ChooseExit(car);
  Index();
  return true;
}

void TrafficFlow::Spawn(const Vec3& player, const Vec3& heading, StepReport& report) {
  const bool filling = time_ < 1.0;  // the first fill may put cars nearer, so a level starts with traffic about
  const float nearest = filling ? settings_.spawnMin * 0.25f : settings_.spawnMin;
  const Vec3 forward = Flat(heading).Normalized();
  const int attempts = filling ? kSpawnAttemptsPerStep * 20 : kSpawnAttemptsPerStep;
  for (int a = 0; a < attempts; ++a) {
    auto slot = std::find_if(cars_.begin(), cars_.end(), [](const Car& c) { return !c.active; });
    if (slot == cars_.end()) return;
    const std::size_t lane = lanes_[static_cast<std::size_t>(random_.Range(0, static_cast<int>(lanes_.size())))];
    const Segment& seg = segments_[lane];
    if (seg.length < 2 * kSpawnRoom) continue;
    const float s = random_.Range(kSpawnRoom, seg.length - kSpawnRoom);
    const Vec3 p = PointAt(lane, s);
    const Vec3 offset = Flat(p - player);
    const float d = offset.Length();
    if (d < nearest || d > settings_.spawnMax) continue;
    // Most cars come in ahead of the player, where they will be met.
    if (forward.Length() > 0.5f && random_.Value() < 0.75 && Vec3::Dot(offset, forward) < 0) continue;
    if (!LaneHasRoom(lane, s, kSpawnRoom)) continue;
    const std::size_t index = static_cast<std::size_t>(slot - cars_.begin());
    Car& car = *slot;
    car.active = true;
    car.segment = lane;
    car.s = s;
    car.desiredSpeed = settings_.speedLimit * random_.Range(0.75f, 1.0f);
    car.speed = car.desiredSpeed * 0.6f;
    car.model = random_.Range(0, 1 << 16);
    car.serial = ++serials_;
    ChooseExit(car);
    onSegment_[lane].push_back(index);
    std::sort(onSegment_[lane].begin(), onSegment_[lane].end(),
              [&](std::size_t x, std::size_t y) { return cars_[x].s != cars_[y].s ? cars_[x].s > cars_[y].s : x < y; });
    report.spawned.push_back(index);
  }
}

void TrafficFlow::Hit(std::size_t index) {
  // A car already standing from a hit does not stand longer for the next one: a taxi that keeps pushing it would
  // otherwise keep it there for good.
  if (index >= cars_.size() || !cars_[index].active || cars_[index].hitSeconds > 0) return;
  Car& car = cars_[index];
  // Hit again soon after it drove on: the taxi is stuck against it. It is taken away at the next step.
  if (car.sinceHit < kHitAgainSeconds) car.takeAway = true;
  car.hitSeconds = settings_.hitSeconds;
  car.sinceHit = 0;
  car.speed = 0;
}

TrafficFlow::StepReport TrafficFlow::Step(float dt, const Vec3* player, const Vec3& playerHeading,
                                          const std::vector<Vec3>& obstacles) {
  StepReport report;
  if (dt <= 0) return report;
  obstacles_ = obstacles;
  // The lists stay sorted between steps: nobody overtakes, and every move across segments re-sorts its two lists.
  if (player) {
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      if (!cars_[i].active) continue;
      if (Vec3::Distance(Flat(Position(cars_[i])), Flat(*player)) > settings_.removeRadius) {
        Remove(i);
        report.removed.push_back(i);
      }
    }
    if (!report.removed.empty()) Index();
  }
  for (std::size_t i = 0; i < cars_.size(); ++i) {
    Car& car = cars_[i];
    if (!car.active) continue;
    Segment* seg = &segments_[car.segment];
    // Ask for the junction ahead, or give it back when the light turned red before the car reached its line.
    if (!seg->connector) {
      const float reach = seg->yields ? kGiveWayReach : std::max(kDecisionReach, car.speed * car.speed / kComfortBrake);
      if (!car.holdsJunction && LineDistance(car) < reach && MayEnter(i)) {
        car.holdsJunction = true;
        ++holders_[car.next];
      } else if (car.holdsJunction && LightOf(car.segment) == Light::Red) {
        car.holdsJunction = false;
        --holders_[car.next];
      }
    }
    float leaderSpeed = 0;
    bool lineAhead = false;
    float gap = GapAhead(i, 80, &leaderSpeed, &lineAhead);
    bool blockedClose = false;
    for (const Vec3& obstacle : obstacles) {
      // A car outside the pool (the player's taxi) standing in this car's way.
      const Vec3 forward = Heading(car);
      const Vec3 rel = Flat(obstacle - Position(car));
      const float ahead = Vec3::Dot(rel, forward);
      const float side = (rel - forward * ahead).Length();
      if (ahead > 0 && ahead < 50 && side < 2.6f) {
        const float g = ahead - kCarLength;
        if (g < gap) {
          gap = g;
          leaderSpeed = 0;
          lineAhead = false;
        }
        blockedClose = blockedClose || g < kObstacleClose;
      }
    }
    // Nose to nose with the taxi, each waiting for the other: the pool car gives up its place.
    car.blockedSeconds = blockedClose && car.speed < 0.2f ? car.blockedSeconds + dt : 0;
    float wanted = car.desiredSpeed;
    const bool turning = seg->connector ? seg->turn : (car.next < segments_.size() && segments_[car.next].turn);
    if (seg->connector && seg->turn) wanted = std::min(wanted, settings_.turnSpeed);
    if (!seg->connector && turning)
      wanted = std::min(wanted, std::sqrt(settings_.turnSpeed * settings_.turnSpeed +
                                          2 * kComfortBrake * std::max(0.0f, LineDistance(car))));
    car.sinceHit += dt;
    if (car.hitSeconds > 0) {
      car.hitSeconds -= dt;
      car.speed = 0;
      continue;
    }
    const float v = car.speed;
    const float desiredGap =
        kRestGap + std::max(0.0f, v * kTimeGap + v * (v - leaderSpeed) / (2 * std::sqrt(kAccel * kComfortBrake)));
    const float ratio = desiredGap / std::max(gap, 0.1f);
    float accel = kAccel * (1 - std::pow(v / std::max(wanted, 0.1f), 4.0f) - (gap == kInfinity ? 0 : ratio * ratio));
    accel = std::max(accel, -kHardBrake);
    car.speed = std::max(0.0f, v + accel * dt);
    // The model only nears its rest gap; a slow car that has about reached it stops there.
    if (leaderSpeed < 0.1f && gap < kRestGap + 0.3f && car.speed < 1.0f) car.speed = 0;
    float ds = car.speed * dt;
    if (gap != kInfinity && ds > gap - kMinimumGap) {
      ds = std::max(0.0f, gap - kMinimumGap);
      car.speed = std::min(car.speed, ds / dt);
    }
    car.atLight = lineAhead && LineDistance(car) < 1.0f && LightOf(car.segment) != Light::Green;
    if (car.speed < 0.2f)
      car.stillSeconds += dt;
    else if (car.speed >= 0.2f)
      car.stillSeconds = 0;
    car.s += ds;
    // Across the end of the segment: into the junction when let in, out of it onto the next lane.
    while (car.s >= seg->length) {
      const std::size_t from = car.segment;
      if (!seg->connector) {
        if (!car.holdsJunction) {
          car.s = seg->length;
          car.speed = 0;
          break;
        }
        report.crossings.push_back({i, from, LightOf(from)});
        car.holdsJunction = false;  // the hold becomes the car's place on the connector
        car.s -= seg->length;
        car.segment = car.next;
      } else {
        --holders_[from];
        car.s -= seg->length;
        car.segment = seg->toLane;
      }
      ChooseExit(car);
      auto& old = onSegment_[from];
      old.erase(std::remove(old.begin(), old.end(), i), old.end());
      auto& now = onSegment_[car.segment];
      now.push_back(i);
      std::sort(now.begin(), now.end(), [&](std::size_t x, std::size_t y) {
        return cars_[x].s != cars_[y].s ? cars_[x].s > cars_[y].s : x < y;
      });
      seg = &segments_[car.segment];
    }
  }
  // Cars that stood too long for anything but a light are taken away; the pool brings others.
  for (std::size_t i = 0; i < cars_.size(); ++i) {
    if (cars_[i].active && (cars_[i].stillSeconds > settings_.stuckSeconds ||
                            cars_[i].blockedSeconds > kObstacleBlockSeconds || cars_[i].takeAway)) {
      Remove(i);
      report.stuckRemoved.push_back(i);
    }
  }
  if (!report.stuckRemoved.empty()) Index();
  time_ += dt;
  if (player) Spawn(*player, playerHeading, report);
  return report;
}

}  // namespace taxi
