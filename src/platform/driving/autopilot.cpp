#include "platform/driving/autopilot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/driving/player_vehicle_controller.h"
#include "platform/driving/road_network.h"
#include "platform/driving/vehicle_reset.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine {
namespace {

// Below this (m/s) inside the box counts as at rest.
constexpr float kRestSpeed = 0.5f;
// A destination this near behind the car is backed up to rather than turned round for.
constexpr float kReverseReach = 10;
constexpr float kReverseKmh = 8;
// Backing into a bay: how far ahead along its length the rear aims, metres.
constexpr float kBayLead = 3.5f;
// Farther off its way than this (radians) it turns round at full lock, at this speed, within this many metres of the
// road (a street is about 10 m wide).
constexpr float kTurnRadians = 1.2f;
constexpr float kTurnKmh = 9;
constexpr float kTurnWidth = 2.5f;
// Progress: how far the car must get for the stuck clock to start again, and how far from the last recovery a new
// one counts as a fresh try.
constexpr float kProgressMetres = 1.5f;
constexpr float kFreshTryMetres = 10;
const float kProgressCos = std::cos(0.35f);  // a turn of 20 degrees

Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }

std::string At(const Vec3& p) {
  std::ostringstream s;
  s.precision(1);
  s << std::fixed << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return s.str();
}

void SetControls(PlayerVehicleController& controls, float throttle, float brake, float steering) {
  controls.Intent().Set(DrivingSource::Autopilot, throttle, brake, steering);
}

// A person's hand on any axis of the car.
bool PersonDriving(const PlayerVehicleController& controls) {
  using Axis = DrivingIntent::Axis;
  for (DrivingSource source : {DrivingSource::Keys, DrivingSource::Touch, DrivingSource::Gamepad})
    for (Axis axis : {Axis::Throttle, Axis::Brake, Axis::Steering})
      if (controls.Intent().Of(source, axis) != 0) return true;
  return false;
}

// Throttle and brake that bring the car from `kmh` towards `wantKmh` (both forward speeds).
void SpeedControl(float kmh, float wantKmh, float& throttle, float& brake) {
  throttle = brake = 0;
  const float error = wantKmh - kmh;
  if (kmh < -2) {
    throttle = 1;  // rolling back: drive forward, which brakes first
  } else if (error > 0) {
    throttle = std::clamp(error / 8, 0.2f, 1.0f);
  } else if (error < -3) {
    brake = std::clamp(-error / 6, 0.1f, 1.0f);
  }
}

// Throttle (backwards, so below 0) and brake that bring the car from `kmh` (forward speed) to `backKmh` backwards.
void ReverseControl(float kmh, float backKmh, float& throttle, float& brake) {
  throttle = brake = 0;
  const float error = backKmh + kmh;
  if (kmh > 2) {
    brake = 1;  // still rolling forward: stop first
  } else if (error > 0) {
    throttle = -std::clamp(error / 6, 0.2f, 1.0f);
  } else if (error < -2) {
    brake = std::clamp(-error / 6, 0.1f, 1.0f);
  }
}

}  // namespace

const char* Autopilot::StateName(State state) {
  switch (state) {
    case State::Idle:
      return "Idle";
    case State::Driving:
      return "Driving";
    case State::Recovering:
      return "Recovering";
    case State::Arrived:
      return "Arrived";
    case State::Failed:
      return "Failed";
  }
  return "?";
}

Autopilot::Autopilot(const Autopilot& other)
    : ComponentOf<Autopilot>(other), settings_(other.settings_), network_(other.network_) {}

bool Autopilot::SetRoadNetwork(const std::string& contentName) {
  auto network = LoadRoadNetwork(RT(), contentName);
  if (!network) return false;
  network_ = std::move(network);
  return true;
}

void Autopilot::SetSettings(const Settings& given) {
  auto keep = [](float& kept, float value) {
    if (value > 0 && std::isfinite(value)) kept = value;
  };
  keep(settings_.cruiseKmh, given.cruiseKmh);
  keep(settings_.cornerKmh, given.cornerKmh);
  keep(settings_.brakingMps2, given.brakingMps2);
  keep(settings_.lookAheadMin, given.lookAheadMin);
  keep(settings_.lookAheadSeconds, given.lookAheadSeconds);
  keep(settings_.offRouteDistance, given.offRouteDistance);
  keep(settings_.replanSeconds, given.replanSeconds);
  keep(settings_.maxOffRoad, given.maxOffRoad);
  keep(settings_.stuckSeconds, given.stuckSeconds);
  keep(settings_.reverseSeconds, given.reverseSeconds);
  if (given.maxRecoveries >= 0) settings_.maxRecoveries = given.maxRecoveries;
}

void Autopilot::DriveTo(const Vec3& centre, const Vec3& boxSize, const Quat& boxRotation) {
  centre_ = centre;
  boxHalf_ = boxSize * 0.5f;
  boxRotation_ = boxRotation;
  route_.Clear();
  failure_.clear();
  elapsed_ = 0;
  consecutive_ = 0;
  recoverUntil_ = -1;
  flippedSince_ = -1;
  progressAt_ = Object().WorldPosition();
  progressFacing_ = Flat(Object().WorldRotation() * Vec3{0, 0, 1}).Normalized();
  progressTime_ = time_;
  nextPlan_ = 0;
  needPlan_ = true;
  letGo_ = false;
  state_ = State::Driving;
  const bool finite = std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z);
  if (!finite || !(boxSize.x > 0 && boxSize.y > 0 && boxSize.z > 0) ||
      !(std::isfinite(boxSize.x) && std::isfinite(boxSize.y) && std::isfinite(boxSize.z))) {
    Fail(Object().GetComponent<PlayerVehicleController>(),
         "the destination box must have a finite centre and a size above 0 on every axis");
  }
}

void Autopilot::Cancel() {
  state_ = State::Idle;
  route_.Clear();
  needPlan_ = false;
  if (auto* controls = Object().GetComponent<PlayerVehicleController>())
    controls->Intent().Release(DrivingSource::Autopilot);
}

void Autopilot::OnDeactivated() {
  if (state_ != State::Idle) Cancel();
}

bool Autopilot::InBox(const Vec3& point) const {
  const Vec3 local = boxRotation_.Inverse() * (point - centre_);
  return std::fabs(local.x) <= boxHalf_.x && std::fabs(local.y) <= boxHalf_.y && std::fabs(local.z) <= boxHalf_.z;
}

void Autopilot::Fail(PlayerVehicleController* controls, const std::string& why) {
  state_ = State::Failed;
  failure_ = why;
  needPlan_ = false;
  if (controls) SetControls(*controls, 0, 1, 0);
  RT().Log("Autopilot on \"" + Object().Name() + "\": " + why);
}

void Autopilot::Plan(const VehicleBody& car) {
  ++plans_;
  needPlan_ = false;
  nextPlan_ = time_ + settings_.replanSeconds;
  std::vector<Vec3> points;
  if (network_ && !network_->Empty()) {
    const RoadNetwork::RoadPoint end = network_->Nearest(centre_);
    if (end.distance > settings_.maxOffRoad) {
      std::ostringstream why;
      why.precision(1);
      why << std::fixed << "the destination " << At(centre_) << " is " << end.distance
          << " m from the nearest road, farther than " << settings_.maxOffRoad << " m";
      Fail(Object().GetComponent<PlayerVehicleController>(), why.str());
      return;
    }
    RoadNetwork::Route route = network_->FindRoute(car.Position(), car.Forward(), centre_, {});
    if (!route.complete) {
      Fail(Object().GetComponent<PlayerVehicleController>(),
           "no road leads from " + At(network_->Nearest(car.Position()).point) + " to the destination " + At(centre_) +
               " (its road point " + At(end.point) + ")");
      return;
    }
    points = std::move(route.points);
  } else {
    points.push_back(car.Position());
  }
  if (points.empty() || Vec3::Distance(Flat(points.back()), Flat(centre_)) > 0.5f) points.push_back(centre_);
  route_.Set(std::move(points));
  route_.Track(car.Position());
}

void Autopilot::StartRecovery(const VehicleBody& car, float steering, bool reversing) {
  ++recoveries_;
  if (Vec3::Distance(car.Position(), recoveredAt_) > kFreshTryMetres) consecutive_ = 0;
  ++consecutive_;
  if (consecutive_ > settings_.maxRecoveries) {
    Fail(Object().GetComponent<PlayerVehicleController>(), "stuck at " + At(car.Position()) + ": " +
                                                               std::to_string(settings_.maxRecoveries) +
                                                               " tries to get out got nowhere");
    return;
  }
  recoveredAt_ = car.Position();
  recoverUntil_ = time_ + settings_.reverseSeconds;
  reverseSteer_ = steering >= 0 ? -1.0f : 1.0f;
  recoverForwards_ = reversing;  // stuck backing up: get out forwards
  state_ = State::Recovering;
}

void Autopilot::OnPhysicsStep() {
  const double dt = RT().Time().fixedStep;
  time_ += dt;
  if (state_ == State::Idle) return;
  PlayerVehicleController* controls = Object().GetComponent<PlayerVehicleController>();
  VehicleBody* car = Object().GetComponent<VehicleBody>();
  if (state_ == State::Arrived || state_ == State::Failed) {
    // It holds the brake until a person takes the car over.
    if (controls && !letGo_) {
      if (PersonDriving(*controls)) {
        letGo_ = true;
        controls->Intent().Release(DrivingSource::Autopilot);
      } else {
        SetControls(*controls, 0, 1, 0);
      }
    }
    return;
  }
  if (!car || !controls) {
    Fail(controls, car ? "no PlayerVehicleController to drive with" : "no VehicleBody to drive");
    return;
  }
  if (!car->IsDriving() || !controls->PlayerHasControl()) {
    progressTime_ = time_;  // held by something else: waiting is not being stuck
    return;
  }
  elapsed_ += dt;
  const Vec3 position = car->Position();
  const float kmh = car->SpeedKmh();

  if (car->Up().y < 0.3f) {
    if (flippedSince_ < 0) flippedSince_ = time_;
    SetControls(*controls, 0, 0, 0);
    // A car that the game puts back on its wheels is waited for.
    if (Object().GetComponent<VehicleReset>()) {
      progressTime_ = time_;
    } else if (time_ - flippedSince_ >= settings_.stuckSeconds) {
      Fail(controls, "the car lies on its side or roof");
    }
    return;
  }
  flippedSince_ = -1;

  if (InBox(position)) {
    if (car->Velocity().Length() < kRestSpeed) {
      state_ = State::Arrived;
      route_.Clear();
      SetControls(*controls, 0, 1, 0);
      return;
    }
    // The speed profile brings it in slowly enough to stop within the box.
    SetControls(*controls, 0, 1, 0);
    progressTime_ = time_;
    return;
  }

  if (recoverUntil_ >= 0) {
    if (time_ < recoverUntil_) {
      float throttle = 0, brake = 0;
      if (recoverForwards_) {
        SpeedControl(kmh, kReverseKmh, throttle, brake);
      } else {
        ReverseControl(kmh, kReverseKmh, throttle, brake);
      }
      SetControls(*controls, throttle, brake, reverseSteer_);
      return;
    }
    recoverUntil_ = -1;
    state_ = State::Driving;
    progressAt_ = position;
    progressFacing_ = Flat(car->Forward()).Normalized();
    progressTime_ = time_;
    needPlan_ = true;  // from where it backed out to
  }

  const float off = route_.Empty() ? 0 : route_.Track(position);
  if (needPlan_ || (off > settings_.offRouteDistance && time_ >= nextPlan_)) {
    Plan(*car);
    if (state_ == State::Failed) return;
  }

  const float cruise = std::min(settings_.cruiseKmh, car->Handling().topSpeedKmh * 0.9f);
  const float look = settings_.lookAheadMin + settings_.lookAheadSeconds * std::max(kmh, 0.0f) / 3.6f;
  const Vec3 aim = route_.PointAhead(look);
  const float remaining = route_.Remaining() + Vec3::Distance(Flat(position), Flat(route_.PointAhead(0)));
  const float toCentre = Vec3::Distance(Flat(position), Flat(centre_));
  float wantKmh = std::min(route_.CornerLimitKmh(cruise, settings_.cornerKmh, settings_.brakingMps2),
                           ReachableKmh(0, remaining - 0.5f, settings_.brakingMps2));

  float throttle = 0, brake = 0, steering = 0;
  const Vec3 local = car->Rotation().Inverse() * (centre_ - position);
  if (local.z < 0 && toCentre < kReverseReach && route_.Segment() + 2 >= route_.Size()) {
    // Just past it, or it lies just behind: back up to it, steering the rear towards it. Lining up with the box, the
    // rear follows the box's length instead (a point on it kBayLead further along than the car's rear axle), so that
    // the car ends lined up with it, not at the angle it came from.
    Vec3 rearAim = centre_, from = position;
    if (lineUp_) {
      // Backing up, the rear axle leads: it is what follows the line.
      from = position + car->Forward() * car->Handling().rearAxleZ;
      const Vec3 axis = Flat(boxRotation_ * Vec3{0, 0, 1}).Normalized();
      const float along = Vec3::Dot(Flat(from) - Flat(centre_), axis);
      // Always ahead of the rear along the line, past the centre too: aiming at the centre itself would turn the car
      // hard for the last few centimetres off the line.
      rearAim = centre_ + axis * (along - std::copysign(kBayLead, along));
    }
    const Vec3 toRear = car->Rotation().Inverse() * (rearAim - from);
    const float alpha = std::atan2(toRear.x, -toRear.z);
    steering = std::clamp(alpha / 0.6f, -1.0f, 1.0f);
    wantKmh = std::min(kReverseKmh, ReachableKmh(0, toCentre - 0.5f, settings_.brakingMps2));
    ReverseControl(kmh, wantKmh, throttle, brake);
  } else {
    steering = PursuitSteering(*car, aim, nullptr);
    const Vec3 toAim = car->Rotation().Inverse() * (aim - position);
    const float heading = std::fabs(std::atan2(toAim.x, toAim.z));  // radians off the way to go
    if (heading > kTurnRadians) {
      // Turning round: forwards at full lock, and, once that takes it too far off the road, backwards at the other
      // lock (it keeps turning the same way) until it is back near the road.
      if (!turnBack_ && off > kTurnWidth) turnBack_ = true;
      if (turnBack_ && off < 1) turnBack_ = false;
      steering = toAim.x >= 0 ? 1.0f : -1.0f;
      wantKmh = std::min(wantKmh, kTurnKmh);
    } else {
      turnBack_ = false;
      // Lined up gradually: slower the more it must still turn.
      wantKmh = std::min(wantKmh, kTurnKmh + (1 - heading / kTurnRadians) * settings_.cruiseKmh);
    }
    if (turnBack_) {
      steering = -steering;
      ReverseControl(kmh, kTurnKmh, throttle, brake);
    } else {
      SpeedControl(kmh, wantKmh, throttle, brake);
    }
  }
  SetControls(*controls, throttle, brake, steering);
  state_ = State::Driving;

  if (wantKmh < 3) {
    progressTime_ = time_;
  } else if (Vec3::Distance(position, progressAt_) > kProgressMetres ||
             Vec3::Dot(Flat(car->Forward()).Normalized(), progressFacing_) < kProgressCos) {
    // Turning round on the spot gets somewhere too.
    progressAt_ = position;
    progressFacing_ = Flat(car->Forward()).Normalized();
    progressTime_ = time_;
  } else if (time_ - progressTime_ >= settings_.stuckSeconds) {
    StartRecovery(*car, steering, throttle < 0);
  }
}

bool PlaceCarAtRest(SceneObject& car, const Vec3& position, float yawDeg, bool cancelAutopilot) {
  VehicleBody* body = car.GetComponent<VehicleBody>();
  if (!body) return false;
  float groundY = position.y;
  if (PhysicsWorld* world = PhysicsWorld::Find(car.RT())) {
    world->SyncTransforms();
    // Down from a little above the spot; the car's own colliders (it may stand there already) are looked through.
    Vec3 from = position + Vec3{0, 3, 0};
    float left = 23;
    for (int tries = 0; tries < 8 && left > 0; ++tries) {
      const auto hit = world->Raycast(from, {0, -1, 0}, left);
      if (!hit) break;
      const SceneObject* owner = hit->body ? &hit->body->Object() : nullptr;
      bool own = false;
      for (const SceneObject* o = owner; o; o = o->Parent()) own = own || o == &car;
      if (!own) {
        groundY = hit->point.y;
        break;
      }
      left -= hit->distance + 0.01f;
      from = hit->point - Vec3{0, 0.01f, 0};
    }
  }
  const VehicleHandling& h = body->Handling();
  // Loaded rest: four springs of stiffness k per kilogram carry the car's weight at a compression of g / 4k.
  const float sag =
      h.suspensionStiffness > 0 ? std::min(9.81f / (4 * h.suspensionStiffness), h.suspensionRestLength) : 0.0f;
  const float height = h.suspensionRestLength - sag + h.wheelRadius - h.connectionHeight;
  body->Teleport({position.x, groundY + height, position.z}, Quat::FromEuler({0, yawDeg, 0}));
  if (auto* autopilot = car.GetComponent<Autopilot>(); autopilot && cancelAutopilot) autopilot->Cancel();
  return true;
}

}  // namespace engine
