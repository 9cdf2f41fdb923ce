#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/material.h"
#include "platform/runtime.h"

namespace engine {
class ChaseCamera;
namespace graphics {
class MiniMap;
}
}  // namespace engine

namespace taxi {

class GPUIController;
class HudReadouts;
class SoundController;
class DayNightManager;
class AmbienceBeds;
class MapCameraController;

// What the gameplay scene's builder passes in.
struct HudOptions {
  int mode = 0;                            // "CurrentMode" of the scene being built: picks the map camera
  engine::SceneObject* citySun = nullptr;  // objects carrying the chapters' directional lights
  engine::SceneObject* offroadSun = nullptr;
  engine::graphics::MaterialPtr cityBuildings;  // lit windows at night; may be null
  std::optional<engine::Color> dayFogColor;     // the chapter's fog, tinted over the day; none: no fog
  float dayHoursPerSecond = 0.01f;              // game hours per second of game time
};

// The HUD as built, for the builders that wire other parts to it.
struct HudParts {
  engine::SceneObject* root = nullptr;  // "GPUI"
  GPUIController* hud = nullptr;
  engine::SceneObject* driveCanvas = nullptr;
  engine::SceneObject* driveCamera = nullptr;  // the rig with the chase camera; its camera sits on child "Camera"
  engine::ChaseCamera* chaseCamera = nullptr;
  engine::SceneObject* cutsceneParent = nullptr;
  engine::SceneObject* miniMap = nullptr;
  engine::graphics::MiniMap* miniMapView = nullptr;
  engine::SceneObject* mapCamera = nullptr;  // the city (and every mode but offroad) map camera
  engine::SceneObject* offroadMapCamera = nullptr;
  engine::SceneObject* levelCompleteDialog = nullptr;
  engine::SceneObject* levelFailDialog = nullptr;
  engine::SceneObject* pauseDialog = nullptr;
  HudReadouts* readouts = nullptr;  // on the driving controls' layer; the scene wires its questions
  SoundController* sound = nullptr;
  DayNightManager* dayNight = nullptr;
  AmbienceBeds* ambience = nullptr;
};

// Builds the HUD under `parent` (a root when null): the driving-controls layer with its key buttons, camera and
// pause buttons; the coin bar; the pause, complete and fail dialogs; the map loading overlay; the minimap with its
// two map cameras; the driving camera rig; the sound controller with one audio source per cue (a missing sound file
// is logged and leaves that cue silent; music and jingles in the music group, the boarding lines in the voice group,
// so that they duck the music); the day-night cycle; the ambience beds; the listener on the driving camera. Every
// button is bound to a HUD operation, so that `press GPUIController.<Operation>` finds it.
HudParts BuildHud(engine::Runtime& rt, engine::SceneObject* parent, const HudOptions& options);

// Puts the on-screen driving controls on the HUD's driving-controls layer, driving the chase camera's player car.
// Kept apart from BuildHud so that code using the HUD alone does not need the controls' body.
void AddDrivingControls(const HudParts& parts);

}  // namespace taxi
