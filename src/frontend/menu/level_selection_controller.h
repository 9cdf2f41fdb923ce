#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace engine::media {
class AudioSource;
}
namespace engine::ui {
class Label;
class ScrollView;
}  // namespace engine::ui

namespace taxi {

// One mode's level selection: a horizontal scroll view of level cards for the mode stored in "CurrentMode". A
// card opens once its flag ("LevelUnlocked" + mode + card index) is 1; pressing it stores "CurrentLevel" and loads
// the gameplay scene after an interstitial request.
//
// Video overlays: `AdLevelCards`[p] shows exactly while card p (from 1 on) is not yet pressable; its button passes
// p to WatchVideoToUnlockLevel. Card 0 is open by the scene and has no overlay.
class LevelSelectionController : public engine::ComponentOf<LevelSelectionController> {
 public:
  static constexpr const char* kTypeName = "LevelSelectionController";
  static void DescribeOperations(engine::Operations<LevelSelectionController>& ops);

  static constexpr double kScrollSeconds = 0.5;       // the scroll to the mode's counter
  static constexpr float kBackScrollPosition = 0.6f;  // where Back leaves the list
  static constexpr double kLoadDelaySeconds = 0.2;    // real time from a card press to the load

  engine::ObjectRef vehicleSelectionCanvas;
  engine::ObjectRef ModeSelectionScreen;
  engine::Ref<engine::ui::ScrollView> scrollRect;
  engine::Vec3 positionLeft, positionMain, positionRight;  // not read here
  std::vector<engine::ObjectRef> levelCards;               // each carries a Button; index 0 is level 1
  std::vector<engine::ObjectRef> AdLevelCards;
  // Per card, a row whose three children are the star pictures: lit ("ui/star") for each star the level has earned
  // in "LevelStars" + mode + level, the rest "ui/star_empty".
  std::vector<engine::ObjectRef> levelStars;
  engine::ObjectRef loadingScreen;
  engine::ObjectRef btnLeft, btnRight;
  engine::ObjectRef btnSelect, btnSelect_Disabled, iconLock;
  int currentLevelSelected = 1;
  engine::Ref<engine::media::AudioSource> buttonSound, scrollSound;
  engine::Ref<engine::ui::Label> myCoinsTxt;
  int Levels = 0;  // the card whose unlock waits for the rewarded video

  // `currentLevel` is the card's level number, 1-based.
  void SelectButtonClicked(int currentLevel);
  // `LevelNo` is the card index.
  void WatchVideoToUnlockLevel(int LevelNo);
  void BackButtonClicked();
  void LevelSelectionScroller();
  void CheckLockAndUnlock();
  void CheckButtonUnlock();
  // Lights each card's stars from the stored progress of the mode shown.
  void ShowStars();
  void AdWatchVideoToUnlockLevel();
  void showIntersitial();
  void showbanner();
  void hidebanner();

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnActivated() override;
  void OnFirstFrame() override;

 private:
  void PlayButtonSound();
  int Mode(int fallback) const;
  engine::Routine LoadLevelAfterWait();
};

}  // namespace taxi
