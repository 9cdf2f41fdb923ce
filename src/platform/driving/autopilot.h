#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/driving/route_cursor.h"
#include "platform/math.h"

namespace engine {

class PlayerVehicleController;
class RoadNetwork;
class VehicleBody;

// Drives the car on its object to a destination through the autopilot source of its PlayerVehicleController's
// driving intent, as a player holding the controls would, and only while the player has control (PlayerHasControl):
// the car's own physics does the rest. The destination is a box (centre, size in
// metres, rotation; by default an 8 m cube, the size of a pickup's trigger box, axis-aligned).
//
// With a road network it drives from the road point nearest the car to the one nearest the box's centre (the
// network's route, A* over road lengths, turning round where the car faces away), then straight to the centre,
// slowing so that it comes to rest there; once the car's centre is inside the box it brakes, and when it is inside
// and slower than 0.5 m/s it has Arrived and holds the brake until given another destination or until a person
// drives (a key, a touch or a gamepad active on any axis), when it lets the car go. Without a network it
// drives straight at the centre. It steers by a look-ahead point (farther the faster it goes), slows for the corners
// ahead and while it is not lined up with its way, plans again when it leaves its route by more than
// `offRouteDistance`, turns round within a street's width (forwards at full lock, backwards at the other lock, as
// often as needed) and backs up to a destination that lies just behind it.
//
// It Fails, with a reason and a log line ("Autopilot on \"OBJECT\": ..."), and then holds the brake:
// - when no road leads to the destination (the route over the network cannot reach its road point), or the
//   destination lies more than `maxOffRoad` from every road;
// - when stuck: it wants to move but has got less than 1.5 m further (and turned less than 20 degrees) for
//   `stuckSeconds`, so it reverses slowly with the opposite steering (or, stuck while backing up, drives forwards) for
//   `reverseSeconds` and tries again (State Recovering); after `maxRecoveries` tries in a row within 10 m of each
//   other it gives up;
// - when the car lies on its side or roof for `stuckSeconds` (unless a VehicleReset on the car will right it: then
//   it waits);
// - when its object has no VehicleBody or no PlayerVehicleController.
// While the car is not driving (kinematic) or the player has no control, it waits and the stuck clock does not run. It
// works at frame step 4 (its physics-step call) on the fixed step, so a drive is the same on every run; the inputs it
// sets reach the car at the controller's next physics-step call. Disabled or deactivated, it sets the inputs to 0 (the
// car rolls out) and is Idle.
class Autopilot : public ComponentOf<Autopilot>, public PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "Autopilot";

  struct Settings {
    float cruiseKmh = 40;          // on straight roads (never above 90% of the car's top speed)
    float cornerKmh = 18;          // through a right-angle corner; gentler bends in proportion
    float brakingMps2 = 3;         // deceleration it plans with (the car brakes harder at full brake)
    float lookAheadMin = 4;        // metres
    float lookAheadSeconds = 0.3;  // plus this much of its speed
    float offRouteDistance = 10;   // metres from the route that need a new plan
    float replanSeconds = 0.5;     // least time between plans
    float maxOffRoad = 40;         // metres a destination may lie from the nearest road
    float stuckSeconds = 2;
    float reverseSeconds = 1.5;
    int maxRecoveries = 4;
  };

  enum class State {
    Idle,        // no destination
    Driving,     // on its way
    Recovering,  // backing (or pulling) out of a place where it got stuck
    Arrived,     // at rest inside the box, holding the brake
    Failed,      // see FailureReason; holding the brake
  };
  static const char* StateName(State state);

  Autopilot() = default;
  // A copy carries the settings and network, not the destination.
  Autopilot(const Autopilot& other);

  const std::shared_ptr<const RoadNetwork>& Network() const { return network_; }
  void SetRoadNetwork(std::shared_ptr<const RoadNetwork> network) { network_ = std::move(network); }
  // By content name (LoadRoadNetwork); false (logged, network unchanged) when it cannot be loaded. Only once the
  // autopilot is on an object.
  bool SetRoadNetwork(const std::string& contentName);

  const Settings& GetSettings() const { return settings_; }
  // A value that is NaN, not above 0 (or, for maxRecoveries, below 0) keeps the one in force.
  void SetSettings(const Settings& settings);

  // Starts a drive to the box; planned at the next physics step. A box size that is not above 0 on every axis (or
  // not finite) is refused: the drive Fails at once with the reason.
  void DriveTo(const Vec3& centre, const Vec3& boxSize = {8, 8, 8}, const Quat& boxRotation = {});
  // Ends the drive: Idle, inputs 0.
  void Cancel();
  // Whether a drive is to end lined up with the box's length (its z axis), as in a parking bay: backing into the box,
  // the car's rear axle then follows that line rather than heading straight for the centre. Off by default; kept
  // until changed.
  void SetLineUpWithBox(bool on) { lineUp_ = on; }
  bool LinesUpWithBox() const { return lineUp_; }

  State CurrentState() const { return state_; }
  const std::string& FailureReason() const { return failure_; }
  const Vec3& Destination() const { return centre_; }
  // Whether a world point lies inside the destination box.
  bool InBox(const Vec3& point) const;
  // The route being driven (world points, the car's road point first, the box's centre last); empty without one.
  const std::vector<Vec3>& Route() const { return route_.Points(); }
  // Scaled seconds of driving since DriveTo.
  double Elapsed() const { return elapsed_; }
  int Plans() const { return plans_; }
  int Recoveries() const { return recoveries_; }

 protected:
  void OnPhysicsStep() override;
  void OnDeactivated() override;

 private:
  void Plan(const VehicleBody& car);
  void Fail(PlayerVehicleController* controls, const std::string& why);
  void StartRecovery(const VehicleBody& car, float steering, bool reversing);

  Settings settings_;
  std::shared_ptr<const RoadNetwork> network_;
  State state_ = State::Idle;
  std::string failure_;
  Vec3 centre_;
  Vec3 boxHalf_{4, 4, 4};
  Quat boxRotation_;
  bool needPlan_ = false;
  bool lineUp_ = false;
  RouteCursor route_;
  double time_ = 0;  // scaled seconds of its physics steps
  double elapsed_ = 0;
  double nextPlan_ = 0;
  Vec3 progressAt_;
  Vec3 progressFacing_;
  double progressTime_ = 0;
  Vec3 recoveredAt_;
  int consecutive_ = 0;
  double recoverUntil_ = -1;
  float reverseSteer_ = 0;
  bool recoverForwards_ = false;
  bool turnBack_ = false;  // turning round: the backwards leg
  bool letGo_ = false;     // arrived or failed, and a person has taken the car over
  double flippedSince_ = -1;
  int plans_ = 0;
  int recoveries_ = 0;
};

// Puts a car at rest at a pose on the ground below `position` (within 3 m above it and 20 m below; at `position`'s
// height when nothing is there): upright, facing `yawDeg` (degrees about +y, 0 facing +z), velocities zero, the
// suspension at its loaded rest length so the car does not bounce, steering centred. An Autopilot on the car is
// cancelled (its source of the driving intent let go) unless `cancelAutopilot` is false; other inputs are kept.
// False (nothing moved) when the object has no VehicleBody.
bool PlaceCarAtRest(SceneObject& car, const Vec3& position, float yawDeg, bool cancelAutopilot = true);

}  // namespace engine
