/*
 * Puts the player's taxi into a level, aims its arrow, brings in a second car where the level
 * calls for one, and plays the scenes of customers boarding and leaving. Nearly all of it is
 * driven by delegates subscribed to on the first frame: a level being set makes the taxi, which
 * must exist before the cut scenes, the arrow and the second car can use it. The level object is
 * read by child position: 0 is the taxi's start, 1 holds the points aimed at without a customer, 2
 * the drop-offs, 3 the second car's start. Boarding sets the customer flag and a delivery clears
 * it, which switches the arrow between children 1 and 2.
 */
#include "ride/vehicle_manager_controller.h"

#include "platform/driving/ai_driver.h"
#include "platform/driving/chase_camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/media/animation.h"
#include "platform/media/navigation_agent.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/stored_settings.h"
#include "presentation/gpui_controller.h"
#include "ride/customer_handler.h"
#include "ride/fleeing_car_pace.h"
#include "ride/ride_objects.h"
#include "ride/towards_car.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/mode_traits.h"
#include "state/my_game_constants.h"
#include "state/scene_refs.h"
#include "state/stored_keys.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

// Positions in `vehicles`, so reordering that list changes which second car a level gets.
constexpr std::size_t kPoliceCar = 8;
constexpr std::size_t kOtherCar = 9;
constexpr double kBoardingSeconds = 5.0;
constexpr double kLeavingSeconds = 0.3;

// The position in `kKinds` is also the position in `cutScenes`, so the two must keep the same
// order: "criminal" gives 3. A type not listed, such as the "customer" that TypeOfCustomer
// returns, gives 0 and so plays the first template.
std::size_t TemplateIndex(const std::string& type) {
  static const char* const kKinds[] = {"boy", "girl", "lady", "criminal", "cop", "spy"};
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    if (type == kKinds[i]) return i;
  return 0;
}

// The point the arrow aims at: the container's active point (the level flow shows only the current one), else its
// first point.
engine::SceneObject* AimPoint(engine::SceneObject& container) {
  for (engine::SceneObject* child : container.Children())
    if (child->ActiveSelf()) return child;
  // With no child switched on the arrow still gets a target; OnFrame checks the result for null
  // before it turns the arrow.
  return container.Child(0);
}

}  // namespace

// Null while no SceneRefs is current, so callers have to check the result.
VehicleManagerController* VehicleManagerController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<VehicleManagerController>() : nullptr;
}

void VehicleManagerController::OnCreated() {
  SceneRefs::Of(RT()).Register(*this);
  RegisterWithHud();
}

void VehicleManagerController::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

// Called on creation and again on the first frame, since either side may come up first. The
// comparison with `vmc()` makes the second call do nothing when the first one succeeded.
void VehicleManagerController::RegisterWithHud() {
  if (GPUIController* hud = GPUIController::instance(); hud && hud->vmc() != this) hud->SetVehicleManager(*this);
}

void VehicleManagerController::OnFirstFrame() {
  // The HUD may have been created after this manager.
  RegisterWithHud();
  engine::StoredSettings& prefs = RT().Settings();
  // Read before LevelHasSet is subscribed to, because initVehicle builds the template's name from
  // it.
  currentTaxi = prefs.GetInt(stored_keys::kCurrentTaxi, 1);
  prefs.SetInt(stored_keys::kAppOpen, 1);
  if (LevelDelegates* level = LevelDelegates::Instance())
    level->LevelHasSet.Add(this, &VehicleManagerController::initVehicle);
  VehicleDelegates* vehicle = VehicleDelegates::Instance();
  if (vehicle) {
    vehicle->InitiateOtherVehicle.Add(this, &VehicleManagerController::InitOtherVehicle);
    vehicle->PlayCutScene.Add(this, &VehicleManagerController::PlayCutScene);
    vehicle->DestionationVisible.Add(this, &VehicleManagerController::DestionationVisible);
  }
  if (LevelDelegates* level = LevelDelegates::Instance()) {
    level->CustomerInTaxi.Add(this, &VehicleManagerController::CustomerInTaxi);
    // A delivery that is not the last sends the taxi back to a pickup point.
    level->ReachedDestination.Add(this, &VehicleManagerController::CustomerDelivered);
  }
  if (vehicle) {
    vehicle->CarHit.Add(this, &VehicleManagerController::CarHit);
    vehicle->customerType.Add(this, &VehicleManagerController::TypeOfCustomer);
  }
}

// The stored taxi number counts from 0 and the template names from 1: the default of 1 looks for
// "Taxi_2". The match is by name, so the taxis' order in `vehicles` does not matter here. Without
// a match it logs the name and no taxi is made.
void VehicleManagerController::initVehicle(engine::ObjectRef levelGO) {
  currentLevel = levelGO;
  spawnPosition = levelGO ? levelGO->Child(0) : nullptr;
  const std::string wanted = "Taxi_" + std::to_string(currentTaxi + 1);
  for (const engine::ObjectRef& entry : vehicles) {
    if (engine::SceneObject* taxi = entry.Get(); taxi && taxi->Name() == wanted) {
      InstantiateVehicle(*taxi);
      return;
    }
  }
  RT().Log("VehicleManagerController: no vehicle template named " + wanted);
}

// Unlike initVehicle, this takes the stored number as a position in `vehicles`, with 0 when
// nothing is stored. A number out of range or an empty entry is logged and makes no vehicle.
void VehicleManagerController::Free_modeVehicle() {
  const int index = RT().Settings().GetInt(MyGameConstants::CurrentCar, 0);
  engine::SceneObject* taxi =
      index >= 0 && static_cast<std::size_t>(index) < vehicles.size() ? vehicles[index].Get() : nullptr;
  if (!taxi) {
    RT().Log("VehicleManagerController: no free-mode vehicle at entry " + std::to_string(index));
    return;
  }
  InstantiateVehicle(*taxi);
}

// Works on a copy, so the template in `vehicles` stays as it was for the next use. Both ways
// through place the copy before switching it on.
void VehicleManagerController::InstantiateVehicle(engine::SceneObject& taxi) {
  GPUIController* hud = GPUIController::instance();
  engine::SceneObject& copy = RT().Copy(taxi);
  currentTaxiGO = &copy;
  engine::graphics::MiniMap* miniMap = nullptr;
  if (engine::SceneObject* map = hud ? hud->MiniMap.Get() : nullptr) {
    engine::SceneObject* holder = map->Child(0);
    // The map component may sit on the map object's first child or on the map object itself; the
    // child is tried first.
    miniMap = holder ? holder->GetComponent<engine::graphics::MiniMap>() : nullptr;
    if (!miniMap) miniMap = map->GetComponent<engine::graphics::MiniMap>();
  }
  auto* chase = RT().FindFirstActive<engine::ChaseCamera>();

  // Free drive ends here without raising VehicleHasSet or setting `isVehicleSet` and `arrow`, so
  // OnFrame has nothing to aim and returns at once.
  if (StoredModeTraits(RT().Settings()).play == ModePlay::FreeDrive) {
    if (miniMap) miniMap->SetTarget(&copy);
    if (engine::SceneObject* start = VehiclePosition.Get())
      ride::PlaceAt(copy, start->WorldPosition(), start->WorldRotation());
    copy.SetActive(true);
    if (hud) ride::SetCameraEnabled(hud->DriveCamera, true);
    if (chase) chase->SetPlayerCar(&copy);
    return;
  }

  if (engine::SceneObject* spawn = spawnPosition.Get())
    ride::PlaceAt(copy, spawn->WorldPosition(), spawn->WorldRotation());
  copy.SetActive(true);
  if (miniMap) miniMap->SetTarget(&copy);
  if (chase) chase->SetPlayerCar(&copy);
  // Raised once the taxi is placed and active: the traffic takes this object as its player and
  // counts it only while it is active in the hierarchy.
  if (VehicleDelegates* vehicle = VehicleDelegates::Instance()) vehicle->VehicleHasSet(currentTaxiGO);
  isVehicleSet = true;
  arrow = copy.FindChild("DD");
}

void VehicleManagerController::OnFrame() {
  engine::SceneObject* dd = arrow.Get();
  engine::SceneObject* level = currentLevel.Get();
  if (!isVehicleSet || !dd || !level) return;
  // Looked up every frame, so the arrow follows both a change of the customer flag and a change of
  // the point shown within the container.
  engine::SceneObject* container = level->Child(isCustomerInTaxi ? 2 : 1);
  if (engine::SceneObject* target = container ? AimPoint(*container) : nullptr) dd->LookAt(target->WorldPosition());
}

// Refreshes `levelModel` as well as returning it. InstantiateOtherVehicle and CarHit read that
// stored reference, and with no level it is cleared.
LevelModel* VehicleManagerController::CurrentLevelModel() {
  engine::SceneObject* level = currentLevel.Get();
  levelModel = level ? level->GetComponent<LevelModel>() : nullptr;
  return levelModel.Get();
}

// The answer to the `customerType` delegate. The tests run in order, so a level marked both cop
// and criminal counts as "cop"; one with no mark gives "customer".
std::string VehicleManagerController::TypeOfCustomer() {
  const LevelModel* model = CurrentLevelModel();
  if (!model) return "";  // no level yet: the kind is not known
  if (model->isCop) return "cop";
  if (model->isCriminal) return "criminal";
  if (model->isSpy) return "spy";
  return "customer";
}

// A cop or spy level brings in entry 9, a criminal level entry 8, and any other level has no
// second car. Calling CurrentLevelModel here also fills the `levelModel` that
// InstantiateOtherVehicle reads.
void VehicleManagerController::InitOtherVehicle() {
  const LevelModel* model = CurrentLevelModel();
  if (!model) return;
  std::size_t entry = 0;
  if (model->isCop || model->isSpy)
    entry = kOtherCar;
  else if (model->isCriminal)
    entry = kPoliceCar;
  else
    return;
  engine::SceneObject* other = entry < vehicles.size() ? vehicles[entry].Get() : nullptr;
  if (!other) {
    RT().Log("VehicleManagerController: no second vehicle at entry " + std::to_string(entry));
    return;
  }
  InstantiateOtherVehicle(*other);
}

// Uses the entry of `vehicles` itself rather than a copy, unlike the taxi. The driver's target and
// speed are set before the car is switched on.
void VehicleManagerController::InstantiateOtherVehicle(engine::SceneObject& otherVehicle) {
  engine::SceneObject* level = currentLevel.Get();
  engine::SceneObject* start = level ? level->Child(3) : nullptr;
  if (!start) {
    RT().Log("VehicleManagerController: the level has no start point for the second vehicle");
    return;
  }
  otherVehicleGO = &otherVehicle;
  ride::PlaceAt(otherVehicle, start->WorldPosition(), start->WorldRotation());
  if (auto* driver = otherVehicle.GetComponent<engine::AIDriver>()) {
    const LevelModel* model = levelModel.Get();
    const bool police = model && model->isCriminal;
    // The spy's and the criminal's car lead the way to the drop-off at the taxi's pace (FleeingCarPace), so that a
    // taxi heading there keeps it in sight; fleeing from the taxi from the start took it off where no fare goes.
    engine::SceneObject* dropoffs = police ? nullptr : level->Child(2);
    engine::SceneObject* dropoff = dropoffs ? dropoffs->Child(0) : nullptr;
    auto* pace = otherVehicle.GetComponent<FleeingCarPace>();
    if (pace) pace->taxi = currentTaxiGO.Get();
    // Three cases come out of this and the target below. On a criminal level `dropoff` is null, so
    // the car chases the taxi. Otherwise, with a FleeingCarPace and a drop-off, it chases the
    // drop-off and so leads the way there. If either is lacking, chase is off and the target is
    // the taxi.
    driver->SetChase(police || (pace && dropoff));
    if (model && model->otherCruiseKmh > 0) {
      // Starts from the driver's present settings so that the cruise speed alone changes; a level
      // value of 0 or less leaves that too. This `pace` hides the component pointer inside the
      // block, while the target below tests the pointer again.
      engine::AIDriver::Settings pace = driver->GetSettings();
      pace.cruiseKmh = model->otherCruiseKmh;
      driver->SetSettings(pace);
    }
    driver->SetTarget(pace && dropoff ? dropoff : currentTaxiGO.Get());
  }
  otherVehicle.SetActive(true);
}

void VehicleManagerController::PlayCutScene(const std::string& type, bool isEnter) {
  engine::SceneObject* taxi = currentTaxiGO.Get();
  const std::size_t index = TemplateIndex(type);
  engine::SceneObject* source = index < cutScenes.size() ? cutScenes[index].Get() : nullptr;
  cutScene = nullptr;
  if (source && taxi) {
    engine::SceneObject& copy = RT().Copy(*source);
    cutScene = &copy;
    if (!isEnter) {
      // A leaving figure is moved by its clip alone, so what could walk it, push it or let it
      // collide with the taxi is taken off the copy first.
      if (auto* agent = copy.GetComponent<engine::media::NavigationAgent>()) agent->SetEnabled(false);
      if (auto* body = copy.GetComponent<engine::PhysicsBody>()) RT().Destroy(*body);
      if (auto* walker = copy.GetComponent<TowardsCar>()) walker->SetEnabled(false);
      if (auto* capsule = copy.GetComponent<engine::CapsuleCollider>()) capsule->SetEnabled(false);
    }
    engine::SceneObject* anchor = taxi->FindChild(isEnter ? "CharacterPoint_Enter" : "CharacterPoint_Exit");
    copy.SetParent(anchor ? anchor : taxi);
    // At the anchor: the clips place the figure from there.
    copy.SetLocalPosition({});
    copy.SetLocalRotation(engine::Quat::Identity());
    copy.SetActive(true);
    if (auto* anim = copy.GetComponent<engine::media::Animation>()) anim->Play(isEnter ? "Walk" : "exiting_car");
  } else {
    RT().Log("VehicleManagerController: no " + std::string(taxi ? "scene template" : "taxi") + " for the " +
             (isEnter ? "boarding" : "leaving") + " scene of \"" + type + "\"");
  }
  // Keeps the taxi from being moved by physics during the scene. After boarding, DestroyCutScene
  // releases it.
  ride::SetKinematic(taxi, true);
  // The level flow goes on even when the figure could not be shown.
  if (isEnter)
    StartRoutine(DestroyCutScene(kBoardingSeconds));
  else
    StartRoutine(destroyCutSceneEnd());
}

engine::Routine VehicleManagerController::DestroyCutScene(double time) {
  // Held locally because another PlayCutScene during the wait replaces `cutScene`; this routine
  // must destroy the figure it was started for.
  const engine::ObjectRef scene = cutScene;
  co_await engine::WaitSeconds{time};
  // Also reaches this class's own CustomerInTaxi, which turns the arrow to the drop-offs.
  if (LevelDelegates* level = LevelDelegates::Instance()) level->CustomerInTaxi();
  // Fetched after the wait, since the taxi may have gone in those five seconds.
  engine::SceneObject* taxi = currentTaxiGO.Get();
  ride::SetKinematic(taxi, false);
  if (auto* handler = taxi ? taxi->GetComponent<CustomerHandler>() : nullptr)
    for (const engine::ObjectRef& figure : handler->Customers) ride::SetShown(figure, false);
  if (engine::SceneObject* s = scene.Get()) RT().Destroy(*s);
}

// Clears away the driving view and the taxi before the completion dialog comes up. The taxi is
// switched off, not destroyed, so `currentTaxiGO` still refers to it.
engine::Routine VehicleManagerController::destroyCutSceneEnd() {
  GPUIController* hud = GPUIController::instance();
  if (hud) {
    ride::SetShown(hud->DriveCamera, false);
    ride::SetShown(hud->DriveCanvas, false);
  }
  engine::SceneObject* taxi = currentTaxiGO.Get();
  ride::SetKinematic(taxi, true);
  if (taxi) taxi->SetActive(false);
  if (hud) hud->ShowCompleteDialog();
  co_await engine::WaitSeconds{kLeavingSeconds};
}

void VehicleManagerController::CustomerInTaxi() { isCustomerInTaxi = true; }

void VehicleManagerController::CustomerDelivered() { isCustomerInTaxi = false; }

// Each call counts one hit and updates the damage bar, even when there are no level delegates to
// end the ride. A cop level ends as "caught" at the fifth hit whatever the taxi's strength; other
// levels end as "busted" once the hits reach the stored strength, so a strength of 3 ends it on
// the third.
void VehicleManagerController::CarHit() {
  ++carHitCount;
  if (GameDelegates* game = GameDelegates::Instance()) game->InitDamageBar();
  const LevelModel* model = levelModel ? levelModel.Get() : CurrentLevelModel();
  LevelDelegates* level = LevelDelegates::Instance();
  if (!level) return;
  if (model && model->isCop) {
    if (carHitCount >= 5) level->TimerOver("caught");
    return;
  }
  const int strength =
      RT().Settings().GetInt(stored_keys::TaxiStrength(currentTaxi), stored_keys::kDefaultTaxiStrength);
  if (carHitCount >= strength) level->TimerOver("busted");
}

// The arrow is hidden while the destination is in view. OnFrame goes on turning it meanwhile, so
// it points the right way when shown again.
void VehicleManagerController::DestionationVisible(bool flag) { ride::SetShown(arrow, !flag); }

}  // namespace taxi
