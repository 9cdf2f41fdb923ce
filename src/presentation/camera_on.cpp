/*
 * Turns the camera on at every activation, or logs its absence.
 */
#include "presentation/camera_on.h"

#include "presentation/camera_switch.h"

namespace taxi {

void CameraOn::OnActivated() {
  if (!SwitchCamera(Camera, true)) RT().Log("CameraOn: no camera to switch on");
}

}  // namespace taxi
