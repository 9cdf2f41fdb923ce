/*
 * Finds the vehicle hub through the per-runtime cache of LocateHub.
 */
#include "state/vehicle_delegates.h"

#include "state/hub_instance.h"

namespace taxi {

VehicleDelegates* VehicleDelegates::Instance() { return LocateHub<VehicleDelegates>(); }

}  // namespace taxi
