#pragma once

#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

class RoadNetwork;
class VehicleBody;

// Puts the player's car back on the road when it cannot go on, and when the player asks (a reset request in its
// PlayerVehicleController's intent: key R, the HUD's reset button, the gamepad's Y). At its physics step, while the
// car is driving (not kinematic), it resets the car:
// - at once when the car's centre is below `fallLimitY` (it has left the world);
// - when the car has lain on its side or roof (its up axis below 0.3 of the world's) for `flippedSeconds`;
// - when the player has control and asks it to move (throttle) but it has got less than `stuckMetres` further for
//   `stuckSeconds`;
// - on a request, when the player has control and the last reset is at least `cooldownSeconds` ago (a request
//   without control or within the cooldown is dropped with a log line).
// A reset puts the car upright and at rest on the road point nearest it, facing along that road (whichever way is
// nearer its heading; a one-way road's own way), on the ground there; without a road network, at the last place it
// stood upright on its wheels (else where it started). A drive of an Autopilot on the car goes on from there. Each
// reset is logged: "VehicleReset on \"OBJECT\": REASON; put back at (X, Y, Z) facing YAW degrees", REASON being one
// of "fell below the world", "lay on its side or roof", "was stuck", "asked by the player (SOURCE)".
class VehicleReset : public ComponentOf<VehicleReset>, public PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "VehicleReset";

  float fallLimitY = -30;     // metres
  float flippedSeconds = 3;   // scaled seconds
  float stuckSeconds = 5;     // scaled seconds
  float stuckMetres = 1;      // metres
  float cooldownSeconds = 3;  // scaled seconds between resets the player asks for

  VehicleReset() = default;
  // A copy carries the settings and the network, not the car's history.
  VehicleReset(const VehicleReset& other);

  const std::shared_ptr<const RoadNetwork>& Network() const { return network_; }
  void SetRoadNetwork(std::shared_ptr<const RoadNetwork> network) { network_ = std::move(network); }

  int Resets() const { return resets_; }
  // Scaled seconds of its physics steps at the last reset; negative before the first.
  double LastResetAt() const { return lastReset_; }

  // Puts the car back now, for `reason` (logged as above); false when its object has no VehicleBody.
  bool ResetNow(const std::string& reason);

 protected:
  void OnPhysicsStep() override;
  void OnActivated() override;

 private:
  void Track(const VehicleBody& car);

  std::shared_ptr<const RoadNetwork> network_;
  double time_ = 0;
  double lastReset_ = -1;
  double flippedSince_ = -1;
  double progressTime_ = 0;
  Vec3 progressAt_;
  bool haveSafe_ = false;
  Vec3 safePosition_;
  float safeYaw_ = 0;
  double safeAt_ = -1;
  int resets_ = 0;
};

}  // namespace engine
