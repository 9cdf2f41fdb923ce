#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/media/audio_source.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/tweens.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"

namespace taxi {

class CarsStats;

// The garage screen of the menu scene: steps through the taxis in a row with the camera rig gliding between them
// (the shown taxi turning on its turntable once the glide is over),
// shows each taxi's stats and price, buys a locked taxi with coins or unlocks it by a rewarded video, and stores the
// chosen taxi before handing over to the mode screen. Every showing opens on taxi 0.
class VehicleSelectionController : public engine::ComponentOf<VehicleSelectionController> {
 public:
  static constexpr const char* kTypeName = "VehicleSelectionController";
  static void DescribeOperations(engine::Operations<VehicleSelectionController>& ops);

  // Seconds the camera rig takes from one taxi to the next, the stat bars' fill, and the wait (real time) before a
  // locked taxi is offered for a rewarded interstitial.
  static constexpr double kRigMoveSeconds = 1.5;
  static constexpr double kStatFillSeconds = 1.0;
  static constexpr double kOfferDelaySeconds = 1.2;
  static constexpr double kSelectDelaySeconds = 0.2;
  static constexpr int kRewardedVideoCoins = 50;

  engine::ObjectRef Buy;             // its first child holds the price label
  engine::ObjectRef NotEnoughCoins;  // shown when the balance is below the price
  engine::ObjectRef CarRotatorCam;   // the camera rig gliding along the row, a camera below it
  engine::ObjectRef mainMenuCanvas;
  engine::ObjectRef ModeSelectionCanvas;
  std::vector<engine::ObjectRef> PlaneHighLighter;  // one per taxi
  std::vector<engine::ObjectRef> Cars;              // each with CarsStats and the AutoRotation of its turntable
  engine::ObjectRef btnSelect;
  engine::Ref<engine::ui::ScreenLayer> screenLayer;
  engine::ObjectRef Rewared_Button;
  int mainCar = 1;  // what Select stores
  engine::Ref<engine::media::AudioSource> buttonSound, scrollSound;
  engine::Ref<engine::ui::Label> myCoinsTxt, taxiCoinsTxt;
  engine::ObjectRef acceleration, controls, strength;  // stat bars, each with an Image
  int CarNumber = 0;                                   // the taxi shown

  // Whether taxi `n` is owned: its stored "Unlocked_Taxis" + n, taxi 0 owned when the key is absent.
  static bool Unlocked(engine::Runtime& rt, int n);
  // "12,500": digit grouping with commas, no decimals.
  static std::string FormatN0(int value);

  // Buttons.
  void LeftArrowButton();
  // On the last taxi it does nothing, so the shown taxi, Buy and Select stay on that taxi.
  void RightArrowButton();
  void BuyTaxi();
  void Unlock_Car_By_Rewarded();
  void SelectButtonClicked();
  void BackButtonClicked();
  void PromoAdBtn();
  void WatchVideoForCoins();
  // Closes the "not enough coins" panel.
  void HideNotEnoughCoins();

  // Steps of the screen.
  void StartTween(int i);
  void ManageStats();
  void btnSelection();
  void reward_Complete();

  void RewardedVideoAdShown();
  void showIntersitial();
  void showbanner();
  void hidebanner();

  // The taxi a pending rewarded-interstitial offer is for; -1 when none is pending.
  int PendingOfferTaxi() const { return offerTaxi_; }

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnActivated() override;
  void OnDeactivated() override;

 private:
  CarsStats* Stats(int i) const;
  void PlayButtonSound();
  void ShowCoins();
  // Marks taxi `n` owned; the buttons follow when it is the one shown.
  void UnlockTaxi(int n);
  void ShowOwnedButtons();
  void CancelOffer();
  void MakeOffer(int taxi);
  engine::Routine SelectAfterDelay();

  engine::Tween rigMove_;
  engine::Tween offer_;
  int offerTaxi_ = -1;
};

}  // namespace taxi
