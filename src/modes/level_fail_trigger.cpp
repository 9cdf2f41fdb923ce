#include "modes/level_fail_trigger.h"

#include "modes/level_parking_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "presentation/gpui_controller.h"
#include "presentation/sound_controller.h"

namespace taxi {
namespace {

bool IsTaxi(const engine::Collision& collision) {
  if (collision.collider && collision.collider->Object().Tag() == "MyCar") return true;
  return collision.body && collision.body->Object().Tag() == "MyCar";
}

}  // namespace

void LevelFailTrigger::OnCollisionStarted(const engine::Collision& collision) {
  if (once || !IsTaxi(collision)) return;
  once = true;
  if (SoundController* sound = SoundController::instance()) sound->PlayWarningsound();
  // The first result decides the level: a touch after it was won, or a second obstacle after it was lost, brings
  // no second dialog.
  Level_ParkingController* root = Level_ParkingController::instance();
  if (root && !root->DecideResult(Level_ParkingController::Result::Failed)) return;
  StartRoutine(ShowFailAfterDelay());
}

engine::Routine LevelFailTrigger::ShowFailAfterDelay() {
  co_await engine::WaitRealSeconds{kFailDelay};
  if (GPUIController* hud = GPUIController::instance()) hud->ShowLevelFailDialog();
}

}  // namespace taxi
