/*
 * Watches the object's car on each physics step and moves it to the nearest road point, or to a
 * remembered upright pose, once it has fallen, tipped over, stalled or been asked back.
 * OnPhysicsStep advances a private clock, time_, against which the timers are measured. Its checks
 * run in a fixed order and a reset ends the step, so at most one happens per step. Track records
 * the pose that ResetNow falls back on without roads, and ResetNow restarts the flip and progress
 * timers.
 */
#include "platform/driving/vehicle_reset.h"

#include <cmath>
#include <sstream>

#include "platform/driving/autopilot.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/driving/road_network.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine {
namespace {

// Up().y is the cosine of the lean: 0.3 is about 73 degrees from upright, kSafeUp's 0.9 about 26.
constexpr float kFlippedUp = 0.3f;
// Upright on its wheels, slow: a place to come back to when there are no roads.
constexpr float kSafeUp = 0.9f;
constexpr double kSafeEverySeconds = 1;
constexpr float kRadToDeg = 57.2957795f;

// Yaw 0 faces +z and 90 faces +x.
float YawOf(const Vec3& forward) { return std::atan2(forward.x, forward.z) * kRadToDeg; }

}  // namespace

VehicleReset::VehicleReset(const VehicleReset& other)
    : ComponentOf<VehicleReset>(other),
      fallLimitY(other.fallLimitY),
      flippedSeconds(other.flippedSeconds),
      stuckSeconds(other.stuckSeconds),
      stuckMetres(other.stuckMetres),
      cooldownSeconds(other.cooldownSeconds),
      network_(other.network_) {}

// Time spent flipped or stalled before the activation does not count, but the safe pose and the
// last reset time are kept.
void VehicleReset::OnActivated() {
  flippedSince_ = -1;
  progressTime_ = time_;
  progressAt_ = Object().WorldPosition();
}

void VehicleReset::Track(const VehicleBody& car) {
  // safeAt_ starts at -1, so the first good step is recorded without waiting out the interval.
  if (car.Up().y >= kSafeUp && car.WheelsOnGround() >= 3 && time_ - safeAt_ >= kSafeEverySeconds) {
    haveSafe_ = true;
    safePosition_ = car.Position();
    safeYaw_ = YawOf(car.Forward());
    safeAt_ = time_;
  }
}

bool VehicleReset::ResetNow(const std::string& reason) {
  VehicleBody* car = Object().GetComponent<VehicleBody>();
  if (!car) return false;
  const Vec3 at = car->Position();
  const Vec3 heading = car->Forward();
  Vec3 to = haveSafe_ ? safePosition_ : at;
  float yaw = haveSafe_ ? safeYaw_ : YawOf(heading);
  if (network_ && !network_->Empty()) {
    const RoadNetwork::RoadPoint point = network_->Nearest(at);
    const RoadNetwork::Road& road = network_->Roads()[point.road];
    Vec3 along = network_->Nodes()[road.to] - network_->Nodes()[road.from];
    along.y = 0;
    // On a two-way road along +z, a car heading mostly towards -z gives a negative dot product, so
    // it is set facing 180.
    if (!road.oneWay && Vec3::Dot(along, Vec3{heading.x, 0, heading.z}) < 0) along = along * -1.0f;
    to = point.point;
    yaw = YawOf(along);
  }
  // The car keeps its autopilot's drive: only the pose changes, and the autopilot plans again from there.
  PlaceCarAtRest(Object(), to, yaw, /*cancelAutopilot=*/false);
  // Read again after the move, so that the log and the stuck check use where the car really ended
  // up.
  const Vec3 now = car->Position();
  ++resets_;
  lastReset_ = time_;
  flippedSince_ = -1;
  progressTime_ = time_;
  progressAt_ = now;
  std::ostringstream line;
  line.precision(1);
  line << std::fixed << "VehicleReset on \"" << Object().Name() << "\": " << reason << "; put back at (" << now.x
       << ", " << now.y << ", " << now.z << ") facing " << yaw << " degrees";
  RT().Log(line.str());
  return true;
}

void VehicleReset::OnPhysicsStep() {
  time_ += RT().Time().fixedStep;
  VehicleBody* car = Object().GetComponent<VehicleBody>();
  auto* controls = Object().GetComponent<PlayerVehicleController>();
  // Taken before any check, so a request made while the car is held is used up instead of firing
  // later.
  const std::optional<DrivingSource> asked = controls ? controls->Intent().TakeResetRequest() : std::nullopt;
  if (!car || !car->IsDriving()) {
    progressTime_ = time_;
    flippedSince_ = -1;
    if (asked) RT().Log("VehicleReset on \"" + Object().Name() + "\": reset not possible now (the car is held)");
    return;
  }
  const Vec3 position = car->Position();
  if (position.y < fallLimitY) {
    ResetNow("fell below the world");
    return;
  }
  if (car->Up().y < kFlippedUp) {
    if (flippedSince_ < 0) flippedSince_ = time_;
    if (time_ - flippedSince_ >= flippedSeconds) {
      ResetNow("lay on its side or roof");
      return;
    }
  } else {
    flippedSince_ = -1;
  }
  const bool control = controls && controls->PlayerHasControl();
  if (asked) {
    if (!control) {
      RT().Log("VehicleReset on \"" + Object().Name() + "\": reset not possible now (the player has no control)");
    } else if (lastReset_ >= 0 && time_ - lastReset_ < cooldownSeconds) {
      RT().Log("VehicleReset on \"" + Object().Name() + "\": reset asked too soon after the last one");
    } else {
      ResetNow(std::string("asked by the player (") + DrivingSourceName(*asked) + ")");
      return;
    }
  }
  Track(*car);
  const bool wantsToMove = control && std::fabs(controls->Throttle()) > 0.1f && controls->Brake() == 0;
  // The mark moves on with each `stuckMetres` gained: with the defaults, creeping at 0.3 m/s
  // passes 1 m in under 4 s and is not stuck.
  if (!wantsToMove || Vec3::Distance(position, progressAt_) >= stuckMetres) {
    progressAt_ = position;
    progressTime_ = time_;
  } else if (time_ - progressTime_ >= stuckSeconds) {
    ResetNow("was stuck");
  }
}

}  // namespace engine
