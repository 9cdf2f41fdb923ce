/*
 * Runs the garage screen: steps through the taxis, shows their stats and price, and unlocks them
 * for coins or a rewarded video. CarNumber is the taxi on show, while the coins and unlock flags
 * live in the stored settings and are read again whenever buttons are set. An arrow changes
 * CarNumber, StartTween brings that taxi on screen, and btnSelection then sets the buttons and
 * schedules a delayed offer if it is locked. That order matters, because StartTween cancels the
 * pending offer. Purchases and rewards write the unlock flag first and refresh the buttons from
 * it.
 */
#include "frontend/garage/vehicle_selection_controller.h"

#include <utility>

#include "frontend/garage/auto_rotation.h"
#include "frontend/garage/cars_stats.h"
#include "frontend/widgets/zelk_utlllity.h"
#include "platform/graphics/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/number_text.h"
#include "platform/ui/ui_tweens.h"
#include "state/my_game_constants.h"
#include "state/quantora_calls.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

using quantora::Placeholders;

// An unset or vanished reference is skipped, so callers need no null test of their own.
void Show(const engine::ObjectRef& object, bool shown) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

// Buttons are bound by these strings, as in BuildGarage, so a renamed operation must be renamed
// there too.
void VehicleSelectionController::DescribeOperations(engine::Operations<VehicleSelectionController>& ops) {
  ops.Add("LeftArrowButton", &VehicleSelectionController::LeftArrowButton)
      .Add("RightArrowButton", &VehicleSelectionController::RightArrowButton)
      .Add("BuyTaxi", &VehicleSelectionController::BuyTaxi)
      .Add("Unlock_Car_By_Rewarded", &VehicleSelectionController::Unlock_Car_By_Rewarded)
      .Add("SelectButtonClicked", &VehicleSelectionController::SelectButtonClicked)
      .Add("BackButtonClicked", &VehicleSelectionController::BackButtonClicked)
      .Add("PromoAdBtn", &VehicleSelectionController::PromoAdBtn)
      .Add("WatchVideoForCoins", &VehicleSelectionController::WatchVideoForCoins)
      .Add("HideNotEnoughCoins", &VehicleSelectionController::HideNotEnoughCoins)
      .Add("RewardedVideoAdShown", &VehicleSelectionController::RewardedVideoAdShown)
      .Add("showIntersitial", &VehicleSelectionController::showIntersitial)
      .Add("showbanner", &VehicleSelectionController::showbanner)
      .Add("hidebanner", &VehicleSelectionController::hidebanner);
}

// Taxi 0 counts as unlocked with nothing stored; the others need a stored 1.
bool VehicleSelectionController::Unlocked(engine::Runtime& rt, int n) {
  return rt.Settings().GetInt(stored_keys::UnlockedTaxis(n), n == 0 ? 1 : 0) == 1;
}

std::string VehicleSelectionController::FormatN0(int value) { return engine::ui::GroupedNumber(value); }

// Null for an index out of range, a car that is gone or one without stats. StartTween uses this as
// its test for a valid taxi.
CarsStats* VehicleSelectionController::Stats(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= Cars.size()) return nullptr;
  engine::SceneObject* car = Cars[static_cast<std::size_t>(i)].Get();
  return car ? car->GetComponent<CarsStats>() : nullptr;
}

void VehicleSelectionController::PlayButtonSound() {
  if (engine::media::AudioSource* sound = buttonSound.Get(); sound && sound->IsActiveAndEnabled()) sound->Play();
}

void VehicleSelectionController::ShowCoins() {
  if (engine::ui::Label* label = myCoinsTxt.Get())
    label->SetText(engine::ui::GroupedNumber(RT().Settings().GetInt(MyGameConstants::MyCoins, 0)));
}

void VehicleSelectionController::OnActivated() {
  if (engine::ui::ScreenLayer* layer = screenLayer.Get()) layer->SetRenderMode(engine::ui::LayerRenderMode::Overlay);
  Show(mainMenuCanvas, false);
  Show(ModeSelectionCanvas, false);
  ShowCoins();
  ManageStats();
  StartTween(0);
  Show(mainMenuCanvas, false);
  Show(ModeSelectionCanvas, false);
  // Read after StartTween(0) has moved CarNumber to 0; read earlier, it would describe the taxi
  // the garage was left on.
  const bool locked = !Unlocked(RT(), CarNumber);
  Show(Rewared_Button, locked);
  // A garage left on a locked taxi hid Select; taxi 0 is shown again now, so Select follows it.
  Show(btnSelect, !locked);
}

void VehicleSelectionController::OnDeactivated() {
  if (engine::ui::ScreenLayer* layer = screenLayer.Get())
    layer->SetRenderMode(engine::ui::LayerRenderMode::ScreenCamera);
  // Keeps a scheduled offer from outliving the screen it was made on.
  CancelOffer();
}

void VehicleSelectionController::StartTween(int i) {
  // Refused before CarNumber and mainCar are set here. Past this point the car and its stats are
  // known to exist and are used without further tests.
  if (!Stats(i)) {
    RT().Log("VehicleSelectionController: no taxi " + std::to_string(i));
    return;
  }
  PlayButtonSound();
  CarNumber = i;
  // A new taxi on screen: an offer made for the last one no longer applies.
  CancelOffer();
  // Plates are matched to taxis by index, so PlaneHighLighter must keep the same order as Cars.
  // One plate shows at a time.
  for (std::size_t n = 0; n < PlaneHighLighter.size(); ++n) Show(PlaneHighLighter[n], static_cast<int>(n) == i);
  ManageStats();

  const CarsStats& stats = *Stats(i);
  // Set here as well as in btnSelection, because OnActivated calls StartTween alone.
  Show(Buy, !Unlocked(RT(), CarNumber));
  // The caption must stay the button's first child, as MakeButton builds it; otherwise the price
  // text is not updated.
  if (engine::SceneObject* buy = Buy.Get(); buy && buy->Child(0)) {
    if (auto* label = buy->Child(0)->GetComponent<engine::ui::Label>()) label->SetText("BUY " + FormatN0(stats.Price));
  }

  engine::SceneObject* rig = CarRotatorCam.Get();
  engine::SceneObject* car = Cars[static_cast<std::size_t>(i)].Get();
  // The taxis turn on their turntables, not the camera round them: a camera that kept its heading while gliding
  // along the row would look down the row and show the taxis one over another.
  for (const engine::ObjectRef& each : Cars)
    if (engine::SceneObject* o = each.Get())
      if (AutoRotation* turning = o->GetComponent<AutoRotation>()) turning->SetEnabled(false);
  if (rig) {
    if (auto* camera = rig->GetComponentInChildren<engine::graphics::Camera>(true))
      camera->SetFieldOfView(static_cast<float>(stats.FOV));
    // Only the newest glide may start a turntable.
    rigMove_.Kill();
    // Held as a Ref and looked up again when the glide ends, since the taxi may be gone by then or
    // may have no AutoRotation.
    engine::Ref<AutoRotation> turning(car->GetComponent<AutoRotation>());
    rigMove_ =
        RT().TweenSystem().Move(*rig, car->WorldPosition(), kRigMoveSeconds).SetIndependent().OnComplete([turning] {
          if (AutoRotation* r = turning.Get()) r->SetEnabled(true);
        });
  }
  // SelectButtonClicked stores this one. It changes only after the check at the top has passed.
  mainCar = CarNumber;
}

void VehicleSelectionController::ManageStats() {
  const CarsStats* stats = Stats(CarNumber);
  if (!stats) return;
  if (engine::ui::Label* label = taxiCoinsTxt.Get()) label->SetText(FormatN0(stats->Price));
  const std::pair<const engine::ObjectRef*, float> bars[] = {
      {&acceleration, stats->Acceleration}, {&controls, stats->Control}, {&strength, stats->Strength}};
  for (const auto& [bar, fill] : bars) {
    engine::SceneObject* o = bar->Get();
    engine::ui::Image* image = o ? o->GetComponent<engine::ui::Image>() : nullptr;
    if (!image) continue;
    // A fill still running from the previous taxi would compete with the new one for the same bar,
    // so it is stopped first.
    RT().TweenSystem().KillTarget(*image);
    engine::ui::Fill(RT().TweenSystem(), *image, fill, kStatFillSeconds).SetIndependent();
  }
}

void VehicleSelectionController::RightArrowButton() {
  // Stops at the last taxi without wrapping: with 8 cars, index 7 stays. The cast comes before the
  // subtraction, so an empty list gives -1 and returns, where an unsigned size would wrap round.
  if (CarNumber >= static_cast<int>(Cars.size()) - 1) return;
  ++CarNumber;
  StartTween(CarNumber);
  btnSelection();
}

void VehicleSelectionController::LeftArrowButton() {
  if (CarNumber <= 0) return;
  --CarNumber;
  StartTween(CarNumber);
  btnSelection();
}

// Call after StartTween. Select and the video button share one spot in BuildGarage's layout, so
// exactly one of them is shown: Select for an owned taxi, the video button for a locked one.
void VehicleSelectionController::btnSelection() {
  if (Unlocked(RT(), CarNumber)) {
    Show(Buy, false);
    Show(Rewared_Button, false);
    Show(btnSelect, true);
    return;
  }
  Show(Buy, true);
  Show(Rewared_Button, true);
  Show(btnSelect, false);
  MakeOffer(CarNumber);
}

// An offerTaxi_ of -1 means that no offer is waiting.
void VehicleSelectionController::CancelOffer() {
  offer_.Kill();
  offerTaxi_ = -1;
}

// Holds at most one offer. Stepping to taxi 2 and then to taxi 3 within the delay leaves just the
// one for 3. The state is checked again when the delay ends, because the player may have moved on
// or bought the taxi meanwhile.
void VehicleSelectionController::MakeOffer(int taxi) {
  CancelOffer();
  offerTaxi_ = taxi;
  engine::Ref<VehicleSelectionController> self(this);
  offer_ =
      RT().TweenSystem()
          .DelayedCall(kOfferDelaySeconds,
                       [self, taxi] {
                         VehicleSelectionController* garage = self.Get();
                         if (!garage || garage->IsDestroyed()) return;
                         // The wait is over, so the offer stops counting as pending even if the
                         // checks below turn it down.
                         garage->offerTaxi_ = -1;
                         // The offer is for the taxi it was scheduled for, while that taxi is on screen and still
                         // locked.
                         if (!garage->IsActiveAndEnabled() || garage->CarNumber != taxi || Unlocked(garage->RT(), taxi))
                           return;
                         if (!quantora_calls::AdsOn() || !quantora_calls::ControllerExists()) return;
                         quantora_calls::ShowRewardedInterStitialHandler(
                             [self, taxi] {
                               // The reward may arrive after the garage is gone. It unlocks the
                               // taxi captured when the offer was made, whatever is on screen by
                               // then.
                               if (VehicleSelectionController* g = self.Get(); g && !g->IsDestroyed())
                                 g->UnlockTaxi(taxi);
                             },
                             "Get Free Texi", false, false);
                       })
          .SetTarget(*this);
}

void VehicleSelectionController::BuyTaxi() {
  PlayButtonSound();
  const CarsStats* stats = Stats(CarNumber);
  if (!stats) return;
  engine::StoredSettings& prefs = RT().Settings();
  const int coins = prefs.GetInt(MyGameConstants::MyCoins, 0);
  // An exact match is enough: 500 coins buy a taxi priced 500 and leave 0. Too few coins raise the
  // message and change nothing stored.
  if (coins < stats->Price) {
    Show(NotEnoughCoins, true);
    return;
  }
  prefs.SetInt(stored_keys::UnlockedTaxis(CarNumber), 1);
  // Read after the flag is written, so both ways of getting the taxi disappear along with the
  // purchase.
  const bool locked = !Unlocked(RT(), CarNumber);
  Show(Buy, locked);
  Show(Rewared_Button, locked);
  prefs.SetInt(MyGameConstants::MyCoins, coins - stats->Price);
  ShowCoins();
  Show(btnSelect, true);
  CancelOffer();
}

void VehicleSelectionController::HideNotEnoughCoins() {
  PlayButtonSound();
  Show(NotEnoughCoins, false);
}

void VehicleSelectionController::Unlock_Car_By_Rewarded() {
  // With ads off there is no video to wait for, so the taxi on screen is unlocked at once.
  if (!quantora_calls::AdsOn()) {
    reward_Complete();
    return;
  }
  if (!quantora_calls::ControllerExists()) return;
  // The reward is for the taxi on screen when the video was asked for.
  const int taxi = CarNumber;
  engine::Ref<VehicleSelectionController> self(this);
  quantora_calls::showRewardedVideoAds(Placeholders::Reward, [self, taxi] {
    if (VehicleSelectionController* g = self.Get(); g && !g->IsDestroyed()) g->UnlockTaxi(taxi);
  });
  if (quantora_calls::ControllerExists()) quantora_calls::logEvent("Unlock_Car_By_Ad_btn_pressed");
}

void VehicleSelectionController::reward_Complete() { UnlockTaxi(CarNumber); }

// Common end of the reward paths; takes no coins. The flag is stored for taxi n even when another
// is showing: a reward for taxi 3 that lands while 4 is on screen leaves the buttons of 4 alone,
// and 3 appears as owned when the player steps back to it.
void VehicleSelectionController::UnlockTaxi(int n) {
  RT().Settings().SetInt(stored_keys::UnlockedTaxis(n), 1);
  if (n == CarNumber) {
    ShowOwnedButtons();
    if (offerTaxi_ == n) CancelOffer();
  }
  if (quantora_calls::ControllerExists()) quantora_calls::logEvent("Unlock_New_Car_By_Reward");
}

// Expects the unlock flag to be stored already, since it decides from the settings whether to hide
// Buy and the video button.
void VehicleSelectionController::ShowOwnedButtons() {
  Show(btnSelect, true);
  const bool locked = !Unlocked(RT(), CarNumber);
  Show(Buy, locked);
  Show(Rewared_Button, locked);
}

void VehicleSelectionController::SelectButtonClicked() {
  PlayButtonSound();
  RT().Settings().SetInt(stored_keys::kCurrentTaxi, mainCar);
  // Mode selection opens straight away, while the garage stays active until SelectAfterDelay
  // switches it off.
  Show(ModeSelectionCanvas, true);
  StartRoutine(SelectAfterDelay());
}

engine::Routine VehicleSelectionController::SelectAfterDelay() {
  co_await engine::WaitRealSeconds{kSelectDelaySeconds};
  showIntersitial();
  // Comes last because it switches off the object this routine was started on.
  Object().SetActive(false);
}

void VehicleSelectionController::BackButtonClicked() {
  PlayButtonSound();
  RT().Scenes().Load("MainMenu");
  Show(mainMenuCanvas, true);
}

void VehicleSelectionController::PromoAdBtn() {
  ZelkUtlllity::Open(RT(), ZelkUtlllity::Promoted(RT(), 1).page, "VehicleSelectionController");
}

void VehicleSelectionController::WatchVideoForCoins() { PlayButtonSound(); }

void VehicleSelectionController::RewardedVideoAdShown() {
  engine::StoredSettings& prefs = RT().Settings();
  // Adds to the stored balance, not to the number on the label; ShowCoins then redraws from the
  // store.
  prefs.SetInt(MyGameConstants::MyCoins, prefs.GetInt(MyGameConstants::MyCoins, 0) + kRewardedVideoCoins);
  ShowCoins();
}

void VehicleSelectionController::showIntersitial() { quantora_calls::ShowInterestitial(Placeholders::Selection2); }

void VehicleSelectionController::showbanner() { quantora_calls::ShowBanner(Placeholders::Selection2); }

void VehicleSelectionController::hidebanner() { quantora_calls::hideBigBanner(); }

// The visitor sees just what is passed here, so a new object or component reference must be added
// to this list.
void VehicleSelectionController::VisitRefs(engine::RefVisitor& v) {
  for (engine::ObjectRef* r : {&Buy, &NotEnoughCoins, &CarRotatorCam, &mainMenuCanvas, &ModeSelectionCanvas, &btnSelect,
                               &Rewared_Button, &acceleration, &controls, &strength})
    v.Visit(*r);
  v.Visit(PlaneHighLighter);
  v.Visit(Cars);
  v.Visit(screenLayer);
  v.Visit(buttonSound);
  v.Visit(scrollSound);
  v.Visit(myCoinsTxt);
  v.Visit(taxiCoinsTxt);
}

}  // namespace taxi
