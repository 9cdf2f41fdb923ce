/*
 * Runs the in-level HUD and its dialogs: it switches scene objects on and off, pauses the game,
 * loads scenes and writes progress, coins and rating choices to the stored settings. Calls arrive
 * as named operations or through the GameDelegates events joined on the first frame. The mode's
 * traits are read from the settings at each use and decide what differs between modes. The win and
 * fail paths share the `once` flag, so whichever comes first uses up the advert step. Reward
 * callbacks hold a Ref to the controller and check it before use.
 */
#include "presentation/gpui_controller.h"

#include "platform/driving/chase_camera.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/directional_light.h"
#include "platform/physics/physics_body.h"
#include "platform/services/device_access.h"
#include "platform/services/device_services.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/number_text.h"
#include "presentation/camera_switch.h"
#include "presentation/coinsanim.h"
#include "presentation/day_night_manager.h"
#include "presentation/star_enabler.h"
#include "state/game_delegates.h"
#include "state/mode_traits.h"
#include "state/my_game_constants.h"
#include "state/quantora_calls.h"
#include "state/scene_refs.h"
#include "state/sound_delegate.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

using quantora::Placeholders;

// An empty handle is skipped, so a scene may leave out any of these objects.
void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

// The component on `object` itself, else on its first descendant that has one, inactive ones included.
template <class T>
T* OnOrUnder(const engine::ObjectRef& object) {
  engine::SceneObject* o = object.Get();
  if (!o) return nullptr;
  if (T* t = o->GetComponent<T>()) return t;
  return o->GetComponentInChildren<T>(true);
}

}  // namespace

void GPUIController::DescribeOperations(engine::Operations<GPUIController>& ops) {
  ops.Add("ShowPauseDialog", &GPUIController::ShowPauseDialog)
      .Add("ResumeGame", &GPUIController::ResumeGame)
      .Add("RestartLevel", &GPUIController::RestartLevel)
      .Add("GotoMainMenu", &GPUIController::GotoMainMenu)
      .Add("ChangeCamera", &GPUIController::ChangeCamera)
      .Add("ShowCoinBar", &GPUIController::ShowCoinBar)
      .Add("ManageCoinBar", &GPUIController::ManageCoinBar)
      .Add("ShowCompleteDialog", &GPUIController::ShowCompleteDialog)
      .Add("ShowLevelFailDialog", &GPUIController::ShowLevelFailDialog)
      .Add("NextLevel", &GPUIController::NextLevel)
      .Add("DoubleRewardButton", &GPUIController::DoubleRewardButton)
      .Add("Coins_Reward_Complete", &GPUIController::Coins_Reward_Complete)
      .Add("RateNeverClicked", &GPUIController::RateNeverClicked)
      .Add("RateUsClicked", &GPUIController::RateUsClicked)
      .Add("RemindMeLaterClicked", &GPUIController::RemindMeLaterClicked)
      .Add("ShowCriminalEscapedScreen", &GPUIController::ShowCriminalEscapedScreen)
      .Add("ShowCriminalLostScreen", &GPUIController::ShowCriminalLostScreen);
}

GPUIController* GPUIController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<GPUIController>() : nullptr;
}

// The manager is held as a plain component and cast at each use. One that is unset, destroyed or
// no PlayerVehicleSource reads as null, so callers have to test the result.
PlayerVehicleSource* GPUIController::vmc() const {
  engine::Component* c = vmc_.GetComponent();
  return c && !c->IsDestroyed() ? dynamic_cast<PlayerVehicleSource*>(c) : nullptr;
}

void GPUIController::SetVehicleManager(engine::Component& manager) { vmc_ = engine::Ref<engine::Component>(&manager); }

void GPUIController::OnCreated() {
  islevelcomplete = false;
  SceneRefs::Of(RT()).Register(*this);
  engine::StoredSettings& prefs = RT().Settings();

  // The scene runs once more whenever it is entered while the flag is clear (first entry after start, first entry
  // after a completed level).
  if (prefs.GetInt(stored_keys::kReload, 0) == 0) {
    Show(MapLoading, true);
    // Set before the load: the reloaded scene would otherwise find 0 again and load itself without
    // end.
    prefs.SetInt(stored_keys::kReload, 1);
    if (RT().Scenes().Has("GamePlay"))
      RT().Scenes().Load("GamePlay");
    else
      RT().Log("GPUIController: no \"GamePlay\" scene to reload");
  }

  if (auto* days = dynamic_cast<DayNightManager*>(dnmanager.GetComponent())) {
    // A mode whose sun is None leaves the day-night manager the light it has. If the chosen object
    // carries no light, Sun becomes empty and UpdateLighting skips it.
    const ModeSun sun = StoredModeTraits(prefs).sun;
    if (sun != ModeSun::None)
      days->Sun = OnOrUnder<engine::graphics::DirectionalLight>(sun == ModeSun::City ? citysun : offroadsun);
  }
}

void GPUIController::OnActivated() {
  // Clears a big banner left from a dialog before asking for the normal one; ResumeGame uses the
  // same order.
  hidebanner();
  showbanner();
}

void GPUIController::OnFirstFrame() {
  engine::StoredSettings& prefs = RT().Settings();
  if (StoredModeTraits(prefs).play == ModePlay::FreeDrive) {
    // The manager must have been handed over through SetVehicleManager by now, or this call is
    // skipped while the camera still comes on.
    if (PlayerVehicleSource* manager = vmc()) manager->Free_modeVehicle();
    SwitchCamera(DriveCamera, true);
  }
  // The success event leads to ShowCompleteDialog under a different name; the other five events
  // share the name of their method.
  if (GameDelegates* game = GameDelegates::Instance()) {
    game->ShowCoinBar.Add(this, &GPUIController::ShowCoinBar);
    game->ManageCoinBar.Add(this, &GPUIController::ManageCoinBar);
    game->ShowLevelSuccessDialog.Add(this, &GPUIController::ShowCompleteDialog);
    game->ShowLevelFailDialog.Add(this, &GPUIController::ShowLevelFailDialog);
    game->ShowCriminalEscapedScreen.Add(this, &GPUIController::ShowCriminalEscapedScreen);
    game->ShowCriminalLostScreen.Add(this, &GPUIController::ShowCriminalLostScreen);
  }
  ShowCoinBar();
  // Goes up by one each time a controller reaches its first frame, until kRateNever is set, which
  // both RateNeverClicked and RateUsClicked do.
  if (prefs.GetInt(stored_keys::kRateNever, 0) == 0)
    prefs.SetInt(stored_keys::kRateCount, prefs.GetInt(stored_keys::kRateCount, 0) + 1);
}

// Whatever hides AdLoading in a mode with freeModePanel sees it shown again on the next frame, and
// this method never hides it.
void GPUIController::OnFrame() {
  // The free-mode ad loader is later work; only its object is switched here.
  if (StoredModeTraits(RT().Settings()).freeModePanel) Show(AdLoading, true);
}

// The flag is stored and would outlive the run; clearing it lets the next start count as a first
// entry.
void GPUIController::OnAppQuit() { RT().Settings().SetInt(stored_keys::kReload, 0); }

void GPUIController::OnDestroyed() {
  // A pause never outlives the level it paused.
  RT().SetPaused(false);
  SceneRefs::Of(RT()).Unregister(*this);
}

void GPUIController::PlayButtonSound() {
  if (engine::media::AudioSource* s = buttonSound.Get()) s->Play();
}

// A kinematic body is not moved by forces, which holds the taxi in place. Without a manager, a
// current taxi or a physics body nothing happens. CameraShake reads the same state and does not
// take the sudden stop for a hit.
void GPUIController::FreezeTaxi(bool frozen) {
  PlayerVehicleSource* manager = vmc();
  engine::SceneObject* taxi = manager ? manager->CurrentTaxi() : nullptr;
  if (!taxi) return;
  if (auto* body = taxi->GetComponent<engine::PhysicsBody>()) body->SetKinematic(frozen);
}

void GPUIController::showbanner() { quantora_calls::ShowBanner(Placeholders::GamePlay); }
void GPUIController::hidebanner() { quantora_calls::hideBigBanner(); }
void GPUIController::showlargerbanner() { quantora_calls::showBigBanner(Placeholders::GamePlay); }

void GPUIController::ShowPauseDialog() {
  const ModeTraits mode = StoredModeTraits(RT().Settings());
  Show(MiniMap, false);
  Show(DriveCanvas, false);
  Show(pauseDialog, true);
  quantora_calls::logEvent("Pause_Screen");
  PlayButtonSound();
  // Every mode stops behind the dialog: no physics step and no scaled wait runs until it goes.
  RT().SetPaused(true);
  // The pause already stops physics for everything; some modes hold the taxi's body as well.
  // ResumeGame releases the body without asking the mode.
  if (mode.freezeTaxiOnPause) FreezeTaxi(true);
  showlargerbanner();
  quantora_calls::ShowInterestitial(Placeholders::GamePlay);
}

void GPUIController::ResumeGame() {
  hidebanner();
  showbanner();
  Show(DriveCanvas, true);
  PlayButtonSound();
  Show(MiniMap, true);
  Show(pauseDialog, false);
  // Released while the game is still paused, so the body is dynamic again before the first physics
  // step.
  FreezeTaxi(false);
  RT().SetPaused(false);
}

void GPUIController::RestartLevel() {
  // The pause is a state of the runtime, not of this scene, so leaving from the pause dialog has
  // to lift it. OnDestroyed does so again for other ways out.
  RT().SetPaused(false);
  hidebanner();
  PlayButtonSound();
  RT().Scenes().Load("GamePlay");
}

void GPUIController::GotoMainMenu() {
  RT().SetPaused(false);
  hidebanner();
  PlayButtonSound();
  RT().Scenes().Load("MainMenu");
}

void GPUIController::ChangeCamera() {
  PlayButtonSound();
  if (auto* chase = OnOrUnder<engine::ChaseCamera>(DriveCamera))
    chase->NextView();
  else
    RT().Log("GPUIController: the driving camera has no chase camera to switch");
}

// The label has to sit on the bar's first child itself, not deeper. If the bar, the child or the
// label is absent, nothing is written.
void GPUIController::WriteCoinLabel(int coins) {
  engine::SceneObject* bar = coinBar.Get();
  engine::SceneObject* holder = bar ? bar->Child(0) : nullptr;
  if (auto* label = holder ? holder->GetComponent<engine::ui::Label>() : nullptr)
    label->SetText(engine::ui::GroupedNumber(coins));
}

void GPUIController::ShowCoinBar() {
  Show(coinBar, true);
  WriteCoinLabel(RT().Settings().GetInt(MyGameConstants::MyCoins, 1));
}

// `val` is a change, not a new balance: with 250 stored, 100 gives 350 and -50 gives 200. The
// label is written from the value read back, so it shows what was stored.
void GPUIController::ManageCoinBar(int val) {
  engine::StoredSettings& prefs = RT().Settings();
  prefs.SetInt(MyGameConstants::MyCoins, val + prefs.GetInt(MyGameConstants::MyCoins, 1));
  WriteCoinLabel(prefs.GetInt(MyGameConstants::MyCoins, 1));
}

// For level 7 the event text is "LevelNo :7".
void GPUIController::LogLevelNumber() {
  quantora_calls::logEvent("LevelNo :" + std::to_string(RT().Settings().GetInt(stored_keys::kCurrentLevel, 1)));
}

void GPUIController::ShowCompleteDialog() {
  engine::StoredSettings& prefs = RT().Settings();
  // ShowFailedFare tests this flag, so a fare can no longer fail once the level is won.
  islevelcomplete = true;
  // The next entry into the scene finds 0 in OnCreated and so runs the scene once more.
  prefs.SetInt(stored_keys::kReload, 0);
  Show(MiniMap, false);
  Show(DriveCanvas, false);  // the result is no time to drive
  if (SoundDelegate* sound = SoundDelegate::Instance()) {
    sound->GamePlayNormalSound(false);
    sound->GamePlayCriminalChaseSound(false);
    sound->GamePlayPoliceChaseSound(false);
    sound->LevelSuccessSound(true);
  }
  LogLevelNumber();
  const ModeTraits mode = StoredModeTraits(prefs);
  // The stored number is still that of the level just won, since NextLevel is what moves it on.
  // The log line, the unlock flag and the stars all rely on this.
  const int level = prefs.GetInt(stored_keys::kCurrentLevel, 1);
  // The flag of the card after this level's: the next level opens in level selection.
  prefs.SetInt(mode.LevelUnlockedKey(level), 1);
  // The level cards show the best a level has earned; a later win never takes stars away.
  if (prefs.GetInt(stored_keys::LevelStars(mode.mode, level), 0) < StarEnabler::kStars)
    prefs.SetInt(stored_keys::LevelStars(mode.mode, level), StarEnabler::kStars);
  // Nothing is paid here. The coin counter on the dialog starts its own payout of 100 coins when
  // it is activated.
  Show(levelCompleteDialog, true);
  if (mode.logsLevelSuccess)
    if (GameDelegates* game = GameDelegates::Instance()) game->LogTheEvent("Level Success");
  // A second call shows the dialog again but starts no second offer.
  if (!once) {
    once = true;
    StartRoutine(DelayedDoubleRewardOffer());
  }
  if (quantora_calls::ControllerExists()) quantora_calls::ShowRateUsDialog(level);
}

engine::Routine GPUIController::DelayedDoubleRewardOffer() {
  // Real seconds, so a paused game clock does not hold up the offer.
  co_await engine::WaitRealSeconds{1.5};
  // The double button may have been used during the wait. A payout is doubled once at most, so the
  // offer is then dropped.
  if (coinsanim* counter = coinsanim::instance(); counter && counter->rewardDoubled) co_return;
  engine::Ref<GPUIController> self(this);
  quantora_calls::ShowRewardedInterStitialHandler(
      [self] {
        if (GPUIController* hud = self.Get(); hud && !hud->IsDestroyed()) hud->Coins_Reward_Complete();
      },
      "Get Double Reward", true, true);
}

// Unlike a win, this leaves kReload and the stored level alone, so RestartLevel plays the same
// level again without the extra run of the scene.
void GPUIController::ShowLevelFailDialog() {
  Show(MiniMap, false);
  Show(DriveCanvas, false);
  if (SoundDelegate* sound = SoundDelegate::Instance()) {
    sound->GamePlayNormalSound(false);
    sound->GamePlayCriminalChaseSound(false);
    sound->GamePlayPoliceChaseSound(false);
    sound->LevelFailSound(true);
  }
  LogLevelNumber();
  Show(levelFailDialog, true);
  if (StoredModeTraits(RT().Settings()).logsLevelFail)
    if (GameDelegates* game = GameDelegates::Instance()) game->LogTheEvent("Level Fail");
  // Repeated calls show the dialog without asking for the big banner and the interstitial again.
  if (!once) {
    once = true;
    showlargerbanner();
    quantora_calls::ShowInterestitial(Placeholders::LevelFailed);
  }
}

void GPUIController::ShowFailedFare(const std::string& reason) {
  engine::SceneObject* dialog = levelFailDialog.Get();
  // A won level cannot fail, a second reason does not replace the first, and a fail dialog already
  // open keeps its text.
  if (islevelcomplete || failedFareShown_ || (dialog && dialog->ActiveSelf())) return;
  failedFareShown_ = true;
  levelFailReason = reason;
  // Written before the dialog opens, so it comes up with the right reason.
  if (engine::ui::Label* label = failReasonLabel.Get()) label->SetText(reason);
  // The fare is over: nothing is left to drive, so the taxi stops under the dialog.
  Show(DriveCanvas, false);
  // Only the taxi's body is held; unlike ShowPauseDialog, this does not pause the game clock.
  FreezeTaxi(true);
  ShowLevelFailDialog();
}

void GPUIController::NextLevel() {
  engine::StoredSettings& prefs = RT().Settings();
  hidebanner();
  PlayButtonSound();
  // Stored before the scene loads, as the new scene learns its level from the settings.
  prefs.SetInt(stored_keys::kCurrentLevel, prefs.GetInt(stored_keys::kCurrentLevel, 1) + 1);
  if (prefs.GetInt(stored_keys::kCurrentLevel, 1) <= kLastLevel) {
    RT().Scenes().Load("GamePlay");
  } else {
    // After the last level the number stands at kLastLevel + 1; it is set back so that the stored
    // level stays within range, and the player goes to the main menu.
    prefs.SetInt(stored_keys::kCurrentLevel, kLastLevel);
    RT().Scenes().Load("MainMenu");
  }
}

void GPUIController::DoubleRewardButton() {
  // No video for a reward that can no longer be paid.
  if (coinsanim* counter = coinsanim::instance(); counter && counter->rewardDoubled) return;
  // With adverts off the doubling is given at once, without a video.
  if (!quantora_calls::AdsOn()) {
    Coins_Reward_Complete();
    return;
  }
  // The reward may come after the scene is gone; the handle then reads as empty.
  engine::Ref<GPUIController> self(this);
  quantora_calls::showRewardedVideoAds(Placeholders::Reward, [self] {
    if (GPUIController* hud = self.Get(); hud && !hud->IsDestroyed()) hud->Coins_Reward_Complete();
  });
}

// The button, its video and the timed offer all end here. Show_Coins pays one doubling per payout,
// so a second arrival only writes a log line and leaves the button off.
void GPUIController::Coins_Reward_Complete() {
  coinsanim* counter = coinsanim::instance();
  if (!counter) {
    RT().Log("Instance not found");
    // Leaves before the button is switched off, so it can still be pressed when nothing was paid.
    return;
  }
  // This only starts the counter's run: the coins reach the balance after half a second of game
  // time, by when the button is already off.
  counter->Show_Coins();
  // Paid once: the button stays on the dialog, no longer pressable.
  if (engine::ui::Button* button = doubleRewardButton.Get()) button->SetInteractable(false);
}

void GPUIController::RateNeverClicked() { RT().Settings().SetInt(stored_keys::kRateNever, 1); }

void GPUIController::RateUsClicked() {
  // Set before the address is tried, so one press ends the counting even if no page opens.
  RT().Settings().SetInt(stored_keys::kRateNever, 1);
  if (storePageUrl.empty()) {
    RT().Log("GPUIController: no store page address is configured");
    return;
  }
  if (!engine::services::UrlsOf(RT()).Open(storePageUrl))
    RT().Log("GPUIController: the store page address was refused");
}

// Shares oneScreenTrue with ShowCriminalLostScreen: the first of the two events wins and the other
// is ignored. Only this one sets levelFailType, and neither opens a dialog itself.
void GPUIController::ShowCriminalEscapedScreen() {
  if (oneScreenTrue) return;
  oneScreenTrue = true;
  levelFailType = "time";
}

void GPUIController::ShowCriminalLostScreen() {
  if (oneScreenTrue) return;
  oneScreenTrue = true;
}

void GPUIController::VisitRefs(engine::RefVisitor& v) {
  // The list holds addresses, so the visitor gets the members themselves and not copies of the
  // handles. A new handle member has to be added by hand.
  for (engine::ObjectRef* r : {&DriveCanvas,
                               &DriveCamera,
                               &MapLoading,
                               &FreeMode,
                               &CutsceneParent,
                               &pauseDialog,
                               &levelFailDialog,
                               &levelCompleteDialog,
                               &coinBar,
                               &MiniMap,
                               &AdLoading,
                               &RoadCrossingCutScene,
                               &RoadAccidentCutScene,
                               &FuelCutScene,
                               &FireHydrantCutScene,
                               &ZebraCrossingCutscene,
                               &LakeViewCutscene,
                               &FullviewCutscene,
                               &StormCutscene,
                               &pinetree,
                               &WoodenbridgeCutscene,
                               &mapcanvas,
                               &citysun,
                               &offroadsun})
    v.Visit(*r);
  for (engine::ObjectRef& r : Customers) v.Visit(r);
  v.Visit(buttonSound);
  v.Visit(failReasonLabel);
  v.Visit(doubleRewardButton);
  v.Visit(dnmanager);
  v.Visit(vmc_);
}

}  // namespace taxi
