/*
 * Checks which level cards the stored flags open, what a card press stores and loads, how the list
 * scrolls and how a video opens a card. A flag's key is LevelUnlocked, the mode and a level
 * number, and the flag of level n opens the card of level n + 1. The key without a level number is
 * the mode's counter, which steers the scrolling and can block a press. Cards are read when the
 * screen is activated, so tests store their values before Open or Show.
 */
#include "frontend/menu/level_selection_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"
#include "platform/ui/scroll_view.h"

namespace taxitest {
namespace {

using taxi::LevelSelectionController;

// One level selection screen of ten cards (card 0 open by the scene, cards 1 to 9 with video overlays) in a
// horizontal scroll view, and the mode screen Back returns to.
class LevelScreen : public MenuTest {
 protected:
  LevelScreen() {
    rt_.Scenes().Register("MainMenu", [this](engine::Runtime& rt) {
      engine::SceneObject& screen = Screen("Levels", false);
      auto& levels = screen.AddComponent<LevelSelectionController>();
      levels.myCoinsTxt = &LabelOn(screen);
      levels.ModeSelectionScreen = &rt.CreateObject("ModeScreen", nullptr, false);
      levels.vehicleSelectionCanvas = &rt.CreateObject("Garage");
      levels.loadingScreen = &rt.CreateObject("LoadingPicture", nullptr, false);
      engine::SceneObject& viewport = rt.CreateObject("Scroll", &screen);
      engine::SceneObject& content = rt.CreateObject("Content", &viewport);
      auto& scroll = viewport.AddComponent<engine::ui::ScrollView>(content.Handle());
      scroll.SetHorizontal(true);
      levels.scrollRect = &scroll;
      for (int card = 0; card < 10; ++card) {
        // The two buttons count differently: a card passes its level number, from 1, while its
        // overlay passes the card index, from 0. Card 3 sends 4 when selected and 3 when its video
        // is asked for.
        engine::ui::Button& button =
            ButtonFor(content, "Card_" + std::to_string(card + 1), levels, "SelectButtonClicked", card + 1);
        button.SetInteractable(card == 0);
        levels.levelCards.emplace_back(&button.Object());
        if (card == 0) {
          // The first card has no overlay; the empty entry keeps both lists on the same index.
          // OverlayShown must therefore not be asked about card 0.
          levels.AdLevelCards.emplace_back();
          continue;
        }
        levels.AdLevelCards.emplace_back(
            &ButtonFor(button.Object(), "AdOverlay", levels, "WatchVideoToUnlockLevel", card).Object());
      }
    });
  }
  void Open() {
    rt_.Scenes().Load("MainMenu");
    Frames(1);
    Show();
  }
  // Shows the screen again, as the mode screen does after Back.
  void Show() {
    // Switched off first, so that activation runs again even when the screen is already on show.
    rt_.FindByPath("Levels")->SetActive(false);
    rt_.FindByPath("Levels")->SetActive(true);
    Frames(1);
  }
  LevelSelectionController& Levels() { return *rt_.FindByPath("Levels")->GetComponent<LevelSelectionController>(); }
  bool CardOpen(int card) { return Levels().levelCards[card]->GetComponent<engine::ui::Button>()->Interactable(); }
  bool OverlayShown(int card) { return Levels().AdLevelCards[card]->ActiveSelf(); }
  float Position() { return Levels().scrollRect->HorizontalPosition(); }
  // Takes the level number and not the card index; false means that no such button can be pressed.
  // No frame is run, so tests see the state right after the click.
  bool Press(int level) {
    engine::ui::Button* b =
        engine::ui::FindPressable(rt_, "LevelSelectionController.SelectButtonClicked", std::to_string(level));
    return b && b->Click();
  }
};

TEST_F(LevelScreen, AFreshInstallOpensOnlyTheFirstCardAndOffersTheOthersForAVideo) {
  Open();
  EXPECT_TRUE(CardOpen(0));
  for (int card = 1; card < 10; ++card) {
    EXPECT_FALSE(CardOpen(card)) << card;
    EXPECT_TRUE(OverlayShown(card)) << card;
  }
  EXPECT_FALSE(rt_.FindByPath("Garage")->ActiveSelf());
}

TEST_F(LevelScreen, ACompletedLevelOpensTheNextCardOfTheStoredModeOnly) {
  rt_.Settings().SetInt("CurrentMode", 1);
  // Read as mode 1, level 1: it opens card index 1, which is level 2.
  rt_.Settings().SetInt("LevelUnlocked11", 1);  // parking level 1 completed
  rt_.Settings().SetInt("LevelUnlocked02", 1);  // a ride flag: not this screen's mode
  Open();
  EXPECT_TRUE(CardOpen(1));
  EXPECT_FALSE(OverlayShown(1));
  EXPECT_FALSE(CardOpen(2));
  EXPECT_TRUE(OverlayShown(2));
}

TEST_F(LevelScreen, TheFlagOfLevelTenHasNoCardAndChangesNothing) {
  // Mode 0, level 10: it would open card index 10, but the last index is 9. The flag must be
  // passed over without reaching past the list.
  rt_.Settings().SetInt("LevelUnlocked010", 1);
  Open();
  for (int card = 1; card < 10; ++card) EXPECT_FALSE(CardOpen(card)) << card;
  rt_.Settings().SetInt("LevelUnlocked09", 1);  // level 9 completed: the card of level 10
  Show();
  EXPECT_TRUE(CardOpen(9));
  for (int card = 1; card < 9; ++card) EXPECT_FALSE(CardOpen(card)) << card;
}

TEST_F(LevelScreen, ACardPressStoresTheLevelSendsItsCardEventAndLoadsAfterAFifthOfARealSecond) {
  RecordingGate& gate = Controller();
  // Level 6 completed opens the card of level 7, which is pressed below.
  rt_.Settings().SetInt("LevelUnlocked06", 1);
  Open();
  // Opening the screen may already have called the gate; clearing leaves only what the press
  // causes for the exact comparison below.
  gate.calls.clear();
  rt_.SetTimeScale(0);  // the wait is real time
  ASSERT_TRUE(Press(7));
  EXPECT_EQ(Pref("CurrentLevel"), 7);
  EXPECT_TRUE(rt_.FindByPath("LoadingPicture")->ActiveSelf());
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"event Level Card 7Clicked"}));
  Run(0.15);
  EXPECT_FALSE(GamePlayRequested());
  EXPECT_EQ(gate.Count("interstitial"), 0);
  Run(0.1);
  EXPECT_EQ(gate.Count("interstitial Selection"), 1);
  EXPECT_EQ(gate.Count("interstitial Selection1"), 0);
  ASSERT_EQ(builtLevel_.size(), 1u);
  EXPECT_EQ(builtLevel_[0], 7);
}

TEST_F(LevelScreen, WithoutAControllerACardStillLoadsItsLevel) {
  Open();
  ASSERT_TRUE(Press(1));
  Run(0.3);
  ASSERT_EQ(builtLevel_.size(), 1u);
  EXPECT_EQ(builtLevel_[0], 1);
  EXPECT_EQ(trace_.Count("analytics"), 0);
}

TEST_F(LevelScreen, APressWithTheModesCounterBelowTheSelectedLevelIsIgnored) {
  RecordingGate& gate = Controller();
  rt_.Settings().SetInt("LevelUnlocked0", 0);
  rt_.Settings().SetInt("CurrentLevel", 4);
  Open();
  gate.calls.clear();
  // The click itself succeeds, but the counter 0 is below the selected level 4, so the handler
  // must stop before it stores, logs or loads anything.
  ASSERT_TRUE(Press(1)) << "the button takes the click";
  Run(0.5);
  EXPECT_EQ(Pref("CurrentLevel"), 4);
  EXPECT_FALSE(GamePlayRequested());
  EXPECT_TRUE(gate.calls.empty());
  EXPECT_FALSE(rt_.FindByPath("LoadingPicture")->ActiveSelf());
}

TEST_F(LevelScreen, TheListScrollsToTheCounterAndAfterBackStartsAgainFromPointSix) {
  // A counter of 1 scrolls the list to 0.1. It is still on its way after 0.25 s and has arrived
  // after 0.55 s.
  rt_.Settings().SetInt("LevelUnlocked0", 1);
  rt_.Settings().SetInt("CurrentMode", 0);
  Open();
  Run(0.25);
  EXPECT_GT(Position(), 0.0f);
  EXPECT_LT(Position(), 0.1f);
  Run(0.3);
  EXPECT_FLOAT_EQ(Position(), 0.1f);

  Levels().BackButtonClicked();
  EXPECT_FLOAT_EQ(Position(), 0.6f);
  EXPECT_FALSE(rt_.FindByPath("Levels")->ActiveSelf());
  EXPECT_TRUE(rt_.FindByPath("ModeScreen")->ActiveSelf());
  Run(1);
  EXPECT_FLOAT_EQ(Position(), 0.6f) << "no earlier scroll goes on behind the hidden screen";

  Show();
  // One frame after showing, the list has hardly left 0.6; a restart from 0 or a jump to 0.1 would
  // fail here.
  EXPECT_GT(Position(), 0.45f) << "starts from where Back left it";
  Run(0.6);
  EXPECT_FLOAT_EQ(Position(), 0.1f);
}

TEST_F(LevelScreen, BackInTheMiddleOfTheScrollStopsIt) {
  rt_.Settings().SetInt("LevelUnlocked0", 10);
  Open();
  // Stops partway through the scroll, so Back has to end it as well as set 0.6; otherwise the half
  // second below would carry the position away.
  Run(0.2);
  Levels().BackButtonClicked();
  Run(0.5);
  EXPECT_FLOAT_EQ(Position(), 0.6f);
}

TEST_F(LevelScreen, WithAdsOffTheVideoUnlockOpensTheCardAtOnce) {
  Controller(false);
  Open();
  // The 3 is a card index: it stores the flag of level 3 and opens the card of level 4, hence
  // Press(4) below.
  ASSERT_TRUE(engine::ui::FindPressable(rt_, "LevelSelectionController.WatchVideoToUnlockLevel", "3")->Click());
  EXPECT_EQ(Pref("LevelUnlocked03"), 1);
  EXPECT_TRUE(CardOpen(3));
  EXPECT_FALSE(OverlayShown(3));
  EXPECT_TRUE(Press(4));
}

TEST_F(LevelScreen, WithAdsOnTheCardOpensWhenTheVideoIsWatchedAndNotBefore) {
  RecordingGate& gate = Controller();
  Open();
  Levels().WatchVideoToUnlockLevel(5);
  ASSERT_EQ(gate.Count("rewarded Reward"), 1);
  EXPECT_FALSE(CardOpen(5));
  // The key must not exist at all before the reward, so nothing is stored in advance and undone
  // later.
  EXPECT_FALSE(rt_.Settings().HasKey("LevelUnlocked05"));
  gate.rewards.back()();
  EXPECT_EQ(Pref("LevelUnlocked05"), 1);
  EXPECT_TRUE(CardOpen(5));
  EXPECT_FALSE(OverlayShown(5));
}

}  // namespace
}  // namespace taxitest
