#pragma once

namespace engine {
class SceneObject;
}

namespace taxi {

// What the HUD needs of the player vehicle manager, which lives in an area that links the HUD's.
class PlayerVehicleSource {
 public:
  virtual ~PlayerVehicleSource() = default;
  // The spawned taxi; nullptr before it is spawned or once it is gone.
  virtual engine::SceneObject* CurrentTaxi() const = 0;
  // Spawns the free-mode vehicle.
  virtual void Free_modeVehicle() = 0;
};

}  // namespace taxi
