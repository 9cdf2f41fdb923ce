/*
 * Moves the two arrow buttons along x only, towards positions read from marker objects. The first
 * frame schedules ButtonMovement by its operation name; MoveBack snaps the buttons to their outer
 * markers and schedules the same call again. A missing marker skips the move of its own button and
 * leaves the other's alone.
 */
#include "frontend/garage/vehicle_anim_handler.h"

#include <optional>
#include <utility>

#include "frontend/widgets/axis_slide.h"

namespace taxi {

void VehicleAnimHandler::DescribeOperations(engine::Operations<VehicleAnimHandler>& ops) {
  ops.Add("ButtonMovement", &VehicleAnimHandler::ButtonMovement).Add("MoveBack", &VehicleAnimHandler::MoveBack);
}

void VehicleAnimHandler::OnFirstFrame() { CallLater("ButtonMovement", kStartDelaySeconds); }

void VehicleAnimHandler::ButtonMovement() {
  if (const std::optional<float> x = AxisOf(LeftButtonPos, Axis::X)) SlideAxis(RT(), LeftButton, Axis::X, *x, speed);
  if (const std::optional<float> x = AxisOf(RightButtonPos, Axis::X)) SlideAxis(RT(), RightButton, Axis::X, *x, speed);
}

void VehicleAnimHandler::MoveBack() {
  const std::pair<const engine::ObjectRef*, const engine::ObjectRef*> moves[] = {{&LeftButton, &L1},
                                                                                 {&RightButton, &R1}};
  for (const auto& [button, marker] : moves) {
    engine::SceneObject* o = button->Get();
    const std::optional<float> x = AxisOf(*marker, Axis::X);
    if (!o || !x) continue;
    // A slide still running would overwrite the x set on the next line.
    RT().TweenSystem().KillTarget(*o);
    SetAxis(*o, Axis::X, *x);
  }
  // A second MoveBack within the second starts the wait again.
  CancelCall("ButtonMovement");
  CallLater("ButtonMovement", kMoveBackDelaySeconds);
}

}  // namespace taxi
