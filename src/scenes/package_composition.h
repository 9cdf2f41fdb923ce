#pragma once

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace taxi {

// Where the game is composed with the mediation package: the one place of the game's areas, beside the game's own
// gate (state/quantora_calls.h), that names the package's pieces.

// Gives the game's screens the deployment's values (state/deployment_values.h), read from the package's
// deployment settings when first asked for. Idempotent.
void ComposeDeploymentValues(engine::Runtime& rt);

// Installs the package's persistent objects (controller, managers, second analytics service, remote switches,
// attribution, dialogs) with the game's values: its splash and menu scenes, ads on, the primary analytics on, no
// banner at start, not child-directed.
void ComposePackageObjects(engine::Runtime& rt, const char* splashScene, const char* mainMenuScene);

// The menu's ad start-up helper "inilizationads": starts the package on its first frame, then shows the menu banner.
void ComposeMenuAdStartUp(engine::Runtime& rt);

}  // namespace taxi
