#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "state/hub_event.h"

namespace taxi {

// The player's vehicle, the cut scenes at pickup and drop-off, and the chasing or chased vehicle.
// Placed once in the gameplay scene; components subscribe before their first frame and never unsubscribe.
class VehicleDelegates : public engine::ComponentOf<VehicleDelegates> {
 public:
  static constexpr const char* kTypeName = "VehicleDelegates";

  // The hub of the loaded scene, or nullptr when it has none. Needs a current runtime; valid until the hub's
  // scene is unloaded, so fetch it again rather than keeping the pointer across frames.
  static VehicleDelegates* Instance();

  using SetVehicle = void();
  HubEvent<SetVehicle> SetTheVehicle{"VehicleDelegates", "SetTheVehicle"};
  // `vehicleGO` is the spawned taxi.
  using VehicleSet = void(engine::ObjectRef vehicleGO);
  HubEvent<VehicleSet> VehicleHasSet{"VehicleDelegates", "VehicleHasSet"};
  // `type` is the passenger kind; `isEnter` is true at the pickup, false at the drop-off.
  using CutScene = void(std::string type, bool isEnter);
  HubEvent<CutScene> PlayCutScene{"VehicleDelegates", "PlayCutScene"};
  using InitOtherVehicle = void();
  HubEvent<InitOtherVehicle> InitiateOtherVehicle{"VehicleDelegates", "InitiateOtherVehicle"};
  using HitByCar = void();
  HubEvent<HitByCar> CarHit{"VehicleDelegates", "CarHit"};
  // Answered with the passenger kind: "cop", "criminal", "spy" or "customer"; empty before any handler exists.
  using TypeOfCustomer = std::string();
  HubEvent<TypeOfCustomer> customerType{"VehicleDelegates", "customerType"};
  // `flag` is true while the drop-off dot is on screen.
  using DestionationDotVisible = void(bool flag);
  HubEvent<DestionationDotVisible> DestionationVisible{"VehicleDelegates", "DestionationVisible"};
};

}  // namespace taxi
