/*
 * Reports "lost" when the second car has left the sight zone and the delayed CheckDelay runs out
 * before an entry cancels it.
 */
#include "ride/car_out_of_sight_manager.h"

#include "platform/physics/collider.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"

namespace taxi {
namespace {

constexpr double kOutOfSightSeconds = 3.0;

bool TextsShown(const std::string& kind) { return kind == "spy" || kind == "cop"; }

}  // namespace

void CarOutOfSightManager::OnTriggerEntered(engine::Collider&) {
  // The collider is not checked here, so whatever enters the zone stops the countdown.
  if (CheckMode) CancelCall("CheckDelay");
}

void CarOutOfSightManager::OnTriggerExited(engine::Collider& other) {
  if (!WatchesCar(other)) return;
  if (TextsShown(temp))
    if (GameDelegates* game = GameDelegates::Instance()) game->showOutOfSightText();
  CallLater("CheckDelay", kOutOfSightSeconds);
}

void CarOutOfSightManager::CheckDelay() {
  if (!CheckMode) return;
  if (TextsShown(temp))
    if (GameDelegates* game = GameDelegates::Instance()) game->hideOutOfSightText();
  // With a criminal aboard the countdown still runs, but it ends without a report.
  if (temp != "criminal")
    if (LevelDelegates* level = LevelDelegates::Instance()) level->TimerOver("lost");
}

}  // namespace taxi
