#include "platform/driving/ai_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/driving/road_network.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// A chased target this far off its nearest road is driven up to; one farther off is waited for at the road.
constexpr float kOffRoadReach = 12;
// A chaser held up by a body within this much of its arrival distance waits there rather than backing off.
constexpr float kQueueDistance = 15;

Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }

bool IsOrUnder(const SceneObject* object, const SceneObject* root) {
  for (; object; object = object->Parent())
    if (object == root) return true;
  return false;
}

// The route shifted sideways, right of the direction of travel (each corner along the mean of its legs' normals).
void OffsetRoute(std::vector<Vec3>& points, float offset) {
  if (offset == 0 || points.size() < 2) return;
  std::vector<Vec3> normals(points.size() - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec3 d = Flat(points[i + 1] - points[i]).Normalized();
    normals[i] = {d.z, 0, -d.x};  // right of d with y up
  }
  std::vector<Vec3> shifted(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    Vec3 n;
    if (i == 0) {
      n = normals.front();
    } else if (i + 1 == points.size()) {
      n = normals.back();
    } else {
      const Vec3 mean = (normals[i - 1] + normals[i]).Normalized();
      const float c = Vec3::Dot(mean, normals[i]);
      n = c > 0.5f ? mean * (1.0f / c) : mean * 2.0f;
    }
    shifted[i] = points[i] + n * offset;
  }
  points = std::move(shifted);
}

}  // namespace

void AIDriver::DescribeOperations(Operations<AIDriver>& ops) { ops.Add("SetChase", &AIDriver::ChaseOperation); }

AIDriver::AIDriver(const AIDriver& other)
    : ComponentOf<AIDriver>(other),
      settings_(other.settings_),
      chase_(other.chase_),
      target_(other.target_),
      network_(other.network_) {}

void AIDriver::SetSettings(const Settings& given) {
  auto keep = [](float& kept, float value, float least) {
    if (value >= least && std::isfinite(value)) kept = value;
  };
  keep(settings_.cruiseKmh, given.cruiseKmh, 0);
  keep(settings_.cornerKmh, given.cornerKmh, 0);
  keep(settings_.brakingMps2, given.brakingMps2, 0.5f);
  keep(settings_.arrivalDistance, given.arrivalDistance, 0);
  keep(settings_.directRange, given.directRange, 0);
  keep(settings_.lookAheadMin, given.lookAheadMin, 0.5f);
  keep(settings_.lookAheadSeconds, given.lookAheadSeconds, 0);
  if (std::isfinite(given.laneOffset)) settings_.laneOffset = given.laneOffset;
  keep(settings_.replanSeconds, given.replanSeconds, 0);
  keep(settings_.replanDistance, given.replanDistance, 0);
  keep(settings_.offRouteDistance, given.offRouteDistance, 0);
  keep(settings_.stuckSeconds, given.stuckSeconds, 0.1f);
  keep(settings_.reverseSeconds, given.reverseSeconds, 0);
  if (given.maxRecoveries >= 0) settings_.maxRecoveries = given.maxRecoveries;
  settings_.rescue = given.rescue;
  keep(settings_.obstacleRange, given.obstacleRange, 0);
  settings_.obstacleLayers = given.obstacleLayers;
}

void AIDriver::SetChase(bool chase) {
  if (chase_ == chase) return;
  chase_ = chase;
  Restart();
}

void AIDriver::SetTarget(SceneObject* target) {
  if (ObjectRef(target) == target_) return;
  target_ = target;
  hasLastTarget_ = false;
  Restart();
}

void AIDriver::SetRoadNetwork(std::shared_ptr<const RoadNetwork> network) {
  network_ = std::move(network);
  Restart();
}

bool AIDriver::SetRoadNetwork(const std::string& contentName) {
  auto network = LoadRoadNetwork(RT(), contentName);
  if (!network) return false;
  SetRoadNetwork(std::move(network));
  return true;
}

void AIDriver::Restart() {
  route_.Clear();
  routeComplete_ = false;
  hasPlan_ = false;
  nextPlan_ = 0;
  consecutive_ = 0;
  recoverUntil_ = -1;
  progressFresh_ = false;
  if (state_ == State::GaveUp) state_ = State::Idle;
}

void AIDriver::OnDeactivated() {
  if (VehicleBody* car = Object().GetComponent<VehicleBody>()) car->SetInputs(0, 1, 0);
  state_ = State::Idle;
}

void AIDriver::Hold(VehicleBody& car, State state) {
  car.SetInputs(0, 1, 0);
  targetKmh_ = 0;
  state_ = state;
  progressAt_ = car.Position();
  progressTime_ = time_;
}

void AIDriver::Plan(const Pose& car, const Vec3& target) {
  ++plans_;
  hasPlan_ = true;
  plannedFor_ = target;
  nextPlan_ = time_ + settings_.replanSeconds;
  RoadNetwork::Route route;
  if (chase_) {
    route = network_->FindRoute(car.position, car.forward, target, {});
    // A target a little off the road is driven up to; one far off it is waited for at the road.
    if (route.complete && !route.points.empty()) {
      const float off = Vec3::Distance(route.points.back(), target);
      if (off > 0.5f && off < kOffRoadReach) route.points.push_back(target);
    }
  } else {
    route = network_->FindEscape(car.position, car.forward, target, {});
  }
  OffsetRoute(route.points, settings_.laneOffset);
  route_.Set(std::move(route.points));
  routeComplete_ = route.complete;
}

float AIDriver::ObstacleLimitKmh(const Pose& car, const Vec3& towards) {
  if (settings_.obstacleRange <= 0) return std::numeric_limits<float>::infinity();
  PhysicsWorld* world = PhysicsWorld::Find(RT());
  if (!world) return std::numeric_limits<float>::infinity();
  Vec3 dir = Flat(towards - car.position).Normalized();
  if (dir == Vec3{}) dir = Flat(car.forward).Normalized();
  const VehicleBody* self = Object().GetComponent<VehicleBody>();
  const float nose = self ? self->Handling().frontAxleZ + self->Handling().wheelRadius + 0.3f : 2.0f;
  // From the bumper at about its height: the car's own chassis is not in the way of a ray that starts outside it.
  const Vec3 origin = car.position + Flat(car.forward).Normalized() * nose + Vec3{0, 0.8f, 0};
  const auto hit = world->Raycast(origin, dir, settings_.obstacleRange, settings_.obstacleLayers);
  if (!hit || !hit->body) return std::numeric_limits<float>::infinity();
  const SceneObject& other = hit->body->Object();
  if (IsOrUnder(&other, &Object())) return std::numeric_limits<float>::infinity();
  if (const SceneObject* target = target_.Get(); target && (IsOrUnder(&other, target) || IsOrUnder(target, &other)))
    return std::numeric_limits<float>::infinity();
  return ReachableKmh(0, hit->distance - 4.0f, settings_.brakingMps2);
}

bool AIDriver::Free(const Vec3& spot) {
  PhysicsWorld* world = PhysicsWorld::Find(RT());
  if (!world) return true;
  // Looking down on the spot and a car's length either way: another car there would be landed on.
  for (const Vec3& offset : {Vec3{}, Vec3{2.5f, 0, 0}, Vec3{-2.5f, 0, 0}, Vec3{0, 0, 2.5f}, Vec3{0, 0, -2.5f}}) {
    const auto hit = world->Raycast(spot + offset + Vec3{0, 6, 0}, {0, -1, 0}, 7, settings_.obstacleLayers);
    if (hit && hit->body && !IsOrUnder(&hit->body->Object(), &Object())) return false;
  }
  return true;
}

bool AIDriver::InSight(const Pose& car, const SceneObject& target) {
  PhysicsWorld* world = PhysicsWorld::Find(RT());
  if (!world) return true;
  const Vec3 eye = car.position + Vec3{0, 1.0f, 0};
  const Vec3 to = target.WorldPosition() + Vec3{0, 1.0f, 0} - eye;
  const float distance = to.Length();
  if (distance < 0.01f) return true;
  // Only what stands still blocks the view: other cars come and go.
  const auto hit = world->Raycast(eye, to, distance, settings_.obstacleLayers);
  return !hit || hit->body != nullptr;
}

void AIDriver::StartRecovery(VehicleBody& car, float steering) {
  ++recoveries_;
  if (Vec3::Distance(car.Position(), recoveredAt_) > 10) consecutive_ = 0;
  ++consecutive_;
  if (consecutive_ > settings_.maxRecoveries) {
    Rescue(car, "stuck after " + std::to_string(settings_.maxRecoveries) + " tries to reverse out");
    return;
  }
  recoveredAt_ = car.Position();
  recoverUntil_ = time_ + settings_.reverseSeconds;
  reverseSteer_ = steering >= 0 ? -1.0f : 1.0f;
  state_ = State::Recovering;
}

void AIDriver::Rescue(VehicleBody& car, const std::string& why) {
  const std::string who = "AIDriver on \"" + Object().Name() + "\": ";
  if (!settings_.rescue) {
    RT().Log(who + why + "; gave up");
    Hold(car, State::GaveUp);
    return;
  }
  ++rescues_;
  consecutive_ = 0;
  recoverUntil_ = -1;
  flippedSince_ = -1;
  Vec3 at = car.Position();
  Vec3 facing = Flat(car.Forward()).Normalized();
  if (network_ && !network_->Empty()) {
    // Onto the road: the first free one of the route's next points (past what it was stuck on), else the road
    // nearest it.
    at = network_->Nearest(at).point;
    const std::vector<Vec3>& points = route_.Points();
    for (std::size_t next = route_.Segment() + 1; next < points.size(); ++next) {
      if (!Free(points[next])) continue;
      at = points[next];
      if (next + 1 < points.size()) facing = Flat(points[next + 1] - points[next]).Normalized();
      break;
    }
  }
  if (facing == Vec3{}) facing = {0, 0, 1};
  at.y += 0.5f;
  RT().Log(who + why + "; put back on the road at (" + std::to_string(static_cast<int>(std::lround(at.x))) + ", " +
           std::to_string(static_cast<int>(std::lround(at.y))) + ", " +
           std::to_string(static_cast<int>(std::lround(at.z))) + ")");
  car.Teleport(at, Quat::LookRotation(facing));
  route_.Clear();
  hasPlan_ = false;
  nextPlan_ = 0;
  progressAt_ = at;
  progressTime_ = time_;
  state_ = State::Driving;
}

void AIDriver::OnPhysicsStep() {
  const double dt = RT().Time().fixedStep;
  time_ += dt;
  VehicleBody* car = Object().GetComponent<VehicleBody>();
  if (!car && !warnedNoCar_) {
    warnedNoCar_ = true;
    RT().Log("AIDriver on \"" + Object().Name() + "\": no VehicleBody to drive");
  }
  if (!car || !car->IsDriving()) {
    state_ = State::Idle;
    progressTime_ = time_;
    return;
  }
  if (state_ == State::GaveUp) {
    car->SetInputs(0, 1, 0);
    return;
  }
  SceneObject* target = target_.Get();
  if (!target || target == &Object()) {
    Hold(*car, State::Idle);
    return;
  }
  const Pose pose{car->Position(), car->Forward(), car->SpeedKmh()};
  const Vec3 targetAt = target->WorldPosition();
  const float targetKmhNow =
      hasLastTarget_ && dt > 0 ? Vec3::Distance(targetAt, lastTarget_) / static_cast<float>(dt) * 3.6f : 0.0f;
  lastTarget_ = targetAt;
  hasLastTarget_ = true;

  // Progress counts from where the car is after a change of plan, and from where it stops rolling back.
  if (!progressFresh_ || pose.kmh < -2) {
    progressFresh_ = true;
    progressAt_ = pose.position;
    progressTime_ = time_;
  }

  if (car->Up().y < 0.3f) {
    if (flippedSince_ < 0) flippedSince_ = time_;
    car->SetInputs(0, 0, 0);
    if (time_ - flippedSince_ >= settings_.stuckSeconds) Rescue(*car, "lying on its side or roof");
    return;
  }
  flippedSince_ = -1;

  if (recoverUntil_ >= 0) {
    if (time_ < recoverUntil_) {
      car->SetInputs(-1, 0, reverseSteer_);
      return;
    }
    recoverUntil_ = -1;
    progressAt_ = pose.position;
    progressTime_ = time_;
    hasPlan_ = false;  // from where it backed out to
  }

  const float gap = Vec3::Distance(Flat(pose.position), Flat(targetAt));
  if (chase_ && gap <= settings_.arrivalDistance) {
    Hold(*car, State::Holding);
    return;
  }

  const bool roads = network_ && !network_->Empty();
  float toGo = chase_ ? gap : std::numeric_limits<float>::infinity();  // to where it is going
  const bool direct = !roads || (chase_ && gap <= settings_.directRange && InSight(pose, *target));
  const float cruise = std::min(settings_.cruiseKmh, car->Handling().topSpeedKmh * 0.95f);
  Vec3 aim;
  float wantKmh = cruise;
  if (direct) {
    route_.Clear();
    hasPlan_ = false;
    if (chase_) {
      aim = targetAt;
      wantKmh = std::min(cruise, ReachableKmh(targetKmhNow, gap - settings_.arrivalDistance, settings_.brakingMps2));
    } else {
      Vec3 away = Flat(pose.position - targetAt).Normalized();
      if (away == Vec3{}) away = Flat(pose.forward).Normalized();
      aim = pose.position + away * 30.0f;
    }
  } else {
    const float off = hasPlan_ ? route_.Track(pose.position) : 0;
    const bool atEnd = hasPlan_ && route_.AtEnd();
    const bool moved = Vec3::Distance(targetAt, plannedFor_) > settings_.replanDistance;
    if (!hasPlan_ ||
        (time_ >= nextPlan_ && (moved || off > settings_.offRouteDistance || (atEnd && !chase_) || !routeComplete_))) {
      Plan(pose, targetAt);
      route_.Track(pose.position);
    }
    if (route_.Size() < 2) {
      Hold(*car, State::Holding);  // nowhere farther to flee, or already at the target's road point
      return;
    }
    const float look = settings_.lookAheadMin + settings_.lookAheadSeconds * std::max(pose.kmh, 0.0f) / 3.6f;
    aim = route_.PointAhead(look);
    wantKmh = route_.CornerLimitKmh(cruise, settings_.cornerKmh, settings_.brakingMps2);
    const float remaining = route_.Remaining();
    if (!chase_) toGo = remaining;
    if (chase_ && routeComplete_ && remaining < 1) {
      Hold(*car, State::Holding);  // as near as the roads go to a target off them
      return;
    }
    const float endKmh = chase_ ? targetKmhNow : 0;
    wantKmh = std::min(wantKmh, ReachableKmh(endKmh, remaining - (chase_ ? settings_.arrivalDistance * 0.5f : 2.0f),
                                             settings_.brakingMps2));
    if (!chase_ && remaining < 3) {
      Hold(*car, State::Holding);
      return;
    }
  }
  lookAhead_ = aim;

  bool behind = false;
  const float steering = PursuitSteering(*car, aim, &behind);
  if (behind) wantKmh = std::min(wantKmh, 15.0f);  // turn round at full lock, slowly
  const float routeKmh = wantKmh;
  wantKmh = std::min(wantKmh, ObstacleLimitKmh(pose, aim));
  targetKmh_ = wantKmh;

  float throttle = 0, brake = 0;
  const float error = wantKmh - pose.kmh;
  if (pose.kmh < -2) {
    throttle = 1;  // rolling back: drive forward, which brakes first
  } else if (error > 0) {
    throttle = std::clamp(error / 8, 0.2f, 1.0f);
  } else if (error < -3) {
    brake = std::clamp(-error / 6, 0.1f, 1.0f);
  }
  car->SetInputs(throttle, brake, steering);
  state_ = State::Driving;

  // Progress: how far it got since it last moved on by two metres. Waiting behind something that does not move off
  // counts too, after twice as long.
  const bool blocked = wantKmh < routeKmh;
  // Held up near where it is going is as close as it gets, not stuck: a chaser behind another already at the target,
  // a runaway that cannot get into a corner others have taken. A runaway waits behind whatever holds it up.
  const bool near = toGo < settings_.arrivalDistance + kQueueDistance;
  const bool queued = chase_ ? blocked && near : blocked || near;
  if (routeKmh < 3 || queued) {
    progressTime_ = time_;
  } else if (Vec3::Distance(pose.position, progressAt_) > 2) {
    progressAt_ = pose.position;
    progressTime_ = time_;
  } else if (time_ - progressTime_ >= settings_.stuckSeconds * (blocked ? 2 : 1)) {
    StartRecovery(*car, steering);
  }
}

}  // namespace engine
