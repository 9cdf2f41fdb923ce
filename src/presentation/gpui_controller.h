#pragma once

#include <string>
#include <vector>

#include "platform/media/audio_source.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "presentation/player_vehicle_source.h"

namespace taxi {

class DayNightManager;

// The gameplay scene's HUD and its registry of shared scene references. Registers itself as `instance` on
// creation, so that every gameplay component can reach the shared objects. It also forces the one-time reload of
// the gameplay scene, runs the pause dialog and owns the result dialogs.
class GPUIController : public engine::ComponentOf<GPUIController>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "GPUIController";
  static void DescribeOperations(engine::Operations<GPUIController>& ops);

  // The registered HUD of the loaded gameplay scene; nullptr when there is none.
  static GPUIController* instance();

  engine::ObjectRef DriveCanvas;     // the on-screen driving controls layer
  engine::ObjectRef DriveCamera;     // the driving camera rig (its camera component is switched by cut scenes)
  engine::ObjectRef MapLoading;      // overlay shown while the scene reloads itself
  engine::ObjectRef FreeMode;        // root of the free-mode content, shown in free mode
  engine::ObjectRef CutsceneParent;  // parent of the opening cut scenes, shown in ride and offroad mode
  engine::ObjectRef pauseDialog;
  engine::ObjectRef levelFailDialog;
  engine::ObjectRef levelCompleteDialog;
  engine::ObjectRef coinBar;  // child 0 carries the label with the balance
  engine::ObjectRef MiniMap;  // child 0 carries the minimap whose target is the taxi; hidden in parking mode
  std::vector<engine::ObjectRef> Customers;  // its length bounds the random passenger figure index
  engine::Ref<engine::media::AudioSource> buttonSound;
  engine::ObjectRef AdLoading;  // the free-mode timed-ad loader object
  engine::ObjectRef RoadCrossingCutScene, RoadAccidentCutScene, FuelCutScene, FireHydrantCutScene,
      ZebraCrossingCutscene, LakeViewCutscene, FullviewCutscene, StormCutscene, pinetree, WoodenbridgeCutscene,
      mapcanvas;
  // How long each route event scene plays, in seconds of real time; scene data.
  int RoadCrossTime = 5, RoadAccidentTime = 5, FuelTime = 5, FireHydrantTime = 5;
  float ZebraCrossingtime = 5, LakeViewtime = 5, Fullviewtime = 5, Stormtime = 5, Woodenbridgetime = 5;
  engine::ObjectRef citysun, offroadsun;     // objects carrying the chapters' directional lights
  engine::Ref<engine::Component> dnmanager;  // the DayNightManager
  bool islevelcomplete = false;
  bool once = false;  // the result dialogs' one-time advertising step has run
  bool oneScreenTrue = false;
  std::string levelFailType;
  // Why the fare failed, in words, as the level failed dialog shows it on `failReasonLabel`; empty for a failure
  // that gives none (a parking level's).
  std::string levelFailReason;
  engine::Ref<engine::ui::Label> failReasonLabel;
  // The complete dialog's double button: no longer pressable once the payout has been doubled.
  engine::Ref<engine::ui::Button> doubleRewardButton;
  // The app's store page, opened by the rate button; deployment data, empty when none is configured.
  std::string storePageUrl;

  // The player vehicle manager, through the interface the HUD needs of it; nullptr when there is none.
  PlayerVehicleSource* vmc() const;
  void SetVehicleManager(engine::Component& manager);

  // Pause dialog and level buttons.
  void ShowPauseDialog();
  void ResumeGame();
  void RestartLevel();
  void GotoMainMenu();
  void ChangeCamera();

  // Coin bar.
  void ShowCoinBar();
  void ManageCoinBar(int val);

  // Result dialogs; called by events, by the vehicle manager's leaving scene and by parking levels.
  void ShowCompleteDialog();
  void ShowLevelFailDialog();
  // A fare ended by a reason ("lost", "busted", "criminal"): the level failed dialog with `reason` in words, the
  // driving controls hidden and the taxi stopped. Only the first failure of a scene opens it, and none once the
  // level is won.
  void ShowFailedFare(const std::string& reason);
  void NextLevel();
  void DoubleRewardButton();
  void Coins_Reward_Complete();
  void RateNeverClicked();
  void RateUsClicked();
  void RemindMeLaterClicked() {}
  void ShowCriminalEscapedScreen();
  void ShowCriminalLostScreen();

  // Banner steps, each under the remote switch and the controller's existence.
  void showbanner();
  void hidebanner();
  void showlargerbanner();

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnCreated() override;
  void OnActivated() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnAppQuit() override;
  void OnDestroyed() override;

 private:
  void PlayButtonSound();
  // Kinematic on (stopped) or off, on the taxi's physics body when a taxi with one exists.
  void FreezeTaxi(bool frozen);
  void WriteCoinLabel(int coins);
  void LogLevelNumber();
  engine::Routine DelayedDoubleRewardOffer();

  engine::Ref<engine::Component> vmc_;
  bool failedFareShown_ = false;
};

}  // namespace taxi
