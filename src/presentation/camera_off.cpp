/*
 * Turns the camera off once, and logs when there is none.
 */
#include "presentation/camera_off.h"

#include "presentation/camera_switch.h"

namespace taxi {

void CameraOff::OnFirstFrame() {
  if (!SwitchCamera(Camera, false)) RT().Log("CameraOff: no camera to switch off");
}

}  // namespace taxi
