/*
 * Each activation reads the stored flag: a nonzero value switches the object straight off,
 * otherwise the flag is set and saved at once.
 */
#include "cutscenes/tutorial_game_controllers.h"

#include "platform/stored_settings.h"
#include "state/stored_keys.h"

namespace taxi {

void tutorialGameControllers::OnActivated() {
  engine::StoredSettings& prefs = RT().Settings();
  if (prefs.GetInt(stored_keys::kTutorialFirstTime, 0) != 0) {
    Object().SetActive(false);
    return;
  }
  prefs.SetInt(stored_keys::kTutorialFirstTime, 1);
  prefs.Save();
}

}  // namespace taxi
