/*
 * Carries a level through its events, which arrive from the shared hubs subscribed to on the first
 * frame. SetTheLevel activates the level and opens a pickup; reaching the customer asks for the
 * boarding scene; the customer being in the taxi opens the drop-off and starts the sounds;
 * reaching the destination either opens the next pickup or asks for the leaving scene.
 * currentPoint links these steps, as it indexes both point containers and counts deliveries. The
 * flags customerReached and timeOver keep a finished level from being ended again by a late
 * arrival.
 */
#include "ride/level_controller.h"

#include "platform/stored_settings.h"
#include "presentation/gpui_controller.h"
#include "ride/ride_objects.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/stored_keys.h"
#include "state/vehicle_delegates.h"

namespace taxi {

void LevelController::OnFirstFrame() {
  currentLevel = RT().Settings().GetInt(stored_keys::kCurrentLevel, 1);
  if (LevelDelegates* level = LevelDelegates::Instance()) {
    level->TimerOver.Add(this, &LevelController::TimeOver);
    level->SetTheLevel.Add(this, &LevelController::InitLevel);
    level->ReachedCustomer.Add(this, &LevelController::userReachedCustomer);
    level->ReachedDestination.Add(this, &LevelController::customerReachedDestination);
    level->CustomerInTaxi.Add(this, &LevelController::customerInTaxi);
  }
  if (GameDelegates* game = GameDelegates::Instance())
    game->ShowLevelSuccessDialog.Add(this, &LevelController::Level_Off);
}

void LevelController::InitLevel() {
  engine::SceneObject& self = Object();
  // A level below 1 is turned away before the subtraction, since -1 cast to an unsigned index
  // would become a huge number.
  currentLevelGO = currentLevel >= 1 ? self.Child(static_cast<std::size_t>(currentLevel - 1)) : nullptr;
  const std::string name = "Level_" + std::to_string(currentLevel);
  // The reference above goes by position and the activation by name, so both must agree: level 3
  // has to be child 2 and be called "Level_3".
  for (engine::SceneObject* child : self.Children()) child->SetActive(child->Name() == name);

  engine::SceneObject* level = currentLevelGO.Get();
  engine::SceneObject* pickups = level ? level->Child(1) : nullptr;
  engine::SceneObject* dropoffs = level ? level->Child(2) : nullptr;
  if (!pickups || !dropoffs) {
    // A level that is missing or lacks its point containers cannot be played; announcing it would spawn a taxi
    // into a level with nowhere to go.
    RT().Log("LevelController: level " + std::to_string(currentLevel) + " is missing or has no point containers");
    return;
  }
  levelPickingPoints = pickups;
  levelDropingPoints = dropoffs;
  OpenPickup();
  // Filled in before the announcement, so that handlers of LevelHasSet find the points and the
  // model in place.
  currentLevelModel = level->GetComponent<LevelModel>();
  if (LevelDelegates* hub = LevelDelegates::Instance()) hub->LevelHasSet(currentLevelGO);
}

void LevelController::OpenPickup() {
  if (engine::SceneObject* pickups = levelPickingPoints.Get()) {
    ride::ShowOnlyChild(*pickups, currentPoint);
    pickups->SetActive(true);
  }
  ride::SetShown(levelDropingPoints, false);
}

// The point's model is looked up with currentPoint as it stands, because the index moves on only
// at the drop-off; customerInTaxi later reads inHurry from it.
void LevelController::userReachedCustomer() {
  engine::SceneObject* pickups = levelPickingPoints.Get();
  engine::SceneObject* point = pickups ? pickups->Child(static_cast<std::size_t>(currentPoint)) : nullptr;
  currentPointModel = point ? point->GetComponent<PointModel>() : nullptr;
  ride::SetShown(levelPickingPoints, false);

  // The flags are tested in this order and the first one set wins. With no model or no flag set,
  // the kind keeps its previous value, which is empty before the first pickup.
  if (const LevelModel* model = currentLevelModel.Get()) {
    if (model->isCustomer) {
      static const char* const kOrdinary[] = {"boy", "girl", "lady"};
      // The index has to stay between 0 and 2, so the draw must give 1, 2 or 3.
      customerTrailForAnim = kOrdinary[RT().Rng().Range(1, 4) - 1];
    } else if (model->isSpy) {
      customerTrailForAnim = "spy";
    } else if (model->isCriminal) {
      customerTrailForAnim = "criminal";
    } else if (model->isCop) {
      customerTrailForAnim = "cop";
    }
  }
  customerInCar = customerTrailForAnim;
  // The second argument tells boarding (true) from leaving (false); the leaving call passes the
  // copy kept in customerInCar.
  if (VehicleDelegates* vehicle = VehicleDelegates::Instance()) vehicle->PlayCutScene(customerTrailForAnim, true);
}

void LevelController::customerInTaxi() {
  if (engine::SceneObject* dropoffs = levelDropingPoints.Get()) {
    dropoffs->SetActive(true);
    // The same index as the pickup, so passenger 0 goes from pickup point 0 to drop-off point 0.
    ride::ShowOnlyChild(*dropoffs, currentPoint);
  }
  SoundDelegate* sound = SoundDelegate::Instance();
  if (const LevelModel* model = currentLevelModel.Get(); model && sound) {
    if (model->isCustomer) {
      // Ordinary passengers keep the normal game sound; the other three kinds switch it off and a
      // chase sound on.
      if (const PointModel* point = currentPointModel.Get(); point && point->inHurry) sound->InHurrySound();
    } else if (model->isSpy) {
      sound->KeepQuiteSound();
      sound->GamePlayNormalSound(false);
      sound->GamePlayCriminalChaseSound(true);
    } else if (model->isCriminal) {
      sound->GoGoSound();
      sound->GamePlayNormalSound(false);
      sound->GamePlayPoliceChaseSound(true);
    } else if (model->isCop) {
      sound->CatchCarSound();
      sound->GamePlayNormalSound(false);
      sound->GamePlayCriminalChaseSound(true);
    }
  }
  if (VehicleDelegates* vehicle = VehicleDelegates::Instance()) vehicle->InitiateOtherVehicle();
}

void LevelController::customerReachedDestination() {
  // Arrivals after the level has ended must not advance currentPoint or ask for a second leaving
  // scene.
  if (timeOver || customerReached) return;
  ++currentPoint;
  const LevelModel* model = currentLevelModel.Get();
  const int deliveries = model ? model->numOfCustomer : 1;
  // With numOfCustomer at 2, the first arrival makes currentPoint 1 and opens pickup 1; the second
  // makes it 2 and ends the level. A level without a model counts as one delivery.
  if (currentPoint >= deliveries) {
    ride::SetShown(levelDropingPoints, false);
    customerReached = true;
    if (VehicleDelegates* vehicle = VehicleDelegates::Instance()) vehicle->PlayCutScene(customerInCar, false);
    return;
  }
  // More passengers to go: the next one waits at the pickup point of the same index.
  OpenPickup();
}

// Handles the reason strings "lost", "busted", "criminal" and "caught". Any other string still
// sets timeOver and hides the points, but shows no dialog. A level already won ignores all of
// them.
void LevelController::TimeOver(const std::string& timeType) {
  if (customerReached) return;
  timeOver = true;
  ride::SetShown(levelPickingPoints, false);
  ride::SetShown(levelDropingPoints, false);
  GameDelegates* game = GameDelegates::Instance();
  if (!game) return;
  const LevelModel* model = currentLevelModel.Get();
  if (timeType == "lost") {
    game->ShowCriminalLostScreen();
    // In a cop level the car that got away is the criminal's.
    ShowFailedFare(model && model->isCop ? "The criminal escaped" : "The spy got away");
  } else if (timeType == "busted") {
    game->ShowBustedScreen();
    ShowFailedFare("Busted by the police");
  } else if (timeType == "criminal") {
    // The escape screen belongs to spy levels, while the failed fare's dialog follows in every
    // kind of level; in a criminal level this reason therefore gives the dialog alone.
    if (model && model->isSpy) game->ShowCriminalEscapedScreen();
    // In a criminal level the car in the danger zone is the police's.
    ShowFailedFare(model && model->isCriminal ? "Busted by the police" : "The criminal escaped");
  } else if (timeType == "caught") {
    // This reason is a win although timeOver is set too. The event also reaches Level_Off, which
    // was added to it on the first frame, and customerReached then shuts out later reasons.
    game->ShowLevelSuccessDialog();
    game->ManageCoinBar(100);
    customerReached = true;
    game->StopTimerAnim();
  }
}

void LevelController::ShowFailedFare(const std::string& reason) {
  if (GPUIController* hud = GPUIController::instance())
    hud->ShowFailedFare(reason);
  else
    RT().Log("LevelController: no HUD to show the failed fare on");
}

void LevelController::Level_Off() {
  // Hides all the level objects and not just the current one, so it needs no valid currentLevelGO.
  for (engine::SceneObject* child : Object().Children()) child->SetActive(false);
}

}  // namespace taxi
