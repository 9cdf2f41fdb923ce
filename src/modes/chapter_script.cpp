#include "modes/chapter_script.h"

#include <string>

#include "platform/stored_settings.h"
#include "state/my_game_constants.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

// Activates entry `mode` of `list`; false when there is no such entry or it names nothing.
bool ActivateEntry(const std::vector<engine::ObjectRef>& list, int mode) {
  if (mode < 0 || static_cast<std::size_t>(mode) >= list.size()) return false;
  engine::SceneObject* object = list[static_cast<std::size_t>(mode)].Get();
  if (!object) return false;
  object->SetActive(true);
  return true;
}

}  // namespace

void ChapterScript::OnCreated() {
  engine::StoredSettings& prefs = RT().Settings();
  CurrentMode = prefs.GetInt(MyGameConstants::CurrentMode, 0);
  if (testing) {
    prefs.SetInt(MyGameConstants::CurrentMode, currentChapDebug);
    CurrentMode = currentChapDebug;
  }
  // A stored mode with no chapter (a damaged or foreign settings file) leaves every chapter off rather than
  // reading past the lists.
  if (!ActivateEntry(Chapters_Array, CurrentMode))
    RT().Log("ChapterScript: no chapter for mode " + std::to_string(CurrentMode));
  ActivateEntry(Chapters_Essentials, CurrentMode);
}

}  // namespace taxi
