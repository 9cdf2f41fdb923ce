/*
 * Turns the stored progress of the current mode into the state of a card list, and a card press
 * into a scene load. Each activation rereads the settings: the list scrolls to the mode's counter,
 * then the locks, the video overlays and the stars are set. A press stores the level and starts a
 * coroutine that waits, requests an interstitial and loads the scene. A finished video writes the
 * card's flag and repeats the lock pass, so the cards change without the screen being reopened.
 */
#include "frontend/menu/level_selection_controller.h"

#include <string>

#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/number_text.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_tweens.h"
#include "state/my_game_constants.h"
#include "state/quantora_calls.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

// Gives null both for an empty handle and for an object without a Button, so callers need a single
// check.
engine::ui::Button* ButtonOf(const engine::ObjectRef& object) {
  engine::SceneObject* o = object.Get();
  return o ? o->GetComponent<engine::ui::Button>() : nullptr;
}

constexpr const char* kGamePlayScene = "GamePlay";

}  // namespace

// The names are plain strings that the compiler does not check against the methods beside them.
// ShowStars is public but has no entry here.
void LevelSelectionController::DescribeOperations(engine::Operations<LevelSelectionController>& ops) {
  ops.Add("SelectButtonClicked", &LevelSelectionController::SelectButtonClicked)
      .Add("WatchVideoToUnlockLevel", &LevelSelectionController::WatchVideoToUnlockLevel)
      .Add("BackButtonClicked", &LevelSelectionController::BackButtonClicked)
      .Add("LevelSelectionScroller", &LevelSelectionController::LevelSelectionScroller)
      .Add("CheckLockAndUnlock", &LevelSelectionController::CheckLockAndUnlock)
      .Add("CheckButtonUnlock", &LevelSelectionController::CheckButtonUnlock)
      .Add("AdWatchVideoToUnlockLevel", &LevelSelectionController::AdWatchVideoToUnlockLevel)
      .Add("showIntersitial", &LevelSelectionController::showIntersitial)
      .Add("showbanner", &LevelSelectionController::showbanner)
      .Add("hidebanner", &LevelSelectionController::hidebanner);
}

// The caller picks the mode to assume when none is stored yet.
int LevelSelectionController::Mode(int fallback) const {
  return RT().Settings().GetInt(MyGameConstants::CurrentMode, fallback);
}

void LevelSelectionController::OnFirstFrame() {
  Show(vehicleSelectionCanvas, false);
  Show(btnSelect, true);
  Show(btnSelect_Disabled, false);
  Show(iconLock, false);
  currentLevelSelected = 1;
  Show(btnLeft, false);
}

// Runs on each showing, because the balance, the mode and the flags can all have changed while
// another screen was up.
void LevelSelectionController::OnActivated() {
  if (engine::ui::Label* label = myCoinsTxt.Get())
    label->SetText(engine::ui::GroupedNumber(RT().Settings().GetInt(MyGameConstants::MyCoins, 0)));
  Show(vehicleSelectionCanvas, false);
  LevelSelectionScroller();
  CheckLockAndUnlock();
  ShowStars();
}

void LevelSelectionController::ShowStars() {
  const engine::StoredSettings& prefs = RT().Settings();
  const int mode = Mode(0);
  for (std::size_t card = 0; card < levelStars.size(); ++card) {
    engine::SceneObject* row = levelStars[card].Get();
    if (!row) continue;
    // Cards count from 0 but levels from 1, so card 0 reads the stars of level 1.
    const int earned = prefs.GetInt(stored_keys::LevelStars(mode, static_cast<int>(card) + 1), 0);
    for (std::size_t star = 0; star < row->ChildCount(); ++star) {
      auto* image = row->Child(star) ? row->Child(star)->GetComponent<engine::ui::Image>() : nullptr;
      // With 2 stars earned, children 0 and 1 are lit and child 2 gets the empty picture. A level
      // with no stored value counts as 0 and shows none lit.
      if (image) image->SetSprite(static_cast<int>(star) < earned ? "ui/star" : "ui/star_empty");
    }
  }
}

void LevelSelectionController::PlayButtonSound() {
  if (engine::media::AudioSource* s = buttonSound.Get()) s->Play();
}

void LevelSelectionController::LevelSelectionScroller() {
  engine::ui::ScrollView* view = scrollRect.Get();
  if (!view) return;
  // LevelUnlocked with the mode alone is the key of the mode's progress counter; with a card index
  // added it is the key of that card's own flag.
  const int counter = RT().Settings().GetInt(stored_keys::LevelUnlocked(Mode(1)), 0);
  // One scroll at a time: a new showing starts from where the list stands, not from an old tween's end.
  RT().TweenSystem().KillTarget(*view);
  // The float divisor matters: a counter of 3 gives a target of 0.3, where integer division would
  // give 0.
  engine::ui::Scroll(RT().TweenSystem(), *view, static_cast<float>(counter) / 10.0f, view->VerticalPosition(),
                     kScrollSeconds);
}

// Only ever opens cards: a flag of 1 makes the card pressable, and any other value leaves the card
// as it was. The locked look therefore has to come from the scene.
void LevelSelectionController::CheckLockAndUnlock() {
  const engine::StoredSettings& prefs = RT().Settings();
  const int mode = Mode(0);
  for (std::size_t p = 1; p < levelCards.size(); ++p) {
    engine::ui::Button* card = ButtonOf(levelCards[p]);
    if (card && prefs.GetInt(stored_keys::LevelUnlocked(mode, static_cast<int>(p)), 0) == 1)
      card->SetInteractable(true);
    // The overlay follows the button rather than the flag, so this must come after the flag has
    // been applied. An entry without a Button gets its overlay hidden, and the size check allows
    // fewer overlays than cards.
    if (p < AdLevelCards.size()) Show(AdLevelCards[p], card && !card->Interactable());
  }
}

void LevelSelectionController::SelectButtonClicked(int currentLevel) {
  engine::StoredSettings& prefs = RT().Settings();
  // A missing counter reads as 1, so with currentLevelSelected at its initial 1 the test is 1 < 1
  // and the press goes through.
  if (prefs.GetInt(stored_keys::LevelUnlocked(Mode(0)), 1) < currentLevelSelected) return;
  PlayButtonSound();
  Show(loadingScreen, true);
  // Stored before the coroutine starts, so the level is in the settings by the time the scene
  // loads.
  prefs.SetInt(stored_keys::kCurrentLevel, currentLevel);
  if (quantora_calls::ControllerExists())
    quantora_calls::logEvent("Level Card " + std::to_string(currentLevel) + "Clicked");
  StartRoutine(LoadLevelAfterWait());
}

// The wait runs on real time, so the game's time scale does not stretch it. The interstitial is
// requested before the load, and a missing scene ends in a log line instead of a load call.
engine::Routine LevelSelectionController::LoadLevelAfterWait() {
  co_await engine::WaitRealSeconds{kLoadDelaySeconds};
  showIntersitial();
  if (RT().Scenes().Has(kGamePlayScene))
    RT().Scenes().Load(kGamePlayScene);
  else
    RT().Log("LevelSelectionController: no \"GamePlay\" scene to load");
}

void LevelSelectionController::showIntersitial() {
  quantora_calls::ShowInterestitial(quantora::Placeholders::Selection);
}

void LevelSelectionController::WatchVideoToUnlockLevel(int LevelNo) {
  // Kept in a field because the unlock takes no argument and may run much later, when the video
  // completes.
  Levels = LevelNo;
  if (!quantora_calls::AdsOn()) {
    AdWatchVideoToUnlockLevel();
    return;
  }
  // The callback can outlive this screen, so it holds a handle and checks it again instead of
  // capturing the raw pointer.
  engine::Ref<LevelSelectionController> self(this);
  quantora_calls::showRewardedVideoAds(quantora::Placeholders::Reward, [self] {
    if (LevelSelectionController* levels = self.Get(); levels && !levels->IsDestroyed())
      levels->AdWatchVideoToUnlockLevel();
  });
}

void LevelSelectionController::AdWatchVideoToUnlockLevel() {
  RT().Settings().SetInt(stored_keys::LevelUnlocked(Mode(0), Levels), 1);
  CheckLockAndUnlock();
}

void LevelSelectionController::BackButtonClicked() {
  PlayButtonSound();
  if (engine::ui::ScrollView* view = scrollRect.Get()) {
    // A scroll still running would go on moving the list and overwrite the position set next.
    RT().TweenSystem().KillTarget(*view);
    view->SetHorizontalPosition(kBackScrollPosition);
  }
  Show(ModeSelectionScreen, true);
  Object().SetActive(false);
}

// Exactly one of the two select buttons is shown, and the lock icon goes with the disabled one.
// With a counter of 1 and level 3 selected, 1 < 3 counts as locked.
void LevelSelectionController::CheckButtonUnlock() {
  const bool locked = RT().Settings().GetInt(stored_keys::LevelUnlocked(Mode(0)), 1) < currentLevelSelected;
  Show(iconLock, locked);
  Show(btnSelect_Disabled, locked);
  Show(btnSelect, !locked);
}

void LevelSelectionController::showbanner() { quantora_calls::ShowBanner(quantora::Placeholders::Selection); }

void LevelSelectionController::hidebanner() { quantora_calls::hideBigBanner(); }

// Covers every handle field of the class, including those not used elsewhere in the code here; a
// new handle field needs its own line.
void LevelSelectionController::VisitRefs(engine::RefVisitor& v) {
  v.Visit(vehicleSelectionCanvas);
  v.Visit(ModeSelectionScreen);
  v.Visit(scrollRect);
  v.Visit(levelCards);
  v.Visit(AdLevelCards);
  v.Visit(levelStars);
  v.Visit(loadingScreen);
  v.Visit(btnLeft);
  v.Visit(btnRight);
  v.Visit(btnSelect);
  v.Visit(btnSelect_Disabled);
  v.Visit(iconLock);
  v.Visit(buttonSound);
  v.Visit(scrollSound);
  v.Visit(myCoinsTxt);
}

}  // namespace taxi
