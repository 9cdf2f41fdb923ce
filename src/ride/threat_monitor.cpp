/*
 * Reads the stored game mode afresh on every call, and asks the vehicle delegates for the
 * passenger kind, folding a missing instance or answer into an empty string.
 */
#include "ride/threat_monitor.h"

#include "platform/stored_settings.h"
#include "state/my_game_constants.h"
#include "state/stored_keys.h"
#include "state/vehicle_delegates.h"

namespace taxi::ride {

bool MonitorsActiveInStoredMode(engine::Runtime& rt) {
  const int mode = rt.Settings().GetInt(MyGameConstants::CurrentMode, 0);
  return mode == game_mode::kRide || mode == game_mode::kOffroad;
}

std::string AskCustomerType() {
  VehicleDelegates* vehicle = VehicleDelegates::Instance();
  if (!vehicle) return "";
  return vehicle->customerType().value_or("");
}

}  // namespace taxi::ride
