/*
 * Builds the real menu scene and checks it from outside: objects are found by their path, and
 * buttons are pressed through the operation they are bound to. A test usually stores the settings
 * it needs, opens the scene, presses its way through the screens, then reads which objects are
 * active, which settings were written, or which level the fixture's GamePlay builder noted. Locks
 * and stored values matter as much as the buttons, because a locked mode or level must refuse the
 * press.
 */
#include "scenes/main_menu_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/menu/level_selection_controller.h"
#include "frontend/menu/main_menu_controller.h"
#include "frontend/menu/mode_selection_handler.h"
#include "frontend/splash/loading_screen.h"
#include "frontend/widgets/backdrop_motion.h"
#include "menu_fixture.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_rect.h"
#include "scenes/package_scenes.h"

namespace taxitest {
namespace {

// The "MainMenu" scene as the app registers it.
class MenuScene : public MenuTest {
 protected:
  MenuScene() { rt_.Scenes().Register("MainMenu", taxi::BuildMainMenuScene); }
  // The load needs frames to be carried out, so a test must not look up scene objects until these
  // have run.
  void Open() {
    rt_.Scenes().Load("MainMenu");
    Frames(2);
  }
  // A path that finds nothing also gives false, so a false result alone does not tell a hidden
  // object from an absent one.
  bool Active(const std::string& path) {
    engine::SceneObject* o = rt_.FindByPath(path);
    return o && o->ActiveInHierarchy();
  }
  // False means that no button could be pressed or that the click was refused. Leaving out arg
  // also accepts a binding that carries an argument.
  bool Press(const std::string& target, const std::optional<std::string>& arg = std::nullopt) {
    engine::ui::Button* b = engine::ui::FindPressable(rt_, target, arg);
    return b && b->Click();
  }
};

TEST_F(MenuScene, OpensOnTheMainMenuWithEveryOtherScreenHidden) {
  Open();
  EXPECT_TRUE(Active("MainMenuCanvas"));
  EXPECT_NE(rt_.FindByPath("inilizationads"), nullptr);
  for (const char* hidden : {"MainMenuCanvas/AboutUsPanel", "ModeSelectionCanvas", "RideMode_Selection",
                             "ParkingMode_Selection", "Offroad_Levels_selection"})
    EXPECT_FALSE(Active(hidden)) << hidden;
  // The test has stored no balance, so 100 is what a fresh install starts with.
  EXPECT_EQ(rt_.FindByPath("MainMenuCanvas/CoinBar/Coins")->GetComponent<engine::ui::Label>()->Text(), "100");
}

TEST_F(MenuScene, EveryMainMenuButtonReachesItsOperation) {
  Open();
  // The buttons are only looked up here, not clicked, so no page is opened and no coins are given.
  for (const char* op : {"PlayButtonClicked", "GetThousandCoinsButton", "AboutUsButtonClicked", "RateUsButtonClicked",
                         "MoreApps", "Privacy", "CPButton"})
    EXPECT_NE(engine::ui::FindPressable(rt_, std::string("MainMenuController.") + op, {}), nullptr) << op;
  ASSERT_TRUE(Press("MainMenuController.AboutUsButtonClicked"));
  EXPECT_TRUE(Active("MainMenuCanvas/AboutUsPanel"));
  ASSERT_TRUE(Press("MainMenuController.CloseAboutUs"));
  EXPECT_FALSE(Active("MainMenuCanvas/AboutUsPanel"));
}

TEST_F(MenuScene, TheModeScreenLeadsToEachLevelScreenWithTenCards) {
  Open();
  struct Case {
    const char* op;
    const char* screen;
    int mode;
  };
  // Offroad is locked on a fresh install. The flag may be stored after Open because the locks are
  // read again when the mode screen is activated, which the loop does.
  rt_.Settings().SetInt("Unlock_Mode3", 1);
  // Mode 2 is absent because free mode has no level screen; it loads the gameplay scene directly.
  for (const Case c :
       {Case{"RideModeSelected", "RideMode_Selection", 0}, Case{"ParkingModeSelected", "ParkingMode_Selection", 1},
        Case{"OffroadModeSelected", "Offroad_Levels_selection", 3}}) {
    SCOPED_TRACE(c.op);
    rt_.FindByPath("ModeSelectionCanvas")->SetActive(true);
    ASSERT_TRUE(Press(std::string("ModeSelectionHandler.") + c.op));
    EXPECT_EQ(Pref("CurrentMode"), c.mode);
    EXPECT_TRUE(Active(c.screen));
    EXPECT_FALSE(Active("ModeSelectionCanvas"));
    for (int level = 1; level <= 10; ++level)
      EXPECT_NE(rt_.FindByPath(std::string(c.screen) + "/Scroll/Content/Card_" + std::to_string(level)), nullptr);
    // The level screens share this operation name, so each must be closed before the next case or
    // the press could land on the wrong one.
    ASSERT_TRUE(Press("LevelSelectionController.BackButtonClicked"));
    EXPECT_FALSE(Active(c.screen));
  }
}

// Each card shows as many lit stars as its level has earned in the mode shown, and that mode's picture of the level
// (a picture the content has, not a blank box).
TEST_F(MenuScene, TheCardsShowTheStarsStoredForTheirModeAndTheirLevelsPicture) {
  // The key is the mode number followed by the level number: 01 is mode 0 (ride), level 1, and 11
  // is mode 1 (parking), level 1.
  rt_.Settings().SetInt("LevelStars01", 3);  // ride level 1
  rt_.Settings().SetInt("LevelStars02", 1);  // ride level 2: a best of one star
  rt_.Settings().SetInt("LevelStars11", 2);  // parking level 1 is another mode's
  Open();
  struct Case {
    const char* op;
    const char* screen;
    const char* pictures;
    int lit[3];  // stars lit on levels 1 to 3
  };
  for (const Case& c : {Case{"RideModeSelected", "RideMode_Selection", "ride", {3, 1, 0}},
                        Case{"ParkingModeSelected", "ParkingMode_Selection", "parking", {2, 0, 0}}}) {
    SCOPED_TRACE(c.screen);
    rt_.FindByPath("ModeSelectionCanvas")->SetActive(true);
    ASSERT_TRUE(Press(std::string("ModeSelectionHandler.") + c.op));
    Frames(1);
    for (int level = 1; level <= 3; ++level) {
      const std::string card = std::string(c.screen) + "/Scroll/Content/Card_" + std::to_string(level);
      for (int star = 1; star <= 3; ++star) {
        engine::SceneObject* o = rt_.FindByPath(card + "/Stars/Star" + std::to_string(star));
        ASSERT_NE(o, nullptr);
        // Ride level 2 has one star, so Star1 is lit while Star2 and Star3 show the empty picture;
        // level 3 has no stored stars and shows three empty ones.
        EXPECT_EQ(o->GetComponent<engine::ui::Image>()->Sprite(),
                  star <= c.lit[level - 1] ? "ui/star" : "ui/star_empty")
            << "level " << level << " star " << star;
      }
      const std::string picture = rt_.FindByPath(card + "/Picture")->GetComponent<engine::ui::Image>()->Sprite();
      EXPECT_EQ(picture, std::string("ui/levels/") + c.pictures + "_" + std::to_string(level));
      // Sprite names carry no extension, so ui/levels/ride_1 is looked for as ui/levels/ride_1.png
      // under the content directory.
      EXPECT_TRUE(std::filesystem::is_regular_file(rt_.Content().Dir() / (picture + ".png"))) << picture;
    }
    ASSERT_TRUE(Press("LevelSelectionController.BackButtonClicked"));
  }
}

// Behind every menu the city lives: its cars drive on (paused time included) and come back round, and the drifting
// picture never shows an edge.
TEST_F(MenuScene, TheBackdropsCarsDriveOnRealTimeAndTheDriftingPictureAlwaysCoversTheScreen) {
  Open();
  // With game time stopped, any movement below has to come from real time.
  rt_.SetTimeScale(0);
  auto* motion = rt_.FindByPath("MainMenuCanvas")->GetComponent<taxi::BackdropMotion>();
  ASSERT_NE(motion, nullptr);
  ASSERT_EQ(motion->cars.size(), 6u);
  auto anchorX = [](const taxi::BackdropMotion::Car& car) {
    return car.object->GetComponent<engine::ui::UiRect>()->AnchorMin().x;
  };
  std::vector<float> before;
  for (const auto& car : motion->cars) before.push_back(anchorX(car));
  // A car that came back round during this second would show a jump of about 1.2 instead of its
  // speed, so the check relies on none doing so this soon after opening.
  Run(1);
  for (std::size_t i = 0; i < motion->cars.size(); ++i) {
    const float moved = anchorX(motion->cars[i]) - before[i];
    EXPECT_NEAR(moved, motion->cars[i].speed, 0.01f) << "car " << i << " drives a second's way in a second";
  }
  const engine::ui::Vec2 screen{1280, 720};
  bool drifted = false;
  const float startX = motion->picture->GetComponent<engine::ui::UiRect>()->ScreenRect(screen).x;
  // Place sets the positions for a given time without running frames, so 186 samples cover a
  // little over two minutes cheaply.
  for (double t = 0; t <= 130; t += 0.7) {
    motion->Place(t);
    const engine::ui::Rect r = motion->picture->GetComponent<engine::ui::UiRect>()->ScreenRect(screen);
    // Covering means no gap on any side: a picture starting at x = -40 must be at least 1320 wide
    // to reach the right edge at 1280.
    ASSERT_LE(r.x, 0) << t;
    ASSERT_LE(r.y, 0) << t;
    ASSERT_GE(r.x + r.width, screen.x) << t;
    ASSERT_GE(r.y + r.height, screen.y) << t;
    // The result is kept once true, since the picture may drift back to where it started before
    // the last sample.
    drifted = drifted || std::abs(r.x - startX) > 10;
    for (const auto& car : motion->cars) {
      // Cars may go a tenth of the width past either side before coming back round; the tiny extra
      // allows for float rounding.
      ASSERT_GE(anchorX(car), -0.1f - 1e-4f) << t;
      ASSERT_LE(anchorX(car), 1.1f + 1e-4f) << t;
    }
  }
  EXPECT_TRUE(drifted) << "the picture moves";
}

TEST_F(MenuScene, ACardLoadsGamePlayWithItsLevel) {
  Open();
  rt_.FindByPath("RideMode_Selection")->SetActive(true);
  EXPECT_FALSE(Press("LevelSelectionController.SelectButtonClicked", "2")) << "level 2 is locked on a fresh install";
  ASSERT_TRUE(Press("LevelSelectionController.SelectButtonClicked", "1"));
  // The load follows the press by some frames, so 18 of them run before the build is checked; the
  // size check also catches a second load.
  Run(0.3);
  ASSERT_EQ(builtLevel_.size(), 1u);
  EXPECT_EQ(builtLevel_[0], 1);
}

TEST_F(MenuScene, TheOffroadLockHoldsItsModeUntilUnlocked) {
  // With ads off the unlock is granted at once, without a video. The object holding the switch is
  // persistent, so it survives the scene load in Open.
  AdsOffWithoutController();
  Open();
  rt_.FindByPath("ModeSelectionCanvas")->SetActive(true);
  EXPECT_FALSE(Press("ModeSelectionHandler.OffroadModeSelected"));
  ASSERT_TRUE(Press("ModeSelectionHandler.Unlock_Mode_By_Watching_Ad", "3"));
  EXPECT_EQ(Pref("Unlock_Mode3"), 1);
  // The press works in the same visit, so the unlock must take the lock away without the screen
  // being shown again.
  EXPECT_TRUE(Press("ModeSelectionHandler.OffroadModeSelected"));
}

TEST_F(MenuScene, BuildingTheMenuAgainKeepsTheOneLoadingOverlay) {
  Open();
  taxi::Loading_Screen* first = taxi::Loading_Screen::Instance();
  ASSERT_NE(first, nullptr);
  rt_.Scenes().Load("MainMenu");
  Frames(2);
  EXPECT_EQ(taxi::Loading_Screen::Instance(), first);
  int overlays = 0;
  // Instance names one overlay only, so a duplicate left behind by the second build would be found
  // just by counting over the live objects.
  for (engine::SceneObject* o : rt_.LiveObjects())
    if (o->GetComponent<taxi::Loading_Screen>()) ++overlays;
  EXPECT_EQ(overlays, 1);
}

}  // namespace
}  // namespace taxitest
