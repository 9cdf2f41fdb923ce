#pragma once

#include <string>

#include "platform/runtime.h"
#include "presentation/hud_builder.h"

namespace taxi {

class VehicleManagerController;

// Lays the route event volumes of chapter `chapter` ("city", "offroad") from the text resource `document` (default
// "cutscenes/route_events") under `parent`, each a tagged trigger box; fills the HUD's route scene objects with a
// camera looking at their volume, sets their durations, places the pine tree the storm leaves behind, and puts the
// route event handler on the trigger volume of every taxi template of `vehicles`. A missing or malformed document
// is logged and lays nothing: the level plays without route events. Returns how many volumes were laid.
int BuildRouteEvents(engine::Runtime& rt, const HudParts& hud, VehicleManagerController* vehicles,
                     const std::string& chapter, engine::SceneObject* parent,
                     const std::string& document = "cutscenes/route_events");

// Puts the once-per-installation tutorial overlay (driving hints) on the HUD's driving controls layer.
engine::SceneObject* BuildTutorial(engine::Runtime& rt, const HudParts& hud);

}  // namespace taxi
