/*
 * Tests the mode screen's handler on a small hand-built scene instead of the real menu. Loading
 * that scene wires a handler to its screens, buttons and locks; the tests then call its operations
 * directly or through the buttons and read the active flags, the stored settings and the calls
 * noted by the recording gate. A level mode only switches screens, while free mode loads GamePlay,
 * whose builder in the base fixture notes the stored mode at build time. Unlocking depends on the
 * remote ads switch, so tests that need it create it before opening the scene.
 */
#include "frontend/menu/mode_selection_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"

namespace taxitest {
namespace {

using taxi::ModeSelectionHandler;

// The mode screen with its three level screens, the garage, and a lock on offroad only (entry 3), as the scene has
// it.
class ModeScreen : public MenuTest {
 protected:
  // The objects are made inside the scene builder, so they exist only after Open, and each load
  // makes a new set.
  ModeScreen() {
    rt_.Scenes().Register("MainMenu", [this](engine::Runtime& rt) {
      engine::SceneObject& screen = Screen("ModeScreen");
      auto& modes = screen.AddComponent<ModeSelectionHandler>();
      modes.ModeScreen = &screen;
      modes.myCoinsTxt = &LabelOn(screen);
      modes.RideMode_Selection = &rt.CreateObject("Ride", nullptr, false);
      modes.ParkingMode_Selection = &rt.CreateObject("Parking", nullptr, false);
      modes.Offroad_Levels_selection = &rt.CreateObject("Offroad", nullptr, false);
      modes.VehicleScreen = &rt.CreateObject("Garage", nullptr, false);
      modes.LoadingScreen = &rt.CreateObject("LoadingPicture", nullptr, false);
      const char* operations[] = {"RideModeSelected", "ParkingModeSelected", "FreeMode", "OffroadModeSelected"};
      // The index is also the mode number: 0 ride, 1 parking, 2 free, 3 offroad. The lock image at
      // entry 3 therefore goes with the setting Unlock_Mode3.
      for (int i = 0; i < 4; ++i) {
        engine::ui::Button& button = ButtonFor(screen, operations[i], modes, operations[i]);
        if (i != 3) {
          // An empty entry keeps the list in step with the mode numbers; skipping it would move
          // the offroad lock to entry 0.
          modes.locked_Mode_Images.emplace_back();
          continue;
        }
        // The lock is a child of the mode button and has a button of its own, so while it is
        // active it takes the press meant for the mode.
        engine::SceneObject& lock = rt.CreateObject("Lock", &button.Object());
        lock.AddComponent<engine::ui::Button>().AddBinding(modes, "Unlock_Mode_By_Watching_Ad", i);
        modes.locked_Mode_Images.emplace_back(&lock);
      }
    });
  }
  void Open() {
    rt_.Scenes().Load("MainMenu");
    Frames(2);
  }
  // The handler is looked up on every call and dereferenced unchecked, so Open must have run
  // first.
  ModeSelectionHandler& Modes() { return *rt_.FindByPath("ModeScreen")->GetComponent<ModeSelectionHandler>(); }
  // Reads the object's own flag, without its parents, and needs a path that exists.
  bool Shown(const char* name) { return rt_.FindByPath(name)->ActiveSelf(); }
  bool Pressable(const std::string& op) {
    return engine::ui::FindPressable(rt_, "ModeSelectionHandler." + op, {}) != nullptr;
  }
  bool OffroadLocked() { return rt_.FindByPath("ModeScreen/OffroadModeSelected/Lock")->ActiveSelf(); }
};

struct ModeCase {
  const char* operation;
  int mode;
  const char* shown;
};

class ModeChoice : public ModeScreen, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeChoice, StoresTheModeAndShowsOnlyItsLevelScreen) {
  const ModeCase& c = GetParam();
  // Only the offroad case has a lock to open; the other two run with the same setting.
  rt_.Settings().SetInt("Unlock_Mode3", 1);
  // The screens a previous visit left open are hidden again.
  Open();
  rt_.FindByPath("Ride")->SetActive(true);
  rt_.FindByPath("Parking")->SetActive(true);
  // Calls the operation by the name the buttons use, without looking for a button that can be
  // pressed.
  ASSERT_TRUE(Modes().CallOperation(c.operation));
  EXPECT_EQ(Pref("CurrentMode"), c.mode);
  // Each screen is checked, not just the chosen one: in the parking case Ride was opened by hand
  // above and must now be hidden.
  for (const char* screen : {"Ride", "Parking", "Offroad"})
    EXPECT_EQ(Shown(screen), std::string(screen) == c.shown) << screen;
  EXPECT_FALSE(Shown("ModeScreen"));
  EXPECT_FALSE(GamePlayRequested());
  // A requested load is carried out in a frame, so checking only right after the call could miss
  // one.
  Frames(2);
  EXPECT_TRUE(builtMode_.empty()) << "a level mode loads nothing";
}

INSTANTIATE_TEST_SUITE_P(LevelModes, ModeChoice,
                         ::testing::Values(ModeCase{"RideModeSelected", 0, "Ride"},
                                           ModeCase{"ParkingModeSelected", 1, "Parking"},
                                           ModeCase{"OffroadModeSelected", 3, "Offroad"}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.shown); });

TEST_F(ModeScreen, FreeModeStoresModeTwoBeforeTheLoadAndLeavesTheLevelAsItWas) {
  rt_.Settings().SetInt("CurrentLevel", 7);
  // The old mode differs from 2 on purpose: if the load came before the store, the builder would
  // note 3.
  rt_.Settings().SetInt("CurrentMode", 3);
  Open();
  Modes().FreeMode();
  EXPECT_TRUE(Shown("LoadingPicture"));
  Frames(1);
  ASSERT_EQ(builtMode_.size(), 1u);
  EXPECT_EQ(builtMode_[0], 2) << "the gameplay scene is built in free mode";
  EXPECT_EQ(builtLevel_[0], 7);
  EXPECT_EQ(Pref("CurrentLevel"), 7);
  int levelWrites = 0;
  // The trace also records settings written by the test, so the 7 stored above accounts for the
  // one expected write.
  for (const auto& r : trace_.records)
    if (r["kind"] == "pref" && r["key"] == "CurrentLevel") ++levelWrites;
  EXPECT_EQ(levelWrites, 1) << "only the test's own write";
}

TEST_F(ModeScreen, BackReturnsToTheGarage) {
  Open();
  Modes().BackButtonClicked();
  EXPECT_TRUE(Shown("Garage"));
  EXPECT_FALSE(Shown("ModeScreen"));
}

TEST_F(ModeScreen, ALockShowsWhileItsFlagIsNotOneAndHoldsItsModeButton) {
  Open();
  EXPECT_TRUE(OffroadLocked());
  EXPECT_FALSE(Pressable("OffroadModeSelected")) << "the lock's own button takes the press";
  EXPECT_TRUE(Pressable("Unlock_Mode_By_Watching_Ad"));
  for (const char* open : {"RideModeSelected", "ParkingModeSelected", "FreeMode"}) EXPECT_TRUE(Pressable(open));

  // A flag stored meanwhile (another screen, an earlier run) is read at the next showing.
  rt_.Settings().SetInt("Unlock_Mode3", 1);
  // Switching the screen off and on again makes the handler read the flags anew; storing the
  // setting alone is not what refreshes the lock here.
  rt_.FindByPath("ModeScreen")->SetActive(false);
  rt_.FindByPath("ModeScreen")->SetActive(true);
  EXPECT_FALSE(OffroadLocked());
  EXPECT_TRUE(Pressable("OffroadModeSelected"));
}

TEST_F(ModeScreen, WithAdsOffTheUnlockIsStoredAtOnceAndNoEventIsSent) {
  // A gate exists although ads are off, so an empty call list shows that nothing was asked of it.
  RecordingGate& gate = Controller(false);
  Open();
  ASSERT_TRUE(engine::ui::FindPressable(rt_, "ModeSelectionHandler.Unlock_Mode_By_Watching_Ad", "3")->Click());
  EXPECT_EQ(Pref("Unlock_Mode3"), 1);
  EXPECT_FALSE(OffroadLocked());
  EXPECT_TRUE(Pressable("OffroadModeSelected"));
  // The message is evaluated only when the check fails, so front is never called on an empty list.
  EXPECT_TRUE(gate.calls.empty()) << gate.calls.front();
}

TEST_F(ModeScreen, WithAdsOnTheModeOpensOnlyWhenTheVideoIsWatched) {
  RecordingGate& gate = Controller();
  Open();
  Modes().Unlock_Mode_By_Watching_Ad(3);
  // The video is requested first and the button event follows; the comparison holds both to that
  // order.
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"rewarded Reward", "event Unlock_Mode_btn_pressed"}));
  // Checks for the key itself, so even a stored 0 would fail before the reward is given.
  EXPECT_FALSE(rt_.Settings().HasKey("Unlock_Mode3"));
  EXPECT_TRUE(OffroadLocked());
  // The pending entry is the one asked for, even if another press changed nothing meanwhile.
  gate.rewards.back()();
  EXPECT_EQ(Pref("Unlock_Mode3"), 1);
  EXPECT_FALSE(OffroadLocked());
  EXPECT_TRUE(Pressable("OffroadModeSelected"));
}

TEST_F(ModeScreen, ActivationShowsTheStoredBalance) {
  rt_.Settings().SetInt("MyCoins", 4321);
  Open();
  EXPECT_EQ(Modes().myCoinsTxt->Text(), "4,321") << "grouped as every balance on the screens";
}

}  // namespace
}  // namespace taxitest
