/*
 * Records which mode the player picks and moves on to its level screen, or loads the gameplay
 * scene directly for free mode. The mode is stored before the next screen or scene appears,
 * because that is where it is read. Locks are derived from one stored flag per mode: activation
 * applies them, and an unlock writes its flag and applies them again. The index field carries the
 * chosen mode from the button press to the reward.
 */
#include "frontend/menu/mode_selection_handler.h"

#include "frontend/splash/loading_screen.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/number_text.h"
#include "state/my_game_constants.h"
#include "state/quantora_calls.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

// An empty handle is skipped, so a scene may leave any of these screens unassigned.
void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

constexpr const char* kGamePlayScene = "GamePlay";

}  // namespace

void ModeSelectionHandler::DescribeOperations(engine::Operations<ModeSelectionHandler>& ops) {
  ops.Add("RideModeSelected", &ModeSelectionHandler::RideModeSelected)
      .Add("ParkingModeSelected", &ModeSelectionHandler::ParkingModeSelected)
      .Add("FreeMode", &ModeSelectionHandler::FreeMode)
      .Add("OffroadModeSelected", &ModeSelectionHandler::OffroadModeSelected)
      .Add("BackButtonClicked", &ModeSelectionHandler::BackButtonClicked)
      .Add("Unlock_Mode_By_Watching_Ad", &ModeSelectionHandler::Unlock_Mode_By_Watching_Ad)
      .Add("reward_Complete", &ModeSelectionHandler::reward_Complete)
      .Add("check_modes", &ModeSelectionHandler::check_modes);
}

void ModeSelectionHandler::OnActivated() {
  if (engine::ui::Label* label = myCoinsTxt.Get())
    label->SetText(engine::ui::GroupedNumber(RT().Settings().GetInt(MyGameConstants::MyCoins, 0)));
  check_modes();
}

void ModeSelectionHandler::PlayButtonSound() {
  if (engine::media::AudioSource* s = buttonSound.Get()) s->Play();
}

// The loading display is a shared instance that may not exist; mode selection goes on without it.
void ModeSelectionHandler::StartLoading() {
  if (Loading_Screen* loading = Loading_Screen::Instance()) loading->StartLoading("Mode selection");
}

// A true offroad overrides the other two arguments: both other level screens end up hidden
// whatever was passed. The mode screen is closed last in each case.
void ModeSelectionHandler::ShowLevelScreens(bool ride, bool parking, bool offroad) {
  Show(RideMode_Selection, ride);
  Show(ParkingMode_Selection, parking);
  if (offroad) {
    Show(Offroad_Levels_selection, true);
    Show(RideMode_Selection, false);
    Show(ParkingMode_Selection, false);
  }
  Show(ModeScreen, false);
}

void ModeSelectionHandler::RideModeSelected() {
  PlayButtonSound();
  // Must come before ShowLevelScreens: a level selection reads the current mode as it is
  // activated, and would otherwise show the previous mode's cards and stars.
  RT().Settings().SetInt(MyGameConstants::CurrentMode, game_mode::kRide);
  StartLoading();
  ShowLevelScreens(true, false, false);
}

void ModeSelectionHandler::ParkingModeSelected() {
  PlayButtonSound();
  RT().Settings().SetInt(MyGameConstants::CurrentMode, game_mode::kParking);
  StartLoading();
  ShowLevelScreens(false, true, false);
}

void ModeSelectionHandler::OffroadModeSelected() {
  PlayButtonSound();
  StartLoading();
  // Stored after the loading display starts here, which still meets the rule that counts: before
  // the level screen is shown.
  RT().Settings().SetInt(MyGameConstants::CurrentMode, game_mode::kOffroad);
  ShowLevelScreens(false, false, true);
}

void ModeSelectionHandler::FreeMode() {
  PlayButtonSound();
  Show(LoadingScreen, true);
  // Stored before the load: the gameplay scene reads the mode while it is built. "CurrentLevel" stays as it was.
  RT().Settings().SetInt(MyGameConstants::CurrentMode, game_mode::kFree);
  StartLoading();
  // Checking first turns a scene missing from the build into a log line instead of a load call.
  if (RT().Scenes().Has(kGamePlayScene))
    RT().Scenes().Load(kGamePlayScene);
  else
    RT().Log("ModeSelectionHandler: no \"GamePlay\" scene to load");
}

void ModeSelectionHandler::BackButtonClicked() {
  PlayButtonSound();
  Show(VehicleScreen, true);
  Show(ModeScreen, false);
}

void ModeSelectionHandler::Unlock_Mode_By_Watching_Ad(int i) {
  // Set before either path, because reward_Complete takes no argument and reads the mode from
  // here.
  index = i;
  // With ads off the mode opens at once. With ads on but no ad controller the press does nothing,
  // and the mode stays locked.
  if (!quantora_calls::AdsOn()) {
    reward_Complete();
    return;
  }
  if (!quantora_calls::ControllerExists()) return;
  // The pending entry is read when the video completes; a menu gone by then unlocks nothing.
  engine::Ref<ModeSelectionHandler> self(this);
  quantora_calls::showRewardedVideoAds(quantora::Placeholders::Reward, [self] {
    if (ModeSelectionHandler* modes = self.Get(); modes && !modes->IsDestroyed()) modes->reward_Complete();
  });
  quantora_calls::logEvent("Unlock_Mode_btn_pressed");
}

// For index 2 this sets mode 2's flag to 1; the pass that follows hides lock 2 and makes its
// parent button pressable.
void ModeSelectionHandler::reward_Complete() {
  RT().Settings().SetInt(stored_keys::UnlockMode(index), 1);
  check_modes();
}

// Sets both states, so repeated calls are harmless and a flag that is no longer 1 locks its mode
// again.
void ModeSelectionHandler::check_modes() {
  const engine::StoredSettings& prefs = RT().Settings();
  for (std::size_t i = 0; i < locked_Mode_Images.size(); ++i) {
    engine::SceneObject* lock = locked_Mode_Images[i].Get();
    // The button is reached through its lock, so an empty entry also leaves that mode's button as
    // the scene set it.
    if (!lock) continue;
    // An absent flag reads as 0, so a mode with a lock image starts out locked.
    const bool locked = prefs.GetInt(stored_keys::UnlockMode(static_cast<int>(i)), 0) != 1;
    lock->SetActive(locked);
    if (engine::SceneObject* modeButton = lock->Parent())
      if (auto* button = modeButton->GetComponent<engine::ui::Button>()) button->SetInteractable(!locked);
  }
}

// Covers every handle field of the class, with the lock images passed as a whole vector.
void ModeSelectionHandler::VisitRefs(engine::RefVisitor& v) {
  v.Visit(RideMode_Selection);
  v.Visit(ParkingMode_Selection);
  v.Visit(Offroad_Levels_selection);
  v.Visit(ModeScreen);
  v.Visit(VehicleScreen);
  v.Visit(buttonSound);
  v.Visit(LoadingScreen);
  v.Visit(myCoinsTxt);
  v.Visit(locked_Mode_Images);
}

}  // namespace taxi
