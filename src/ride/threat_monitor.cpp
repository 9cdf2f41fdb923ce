/*
 * The flag set from the stored mode on creation gates the rest: while it is false, no passenger
 * kind is asked for and every collider is turned down.
 */
#include "ride/threat_monitor.h"

#include "platform/physics/collider.h"
#include "platform/scene_object.h"
#include "state/mode_traits.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

// The passenger kind the vehicle manager answers; empty when nobody answers.
std::string AskCustomerType() {
  VehicleDelegates* vehicle = VehicleDelegates::Instance();
  if (!vehicle) return "";
  return vehicle->customerType().value_or("");
}

}  // namespace

void ThreatMonitor::OnCreated() { CheckMode = StoredModeTraits(RT().Settings()).callScene; }

void ThreatMonitor::OnFirstFrame() {
  if (CheckMode) temp = AskCustomerType();
}

bool ThreatMonitor::WatchesCar(const engine::Collider& other) const {
  // The tag is read from the collider's own object, not its body's.
  return CheckMode && other.Object().Tag() == "OtherCar_Col";
}

}  // namespace taxi
