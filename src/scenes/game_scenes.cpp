#include "scenes/game_scenes.h"

#include "platform/runtime.h"
#include "presentation/gpui_controller.h"
#include "ride/game_manager_controller.h"
#include "scenes/package_scenes.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/vehicle_delegates.h"

namespace taxi {

void RegisterGameScenes(engine::SceneManager& scenes) {
  scenes.Register(kSplashScene, BuildSplashScene);
  scenes.Register(kMainMenuScene, BuildMainMenuScene);
  scenes.Register("GamePlay", BuildGamePlayScene);
}

void BuildGamePlayScene(engine::Runtime& rt) {
  engine::SceneObject& hubs = rt.CreateObject("Delegates");
  hubs.AddComponent<GameDelegates>();
  hubs.AddComponent<LevelDelegates>();
  hubs.AddComponent<VehicleDelegates>();
  hubs.AddComponent<SoundDelegate>();

  engine::SceneObject& hudObject = rt.CreateObject("GPUI");
  auto& hud = hudObject.AddComponent<GPUIController>();
  hud.CutsceneParent = &rt.CreateObject("CutsceneParent", &hudObject, false);
  hud.FreeMode = &rt.CreateObject("FreeMode", &hudObject, false);
  hud.MiniMap = &rt.CreateObject("MiniMap", &hudObject, true);
  hud.DriveCanvas = &rt.CreateObject("DriveCanvas", &hudObject, false);

  engine::SceneObject& manager = rt.CreateObject("GameManager");
  manager.AddComponent<GameManagerController>();
}

}  // namespace taxi
