/*
 * Times the second car's stay in the danger zone and counts its entries. Entering starts a delayed
 * CheckDelay and shows the text for the passenger kind in `temp`; leaving cancels the call and
 * hides that text. Both the timeout and one exit too many end in the same "criminal" report.
 */
#include "ride/car_danger_manager.h"

#include "platform/physics/collider.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"

namespace taxi {
namespace {

constexpr double kStaySeconds = 5.0;
constexpr int kExitsTolerated = 3;

}  // namespace

void CarDangerManager::OnTriggerEntered(engine::Collider& other) {
  if (!WatchesCar(other)) return;
  ++count;
  // Scheduled before the hub is looked up, so the stay is timed even when there is no
  // GameDelegates to show it.
  CallLater("CheckDelay", kStaySeconds);
  GameDelegates* game = GameDelegates::Instance();
  if (!game) return;
  if (temp == "spy")
    game->showInDangerText();
  else if (temp == "cop")
    game->showCrashTheCarText();
  else if (temp == "criminal")
    game->showEscapeText();
  game->InitDangerBar(true);
}

void CarDangerManager::OnTriggerExited(engine::Collider& other) {
  if (!WatchesCar(other)) return;
  GameDelegates* game = GameDelegates::Instance();
  if (game) {
    if (temp == "spy")
      game->hideInDangerText();
    else if (temp == "cop")
      game->hideCrashTheCarText();
    else if (temp == "criminal")
      game->hideEscapeText();
  }
  CancelCall("CheckDelay");
  if (game) game->InitDangerBar(false);
  // Entries are counted but tested on the way out: exits with count 1, 2 and 3 pass, and the one
  // with count 4 reports.
  if (count > kExitsTolerated)
    if (LevelDelegates* level = LevelDelegates::Instance()) level->TimerOver("criminal");
}

void CarDangerManager::CheckDelay() {
  if (!CheckMode) return;
  if (GameDelegates* game = GameDelegates::Instance()) game->hideInDangerText();
  if (LevelDelegates* level = LevelDelegates::Instance()) level->TimerOver("criminal");
}

}  // namespace taxi
