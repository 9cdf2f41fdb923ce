#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"

namespace engine::media {
class AudioSource;
}
namespace engine::ui {
class Label;
}

namespace taxi {

// The mode screen: stores the chosen "CurrentMode" and opens that mode's level selection, or, for free mode, the
// gameplay scene at once. A mode can be unlocked by a rewarded video.
//
// Locks: entry i of `locked_Mode_Images` is the lock of mode i ("Unlock_Mode" + i); an empty entry means the mode
// has no lock. A lock image shows exactly while its flag is not 1. It sits on its mode's button and carries the
// unlock-by-video button, so while it shows, the mode button under it takes no press (it is made not interactable)
// and the lock's own button is the one reached.
class ModeSelectionHandler : public engine::ComponentOf<ModeSelectionHandler> {
 public:
  static constexpr const char* kTypeName = "ModeSelectionHandler";
  static void DescribeOperations(engine::Operations<ModeSelectionHandler>& ops);

  engine::ObjectRef RideMode_Selection;
  engine::ObjectRef ParkingMode_Selection;
  engine::ObjectRef Offroad_Levels_selection;
  engine::ObjectRef ModeScreen;
  engine::ObjectRef VehicleScreen;
  engine::Ref<engine::media::AudioSource> buttonSound;
  engine::ObjectRef LoadingScreen;  // the picture shown while free mode loads
  engine::Ref<engine::ui::Label> myCoinsTxt;
  std::vector<engine::ObjectRef> locked_Mode_Images;
  int index = 0;  // the lock entry whose unlock waits for the rewarded video

  void RideModeSelected();
  void ParkingModeSelected();
  void FreeMode();
  void OffroadModeSelected();
  void BackButtonClicked();
  void Unlock_Mode_By_Watching_Ad(int i);
  void reward_Complete();
  void check_modes();

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnActivated() override;

 private:
  void PlayButtonSound();
  void StartLoading();
  void ShowLevelScreens(bool ride, bool parking, bool offroad);
};

}  // namespace taxi
