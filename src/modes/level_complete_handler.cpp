/*
 * Turns a taxi standing correctly in the parking spot into a finished level. Each physics step in
 * the volume passes through the corner flags, then the heading test, then the fill indicator, and
 * a full indicator leads to Complete. The indicator belongs to the parking root, which also
 * decides whether the win still counts. Progress is kept in the indicator's own fill amount; the
 * step counter only feeds the log.
 */
#include "modes/level_complete_handler.h"

#include <cmath>
#include <string>

#include "modes/level_parking_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"
#include "presentation/gpui_controller.h"
#include "ride/ride_objects.h"

namespace taxi {
namespace {

// Looked up through the root on each call; callers must handle nullptr, which means no root or no
// image set on it.
engine::ui::Image* Filler() {
  Level_ParkingController* root = Level_ParkingController::instance();
  return root ? root->ParkingFiller.Get() : nullptr;
}

void ShowFillerObject(engine::ui::Image& filler, bool shown) { filler.Object().SetActive(shown); }

bool IsTaxi(const engine::Collider& collider) { return collider.Object().Tag() == "MyCar"; }

}  // namespace

void LevelCompleteHandler::SetCheck(int corner, bool occupied) {
  switch (corner) {
    case 1:
      check1 = occupied;
      break;
    case 2:
      check2 = occupied;
      break;
    case 3:
      check3 = occupied;
      break;
    case 4:
      check4 = occupied;
      break;
    default:
      break;
  }
}

// Compares headings on the ground plane, so a slope does not matter. With the spot's forward at
// (0, 0, 1), a taxi at (0, 0, -1) gives cosine -1 and passes the limit of about -0.707; one
// standing crosswise gives 0 and fails.
bool LevelCompleteHandler::FacesTheWayWanted(const engine::Vec3& taxiForward) const {
  if (!mustFaceOut) return true;
  const engine::Vec3 spot = Object().Forward();
  const float flatSpot = std::hypot(spot.x, spot.z), flatTaxi = std::hypot(taxiForward.x, taxiForward.z);
  // A vector pointing straight up or down has no heading, and would divide by zero below.
  if (flatSpot <= 0 || flatTaxi <= 0) return false;
  const float cosine = (spot.x * taxiForward.x + spot.z * taxiForward.z) / (flatSpot * flatTaxi);
  return cosine <= -std::cos(kFacingOutDegrees * 3.14159265f / 180.0f);
}

void LevelCompleteHandler::OnFirstFrame() {
  if (engine::ui::Image* filler = Filler()) filler->SetFillAmount(0);
}

void LevelCompleteHandler::OnTriggerStayed(engine::Collider& other) {
  if (!IsTaxi(other) || !AllCornersSet()) return;
  if (!FacesTheWayWanted(other.Object().Forward())) {
    // The fill keeps its amount here and resumes once the heading is right; only leaving the spot
    // empties it.
    ride::SetShown(greenPark, false);
    return;
  }
  ride::SetShown(greenPark, true);
  engine::ui::Image* filler = Filler();
  if (!filler) {
    if (!warnedNoFiller_) RT().Log("LevelCompleteHandler: no parking fill indicator; the level cannot be completed");
    warnedNoFiller_ = true;
    return;
  }
  ++fillSteps_;
  // From empty, step 41 fills the indicator and still returns here; step 42 goes on to Complete.
  // Once _isParked is set this branch is always taken, so Complete does not run again.
  if (filler->FillAmount() < 1 || _isParked) {
    ShowFillerObject(*filler, true);
    filler->SetFillAmount(filler->FillAmount() + kFillPerStep);
    if (filler->FillAmount() >= 1 && !_isParked)
      RT().Log("LevelCompleteHandler: the fill ran full on qualifying step " + std::to_string(fillSteps_));
    return;
  }
  ShowFillerObject(*filler, false);
  Complete();
}

void LevelCompleteHandler::Complete() {
  RT().Log("LevelCompleteHandler: parked on qualifying step " + std::to_string(fillSteps_));
  ride::SetShown(arrow, false);
  Level_ParkingController* root = Level_ParkingController::instance();
  // A level already lost to an obstacle stays lost: parking in the failure's two seconds neither shows the complete
  // dialog nor stores the unlock and pays.
  if (!root || root->DecideResult(Level_ParkingController::Result::Complete)) {
    if (GPUIController* hud = GPUIController::instance()) hud->ShowCompleteDialog();
  } else {
    RT().Log("LevelCompleteHandler: parked after the level was lost; no complete dialog");
  }
  // Done for a lost level too, so the taxi freezes whichever result stands.
  if (root) ride::SetKinematic(root->CurrentTaxi(), true);
  _isParked = true;
  Object().SetActive(false);
}

void LevelCompleteHandler::OnTriggerExited(engine::Collider& other) {
  if (!IsTaxi(other)) return;
  ride::SetShown(greenPark, false);
  if (engine::ui::Image* filler = Filler()) {
    filler->SetFillAmount(0);
    ShowFillerObject(*filler, false);
  }
  fillSteps_ = 0;
}

}  // namespace taxi
