/*
 * Sets up the gameplay scene from the mode in the stored settings. In modes with a call scene it
 * subscribes to the level, vehicle and game hubs and, after a delay, raises SetTheLevel. The level
 * and vehicle announced in reply are kept as references, and the end of loading uses the level to
 * find the objective text. Free drive reads the chosen taxi and logs its start without subscribing
 * to anything.
 */
#include "ride/game_manager_controller.h"

#include "platform/stored_settings.h"
#include "presentation/gpui_controller.h"
#include "ride/level_model.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/mode_traits.h"
#include "state/quantora_calls.h"
#include "state/stored_keys.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

void ShowObject(engine::ObjectRef object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

}  // namespace

// Runs before the first-frame work, so the time scale is back to 1 whatever the mode turns out to
// be.
void GameManagerController::OnActivated() {
  // A scene entered from a paused state runs normally.
  RT().SetTimeScale(1.0);
}

void GameManagerController::OnFirstFrame() {
  engine::StoredSettings& prefs = RT().Settings();
  const ModeTraits mode = StoredModeTraits(prefs);
  GPUIController* hud = GPUIController::instance();

  if (mode.callScene) {
    currentLevel = prefs.GetInt(stored_keys::kCurrentLevel, 1);
    currentVehicle = prefs.GetInt(stored_keys::kCurrentTaxi, 0);
    if (hud) ShowObject(hud->CutsceneParent, true);
    if (LevelDelegates* level = LevelDelegates::Instance())
      level->LevelHasSet.Add(this, &GameManagerController::LevelSet);
    if (VehicleDelegates* vehicle = VehicleDelegates::Instance())
      vehicle->VehicleHasSet.Add(this, &GameManagerController::VehicleSet);
    if (GameDelegates* game = GameDelegates::Instance()) {
      game->LoadingComplete.Add(this, &GameManagerController::LoadingComplete);
      game->LogTheEvent.Add(this, &GameManagerController::EventLog);
    }
    // Raising SetTheLevel right here could come before LevelController has added its handler in
    // its own first frame; the delay leaves room for that.
    StartRoutine(Delayed_LevelStart());
  } else if (mode.play == ModePlay::FreeDrive) {
    currentVehicle = prefs.GetInt(stored_keys::kCurrentTaxi, 0);
    quantora_calls::LogEvent("Free_Mode: Started");
  }
  // The mode's own HUD pieces; parking levels start on their own, with no call to the bootstrap.
  if (hud && mode.freeModePanel) ShowObject(hud->FreeMode, true);
  if (hud && !mode.miniMapAtStart) ShowObject(hud->MiniMap, false);
}

engine::Routine GameManagerController::Delayed_LevelStart() {
  // Real seconds pass whatever the time scale is, so a pause set during the wait does not hold the
  // level back.
  co_await engine::WaitRealSeconds{1.0};
  init();
}

void GameManagerController::init() {
  if (LevelDelegates* level = LevelDelegates::Instance()) level->SetTheLevel();
}

// LevelController announces a level once its point containers are found. For a level without them
// no announcement comes from there, and the reference keeps its earlier value, empty at first.
void GameManagerController::LevelSet(engine::ObjectRef levelGO) { currentLevelGO = levelGO; }

void GameManagerController::VehicleSet(engine::ObjectRef vehicleGO) { currentVehicleGO = vehicleGO; }

void GameManagerController::EventLog(const std::string&) {}

void GameManagerController::LoadingComplete() {
  GameDelegates* game = GameDelegates::Instance();
  if (!game) return;
  game->ShowLoadingScreen(false);
  std::string levelText;
  engine::SceneObject* level = currentLevelGO.Get();
  // A missing level and a level without a model are treated alike: the dialog still opens, with an
  // empty text, so the player is not left without the next step.
  if (LevelModel* model = level ? level->GetComponent<LevelModel>() : nullptr) {
    levelText = model->levelText;
  } else {
    RT().Log("GameManagerController: no level model on the current level; the objective text is empty");
  }
  game->ShowObjectiveDialog(levelText);
}

}  // namespace taxi
