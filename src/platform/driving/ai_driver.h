#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/driving/route_cursor.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/physics/physics_world.h"

namespace engine {

class RoadNetwork;
class VehicleBody;

// Drives the VehicleBody on its object, with the car's own throttle, brake and steering, after its target (chase on)
// or away from it (chase off).
//
// With a road network it plans a route over the roads (A* to the road point nearest the target; when fleeing, to a
// reachable node far from the target, avoiding roads near it), steers by a look-ahead point on the route (farther the
// faster it goes), slows for the corners ahead so that it can take them at the corner speed, and plans again as the
// target moves, when it leaves its route and when a route runs out. A target up to 12 m off the roads is driven up
// to; one farther off is waited for at the road point nearest it. Within `directRange` of a target it chases and can
// see (no static collider on the line between them), or with no road network at all, it steers straight at the
// target (or straight away from it).
//
// A forward ray along its way sees moving things (bodies) ahead and brakes to stop short of them; the target itself
// is never avoided (a chaser may ram it). Static things are left to the route and to the stuck recovery: when it
// wants to move but has made no progress for `stuckSeconds` (twice that while it waits behind a body that stays in
// its way; not at all when it waits behind a body within 15 m of catching its target, or, fleeing, behind any body or
// within 15 m of its flight's end), it reverses with the opposite steering for `reverseSeconds` and tries again. After
// `maxRecoveries` tries in a row that got nowhere (or when lying on its side or roof for `stuckSeconds`), it is put
// back on the road (the next point of its route where no other car stands), upright, facing its way, with a log line
// ("AIDriver on \"OBJECT\": ..."); with `rescue` off it gives up and holds still instead, with a log line too.
//
// It holds still (full brake) with no target, once it has caught the target (within `arrivalDistance`) and when a
// flight has nowhere farther to go. It works at frame step 4 (its physics-step call, before the simulation step) on
// scaled time; a car that is not driving (kinematic, out of the simulation) is left alone, and an object with no
// VehicleBody is logged once ("AIDriver on \"OBJECT\": no VehicleBody to drive"). Disabled or deactivated, it leaves
// the car braking to a stop.
class AIDriver : public ComponentOf<AIDriver>, public PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "AIDriver";
  static void DescribeOperations(Operations<AIDriver>& ops);

  struct Settings {
    float cruiseKmh = 60;           // on straight roads (never above 95% of the car's top speed)
    float cornerKmh = 22;           // through a right-angle corner; gentler bends in proportion
    float brakingMps2 = 5;          // deceleration it plans with
    float arrivalDistance = 6;      // metres from the target (centre to centre) that count as caught
    float directRange = 20;         // metres within which a chase leaves the roads and goes straight at the target
    float lookAheadMin = 5;         // metres
    float lookAheadSeconds = 0.35;  // plus this much of its speed
    float laneOffset = 0;           // metres right of the road's centre line
    float replanSeconds = 0.5;      // least time between plans
    float replanDistance = 8;       // the target must have moved this far since the last plan
    float offRouteDistance = 12;    // metres from the route that need a new plan
    float stuckSeconds = 1.5;
    float reverseSeconds = 1.2;
    int maxRecoveries = 4;
    bool rescue = true;
    float obstacleRange = 30;  // metres of the forward ray; 0 turns it off
    std::uint32_t obstacleLayers = kAllLayers;
  };

  enum class State {
    Idle,        // no target, or the car is not driving
    Driving,     // on its way
    Holding,     // caught the target (or got as near as the roads go), or nowhere farther to flee
    Recovering,  // reversing out of a place where it got stuck
    GaveUp,      // stuck for good (rescue off); a new target or chase switch tries again
  };

  AIDriver() = default;
  // A copy carries the settings, chase switch, target and network, not the route or state.
  AIDriver(const AIDriver& other);
  void VisitRefs(RefVisitor& visitor) override { visitor.Visit(target_); }

  bool Chase() const { return chase_; }
  void SetChase(bool chase);
  SceneObject* Target() const { return target_.Get(); }
  void SetTarget(SceneObject* target);

  const std::shared_ptr<const RoadNetwork>& Network() const { return network_; }
  void SetRoadNetwork(std::shared_ptr<const RoadNetwork> network);
  // By content name (LoadRoadNetwork); false (logged, network unchanged) when it cannot be loaded. Only once the
  // driver is on an object.
  bool SetRoadNetwork(const std::string& contentName);

  const Settings& GetSettings() const { return settings_; }
  // A value that is NaN or out of its range (speeds, distances and times below 0, or a braking rate, look-ahead or
  // stuck time too short to work with) keeps the one in force.
  void SetSettings(const Settings& settings);

  State CurrentState() const { return state_; }
  // The route being driven (world points, the car's road point first); empty without one.
  const std::vector<Vec3>& Route() const { return route_.Points(); }
  bool RouteComplete() const { return routeComplete_; }
  // Where it steers to, as of its last step.
  const Vec3& LookAheadPoint() const { return lookAhead_; }
  float TargetSpeedKmh() const { return targetKmh_; }
  int Plans() const { return plans_; }
  int Recoveries() const { return recoveries_; }
  int Rescues() const { return rescues_; }

 protected:
  void OnPhysicsStep() override;
  void OnDeactivated() override;

 private:
  struct Pose {
    Vec3 position;
    Vec3 forward;
    float kmh;
  };

  void ChaseOperation(bool chase) { SetChase(chase); }
  void Restart();
  void Plan(const Pose& car, const Vec3& target);
  float ObstacleLimitKmh(const Pose& car, const Vec3& towards);
  // No static collider between the car and the target.
  bool InSight(const Pose& car, const SceneObject& target);
  // No body (another car) on the ground at and around a spot.
  bool Free(const Vec3& spot);
  void Hold(VehicleBody& car, State state);
  void StartRecovery(VehicleBody& car, float steering);
  void Rescue(VehicleBody& car, const std::string& why);

  Settings settings_;
  bool chase_ = true;
  ObjectRef target_;
  std::shared_ptr<const RoadNetwork> network_;

  State state_ = State::Idle;
  RouteCursor route_;
  bool routeComplete_ = false;
  bool hasPlan_ = false;
  Vec3 plannedFor_;  // the target's position at the last plan
  double nextPlan_ = 0;
  Vec3 lastTarget_;
  bool hasLastTarget_ = false;
  Vec3 lookAhead_;
  float targetKmh_ = 0;
  double time_ = 0;  // scaled seconds of its physics steps
  Vec3 progressAt_;
  double progressTime_ = 0;
  bool progressFresh_ = false;
  Vec3 recoveredAt_;
  int consecutive_ = 0;
  double recoverUntil_ = -1;
  float reverseSteer_ = 0;
  double flippedSince_ = -1;
  int plans_ = 0;
  int recoveries_ = 0;
  int rescues_ = 0;
  bool warnedNoCar_ = false;
};

}  // namespace engine
