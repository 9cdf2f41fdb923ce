/*
 * Waits, then raises DestionationVisible with the dot's visibility at that moment.
 */
#include "ride/dot_manager.h"

#include "platform/graphics/mesh_renderer.h"
#include "state/vehicle_delegates.h"

namespace taxi {

void DotManager::StartDestionation() { StartRoutine(Destionation()); }

engine::Routine DotManager::Destionation() {
  co_await engine::WaitSeconds{3.0};
  const auto* renderer = Object().GetComponent<engine::graphics::MeshRenderer>();
  // The mesh may sit on a child; with no renderer at all the dot is reported as not visible.
  if (!renderer) renderer = Object().GetComponentInChildren<engine::graphics::MeshRenderer>();
  const bool visible = renderer && renderer->IsVisible();
  if (VehicleDelegates* vehicle = VehicleDelegates::Instance()) vehicle->DestionationVisible(visible);
}

}  // namespace taxi
