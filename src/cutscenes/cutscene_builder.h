#pragma once

#include <string>

#include "platform/math.h"
#include "platform/runtime.h"
#include "presentation/hud_builder.h"

namespace taxi {

class StartingCutScene;
class CutSceneHandler;

// Where the opening scene is laid: the level's spawn point and heading (yaw in degrees about +y, 0 facing +z).
struct CutsceneAnchor {
  engine::Vec3 position;
  float yaw = 0;
};

// Builds the opening call scene under the HUD's cut-scene parent from the text resource `document` (default
// "cutscenes/opening_call"), laid out around `anchor`: the driver walking his path to the taxi (waypoint events call
// OnCall and OnCarReach), the cut-scene camera and its four stations, the phone in his hand and on screen with its
// answer button, the subtitles, the skip button and the blur overlay. A missing or malformed document is logged and
// builds nothing; the level's controls are then shown at once, so the level stays playable. Returns the scene's
// component, or nullptr when nothing was built.
StartingCutScene* BuildOpeningCallScene(engine::Runtime& rt, const HudParts& hud, const CutsceneAnchor& anchor,
                                        const std::string& document = "cutscenes/opening_call");

// Builds the second call scene (the taxi already stands at the spawn; the driver answers at once, walks off along
// his path, whose end calls StartGame) under the HUD's cut-scene parent from `document` (default
// "cutscenes/call_scene_two"), laid out around `anchor`. A missing or malformed document is logged and builds
// nothing; the controls are then shown at once. Returns the scene's component, or nullptr.
CutSceneHandler* BuildCallSceneTwo(engine::Runtime& rt, const HudParts& hud, const CutsceneAnchor& anchor,
                                   const std::string& document = "cutscenes/call_scene_two");

// True when the call scene two document (default "cutscenes/call_scene_two") names level `level` of mode `mode`
// among the levels that play it instead of the opening call. A missing or malformed document names none.
bool PlaysCallSceneTwo(engine::Runtime& rt, int mode, int level,
                       const std::string& document = "cutscenes/call_scene_two");

// Builds the call scene the stored mode and level play: the second call scene for the levels its document names,
// the opening call for the others.
void BuildCallScene(engine::Runtime& rt, const HudParts& hud, const CutsceneAnchor& anchor);

}  // namespace taxi
