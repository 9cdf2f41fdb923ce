#pragma once

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace taxi {

class VehicleSelectionController;

// The garage of the menu scene: its screen layer (held inactive), the eight taxis in a row with their stats, the
// camera rig that glides between them, the buy, select, back and video buttons.
struct GarageScreen {
  engine::SceneObject* screen = nullptr;  // the garage's own object; showing it opens the garage on taxi 0
  VehicleSelectionController* controller = nullptr;
};

// Builds the garage in the current scene. The menu's builder then sets the controller's `mainMenuCanvas` and
// `ModeSelectionCanvas`.
GarageScreen BuildGarage(engine::Runtime& rt);

}  // namespace taxi
