#pragma once

#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics/vehicle_handling.h"

namespace engine {

class Collider;
class PhysicsWorld;
class PhysicsBody;
namespace physics_detail {
struct VehicleRec;
struct WorldImpl;
}  // namespace physics_detail

// A four-wheeled car on Bullet's raycast vehicle: its PhysicsBody (on the same object, added dynamic at creation when
// missing) is the chassis, with the object's colliders as the car's shape, and four wheels that are rays with springs
// below it. The body's axes are the car's: x right, y up, z forward; the origin is the centre of mass, so place the
// chassis colliders above it. Wheels, in index order: 0 front left, 1 front right, 2 rear left, 3 rear right.
//
// Handling comes from a record in content/vehicles/ (see VehicleHandling), named at construction or by
// SetHandlingName and loaded through RT().Content().LoadText when the component is created (at once when it
// already is); a missing or bad record logs one line per problem ("VehicleBody on \"OBJECT\": ...") and drives on
// the documented defaults. The record's mass replaces the body's.
//
// Inputs are kept until changed and read at every physics step:
// - throttle -1..1: forward drive; below zero it brakes while the car still rolls forward faster than 1 km/h, then
//   drives backwards (up to the reverse top speed);
// - brake 0..1: brakes all four wheels and cuts the engine;
// - steering -1..1: front wheels towards -x (left) or +x (right); the angle reachable falls with speed (from
//   maxSteerDeg standing to steerAtTopSpeedDeg at top speed) and the wheels turn at most steerRateDegPerSec.
// With neither throttle nor brake the car rolls out. A kinematic body (for a cut scene) holds the car where its
// object is; the wheels do nothing until the body is dynamic again. A car with no input and at rest may sleep.
//
// For the player's controls, the chase camera and the AI driver: inputs, speed, pose, wheel contact, Teleport.
class VehicleBody final : public ComponentOf<VehicleBody> {
 public:
  static constexpr const char* kTypeName = "VehicleBody";
  static constexpr int kWheelCount = 4;

  VehicleBody() = default;
  explicit VehicleBody(std::string handlingName);
  explicit VehicleBody(const VehicleHandling& handling);
  VehicleBody(const VehicleBody& other);
  ~VehicleBody() override;

  // The record's name ("" for the defaults or handling set in code).
  const std::string& HandlingName() const { return handlingName_; }
  void SetHandlingName(std::string name);
  // What the car drives with: the handling as set or loaded (BaseHandling) under the runtime's handling adjustment.
  const VehicleHandling& Handling() const { return handling_; }
  const VehicleHandling& BaseHandling() const { return baseHandling_; }
  void SetHandling(const VehicleHandling& handling);

  // One change over every car's own handling in a runtime (a global driving behaviour). Setting it re-applies it at
  // once to every VehicleBody already created in `rt`, driving or not, and to later ones at their creation; an empty
  // function gives back the handling as set or loaded. The walk visits every live object, so it is for rare changes.
  using HandlingAdjustment = std::function<void(VehicleHandling&)>;
  static void SetHandlingAdjustment(Runtime& rt, HandlingAdjustment adjust);

  // Clamped to their ranges; NaN reads as 0.
  void SetInputs(float throttle, float brake, float steering);
  void SetThrottle(float throttle);
  void SetBrake(float brake);
  void SetSteering(float steering);
  float Throttle() const { return throttle_; }
  float BrakeInput() const { return brake_; }
  float Steering() const { return steering_; }

  // Speed along Forward() in km/h: negative when going backwards.
  float SpeedKmh() const;
  // World velocity, m/s.
  Vec3 Velocity() const;
  // The object's world pose and the car's axes in world space.
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 Forward() const;
  Vec3 Right() const;
  Vec3 Up() const;
  // Current front wheel angle in degrees, positive towards Right(); and the limit at the current speed.
  float SteeringAngleDeg() const { return steerAngleDeg_; }
  float MaxSteeringAngleDeg() const;

  struct WheelState {
    Vec3 position;               // wheel centre, world
    Quat rotation;               // steering and rolling, world
    bool onGround = false;       // its ray touches a collider
    Vec3 contactPoint;           // where, when on the ground (world)
    Vec3 contactNormal;          // the ground's normal there
    Collider* ground = nullptr;  // what it stands on, as seen by the last step; valid until the end of the frame
    float suspensionLength = 0;  // metres, from the mount to the wheel centre
    float grip = 1;              // 1 when the tyre holds, less while it slides
    bool front = false;
  };
  // As left by the last step; index 0..3 (others give a default WheelState).
  WheelState Wheel(int index) const;
  bool WheelOnGround(int index) const;
  int WheelsOnGround() const;
  // True when the chassis is in the simulation as a dynamic body, so that the wheels act.
  bool IsDriving() const;

  // Puts the car at this world pose at rest: velocities zero, steering centred, suspension at rest. Inputs are kept.
  void Teleport(const Vec3& position, const Quat& rotation);
  // Stops the car where it is (velocities zero).
  void Stop();

 protected:
  void OnCreated() override;
  void OnActivated() override;
  void OnDeactivated() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::WorldImpl;
  void LoadHandling();
  void ApplyMass();
  // handling_ = the runtime's adjustment of baseHandling_, then mass and wheels as for a new record.
  void Adjust();

  std::string handlingName_;
  VehicleHandling baseHandling_;
  VehicleHandling handling_;
  float throttle_ = 0, brake_ = 0, steering_ = 0;
  float steerAngleDeg_ = 0;
  bool created_ = false;
  physics_detail::VehicleRec* rec_ = nullptr;  // set while registered; never copied
  PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
