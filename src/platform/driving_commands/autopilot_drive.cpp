/*
 * Sends a car to a box with its Autopilot and reports the drive as a pending command.
 * StartAutopilotDrive checks the car, starts the pilot and wraps it in an AutopilotDrive, whose
 * Poll turns the pilot's state into progress. The command looks the pilot up through a Ref on each
 * call, so a pilot that has gone ends the command as a failure.
 */
#include "platform/driving_commands/autopilot_drive.h"

#include <sstream>

#include "platform/driving/player_vehicle_controller.h"
#include "platform/physics/vehicle_body.h"
#include "platform/scene_object.h"

namespace engine {

launch::PendingCommand::Progress AutopilotDrive::Poll(Runtime&) {
  Autopilot* pilot = pilot_.Get();
  if (!pilot) return {Status::Failed, "the car's autopilot is gone"};
  switch (pilot->CurrentState()) {
    case Autopilot::State::Arrived: {
      const Vec3 at = pilot->Object().WorldPosition();
      std::ostringstream where;
      where.precision(1);
      where << std::fixed << "stopped at (" << at.x << ", " << at.y << ", " << at.z << ")";
      return {Status::Done, where.str()};
    }
    case Autopilot::State::Failed:
      return {Status::Failed, pilot->FailureReason()};
    // The command is created after DriveTo, so an idle pilot here has dropped the drive without
    // arriving.
    case Autopilot::State::Idle:
      return {Status::Failed, "the drive was cancelled"};
    case Autopilot::State::Driving:
    case Autopilot::State::Recovering:
      break;
  }
  return {};
}

void AutopilotDrive::Abandon(Runtime&) {
  if (Autopilot* pilot = pilot_.Get()) pilot->Cancel();
}

launch::GameCommandResult StartAutopilotDrive(SceneObject& car, std::shared_ptr<const RoadNetwork> network,
                                              const Vec3& centre, const Vec3& boxSize, const Quat& boxRotation) {
  // These checks come before the Autopilot is added, so a refused car is left unchanged.
  if (!car.ActiveInHierarchy()) return launch::GameCommandResult::Failed("\"" + car.Name() + "\" is not active");
  if (!car.GetComponent<VehicleBody>())
    return launch::GameCommandResult::Failed("\"" + car.Name() + "\" has no VehicleBody");
  if (!car.GetComponent<PlayerVehicleController>())
    return launch::GameCommandResult::Failed("\"" + car.Name() + "\" has no PlayerVehicleController to drive with");
  Autopilot* pilot = car.GetComponent<Autopilot>();
  if (!pilot) pilot = &car.AddComponent<Autopilot>();
  // Set before DriveTo, so that the drive starts out with this network.
  pilot->SetRoadNetwork(std::move(network));
  pilot->DriveTo(centre, boxSize, boxRotation);
  // DriveTo can fail straight away; reporting it here spares the caller a pending command that is
  // already lost.
  if (pilot->CurrentState() == Autopilot::State::Failed)
    return launch::GameCommandResult::Failed(pilot->FailureReason());
  return launch::GameCommandResult::Pending(std::make_unique<AutopilotDrive>(*pilot));
}

}  // namespace engine
