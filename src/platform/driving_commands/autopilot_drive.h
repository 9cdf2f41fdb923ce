#pragma once

#include <memory>

#include "platform/driving/autopilot.h"
#include "platform/handle.h"
#include "platform/launch/game_entry.h"

namespace engine {

// A script's `drive` carried out by an Autopilot: pending while it drives, Done once it has Arrived (the message says
// where the car stopped), Failed with the autopilot's reason. Abandoning it cancels the drive.
class AutopilotDrive final : public launch::PendingCommand {
 public:
  explicit AutopilotDrive(Autopilot& pilot) : pilot_(&pilot) {}
  Progress Poll(Runtime& rt) override;
  void Abandon(Runtime& rt) override;

 private:
  Ref<Autopilot> pilot_;
};

// What a game's hook returns for `drive`: sends `car` (which needs a VehicleBody and a PlayerVehicleController) to
// the box with its Autopilot (added when it has none) over `network` (none: straight at the box) and waits for it.
// Fails at once, with the reason, when the car cannot be driven.
launch::GameCommandResult StartAutopilotDrive(SceneObject& car, std::shared_ptr<const RoadNetwork> network,
                                              const Vec3& centre, const Vec3& boxSize = {8, 8, 8},
                                              const Quat& boxRotation = {});

}  // namespace engine
