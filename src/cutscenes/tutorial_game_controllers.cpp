/*
 * Shows the driving hint once per installation, then hides it when the taxi has both driven and
 * turned enough, or when its time is up. OnActivated resets the tallies that OnFrame adds to.
 */
#include "cutscenes/tutorial_game_controllers.h"

#include <cmath>
#include <string>

#include "platform/stored_settings.h"
#include "presentation/gpui_controller.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

// The heading about +y in degrees, from the taxi's forward axis, so that a roll or a pitch on a slope is no turn.
float HeadingDegrees(const engine::SceneObject& taxi) {
  const engine::Vec3 forward = taxi.WorldRotation() * engine::Vec3{0, 0, 1};
  return static_cast<float>(std::atan2(forward.x, forward.z) * 180.0 / 3.14159265358979323846);
}

}  // namespace

void tutorialGameControllers::OnActivated() {
  engine::StoredSettings& prefs = RT().Settings();
  if (prefs.GetInt(stored_keys::kTutorialFirstTime, 0) != 0) {
    showing_ = false;
    Object().SetActive(false);
    return;
  }
  // Saved before the hint is seen through, so quitting halfway still counts as shown.
  prefs.SetInt(stored_keys::kTutorialFirstTime, 1);
  prefs.Save();
  showing_ = true;
  shownFor_ = 0;
  travelled_ = turned_ = 0;
  tracking_ = false;
}

void tutorialGameControllers::OnFrame() {
  if (!showing_) return;
  // Unscaled time, so the hint also runs out while game time is slowed or stopped.
  shownFor_ += RT().Time().unscaledDeltaTime;
  GPUIController* hud = GPUIController::instance();
  PlayerVehicleSource* vehicles = hud ? hud->vmc() : nullptr;
  if (const engine::SceneObject* taxi = vehicles ? vehicles->CurrentTaxi() : nullptr) {
    const engine::Vec3 at = taxi->WorldPosition();
    const float heading = HeadingDegrees(*taxi);
    // The first frame with a taxi only records where it is; there is nothing to compare with yet.
    if (tracking_) {
      travelled_ += std::hypot(at.x - lastAt_.x, at.z - lastAt_.z);
      float turn = std::fabs(heading - lastHeading_);
      // Takes the short way round: from 179 to -179 degrees the difference is 358, counted as 2.
      if (turn > 180) turn = 360 - turn;
      turned_ += turn;
    }
    lastAt_ = at;
    lastHeading_ = heading;
    tracking_ = true;
  }
  if (travelled_ >= driveMetres && turned_ >= turnDegrees)
    Hide("the player has driven and steered");
  else if (shownFor_ >= showSeconds)
    Hide("its time on screen is over");
}

void tutorialGameControllers::Hide(const char* why) {
  showing_ = false;
  RT().Log(std::string("Tutorial: the hint goes, ") + why);
  Object().SetActive(false);
}

}  // namespace taxi
