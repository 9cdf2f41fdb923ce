/*
 * Runs the main menu in a scene built anew at each load and judges it by the settings store, the
 * balance label, the recorded gate calls and the trace. A launch steps two frames, because seeding
 * the first-time values comes after activation. With ads on, coins are paid only when a test runs
 * the stored reward callback. The link tests call the menu's operations by name, and the variables
 * they set belong to the whole process, so they are removed after each test.
 */
#include "frontend/menu/main_menu_controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mediation/deployment_settings.h"
#include "menu_fixture.h"

namespace taxitest {
namespace {

using taxi::MainMenuController;

// The main menu as the scene wires it: its screen with the balance label, the garage and the about-us panel.
class MainMenu : public MenuTest {
 protected:
  MainMenu() {
    rt_.Scenes().Register("MainMenu", [this](engine::Runtime& rt) {
      engine::SceneObject& screen = Screen("MainMenuCanvas");
      auto& menu = screen.AddComponent<MainMenuController>();
      menu.myCoinsTxt = &LabelOn(screen);
      // Created active, unlike the about-us panel, so finding it hidden after a launch shows that
      // the menu hides it.
      menu.vehicleSelectionCanvas = &rt.CreateObject("Garage");
      menu.aboutUsScreen = &rt.CreateObject("AboutUs", nullptr, false);
      ButtonFor(screen, "Coins", menu, "GetThousandCoinsButton");
    });
  }
  void Launch() {
    rt_.Scenes().Load("MainMenu");
    Frames(2);  // built and activated, then the first-frame step
  }
  // Looked up by path at each call, because another Launch builds new objects and a reference kept
  // from before would point at the old menu.
  MainMenuController& Menu() { return *rt_.FindByPath("MainMenuCanvas")->GetComponent<MainMenuController>(); }
  std::string Balance() { return Menu().myCoinsTxt->Text(); }
  void PressCoins() {
    ASSERT_TRUE(engine::ui::FindPressable(rt_, "MainMenuController.GetThousandCoinsButton", {})->Click());
  }
};

TEST_F(MainMenu, TheFirstLaunchSeedsTheProgressAndShowsTheSeededBalance) {
  Launch();
  EXPECT_EQ(Pref("IsFirstTimeUser"), 1);
  EXPECT_EQ(Pref("CurrentTaxi"), 1);
  EXPECT_EQ(Pref("MyCoins"), 100);
  EXPECT_EQ(Pref("CurrentLevel"), 1);
  // No mode has been stored, so the counter opened is that of mode 0.
  EXPECT_EQ(Pref("LevelUnlocked0"), 1);
  EXPECT_EQ(Balance(), "100") << "activation ran before the seeding; the label follows the store";
  EXPECT_FALSE(rt_.FindByPath("Garage")->ActiveSelf());
}

TEST_F(MainMenu, TheSeedingOpensTheLevelCounterOfTheModeStoredAtThatTime) {
  rt_.Settings().SetInt("CurrentMode", 3);
  Launch();
  EXPECT_EQ(Pref("LevelUnlocked3"), 1);
  EXPECT_FALSE(rt_.Settings().HasKey("LevelUnlocked0"));
}

TEST_F(MainMenu, ALaterLaunchChangesNoneOfTheSeededValues) {
  Launch();
  // Progress made since the first launch.
  rt_.Settings().SetInt("CurrentTaxi", 4);
  rt_.Settings().SetInt("MyCoins", 2350);
  rt_.Settings().SetInt("CurrentLevel", 6);
  // Differs from the seeded 1, as the values above differ from theirs, so a second seeding would
  // show.
  rt_.Settings().SetInt("LevelUnlocked0", 0);
  // Marks where the second launch begins in the trace. Beyond it no pref record may appear, which
  // also catches a value overwritten and put back.
  const std::size_t writesBefore = trace_.records.size();
  Launch();
  EXPECT_EQ(Pref("CurrentTaxi"), 4);
  EXPECT_EQ(Pref("MyCoins"), 2350);
  EXPECT_EQ(Pref("CurrentLevel"), 6);
  EXPECT_EQ(Pref("LevelUnlocked0"), 0);
  for (std::size_t i = writesBefore; i < trace_.records.size(); ++i)
    EXPECT_NE(trace_.records[i]["kind"], "pref") << trace_.records[i].dump();
  EXPECT_EQ(Balance(), "2,350");
}

TEST_F(MainMenu, CreationSetsTheTimeScaleBackToOne) {
  rt_.SetTimeScale(0);  // as a paused game leaves it
  Launch();
  EXPECT_EQ(rt_.Time().timeScale, 1);
}

TEST_F(MainMenu, WithAdsOffEveryPressOfTheCoinsButtonPaysAThousandAtOnce) {
  AdsOffWithoutController();
  Launch();
  PressCoins();
  // 100 from the seeding plus 1,000; the second press brings it to 2,100.
  EXPECT_EQ(Pref("MyCoins"), 1100);
  PressCoins();
  EXPECT_EQ(Pref("MyCoins"), 2100);
  EXPECT_EQ(Balance(), "2,100");
}

TEST_F(MainMenu, ACompletedVideoPaysExactlyAThousandOnceAndAFailedOneNothing) {
  RecordingGate& gate = Controller();
  Launch();
  PressCoins();
  EXPECT_EQ(Pref("MyCoins"), 100) << "nothing before the video ends";
  ASSERT_EQ(gate.Count("rewarded Reward"), 1);
  EXPECT_EQ(gate.Count("rewarded Reward +failed"), 0) << "no failure callback";
  // The balance changed meanwhile (a coin elsewhere): the label shows the stored total, not a local count.
  rt_.Settings().SetInt("MyCoins", 105);
  // 105 + 1,000 = 1,105, while a balance remembered from the press would give 1,100.
  gate.rewards.back()();
  EXPECT_EQ(Pref("MyCoins"), 1105);
  EXPECT_EQ(Balance(), "1,105");

  // A video that fails or is closed early never calls back: nothing is paid.
  PressCoins();
  ASSERT_EQ(gate.Count("rewarded Reward"), 2);
  Run(1);
  EXPECT_EQ(Pref("MyCoins"), 1105);
}

TEST_F(MainMenu, AVideoThatEndsAfterTheMenuIsGonePaysNothingAndDoesNotCrash) {
  RecordingGate& gate = Controller();
  Launch();
  PressCoins();
  rt_.Scenes().Load("GamePlay");
  Frames(2);
  // The gate still holds the callback after its menu has gone with the scene, so running it must
  // neither reach for the old menu nor change the seeded 100.
  gate.rewards.back()();
  EXPECT_EQ(Pref("MyCoins"), 100);
}

TEST_F(MainMenu, ActivationHidesTheMediumRectangleAndShowsTheShopBanner) {
  RecordingGate& gate = Controller();
  Launch();
  // The full list is compared, so the order counts and any further call to the gate fails the
  // test.
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"hide big banner", "banner Shop top topCenter"}));
}

TEST_F(MainMenu, PlayHidesTheMenuAndShowsTheGarage) {
  Launch();
  Menu().PlayButtonClicked();
  EXPECT_FALSE(rt_.FindByPath("MainMenuCanvas")->ActiveSelf());
  EXPECT_TRUE(rt_.FindByPath("Garage")->ActiveSelf());
}

TEST_F(MainMenu, TheAboutUsPanelOpensAndCloses) {
  Launch();
  Menu().AboutUsButtonClicked();
  EXPECT_TRUE(rt_.FindByPath("AboutUs")->ActiveSelf());
  Menu().CloseAboutUs();
  EXPECT_FALSE(rt_.FindByPath("AboutUs")->ActiveSelf());
}

struct LinkCase {
  const char* operation;
  const char* key;
  const char* environment;  // the variable that overrides the key
  const char* scheme;       // how the opened address begins
};

class OutsideLinks : public MainMenu, public ::testing::WithParamInterface<LinkCase> {
 protected:
  // The environment outlives a test, so a value left here would reach the runtimes of later ones.
  // This also runs after a failed assertion.
  void TearDown() override { unsetenv(GetParam().environment); }
  int Urls() const { return trace_.Count("url"); }
};

TEST_P(OutsideLinks, OpenTheDeploymentsAddressAndNothingWhenItGivesNone) {
  const LinkCase& c = GetParam();
  Launch();
  ASSERT_TRUE(Menu().CallOperation(c.operation));
  ASSERT_EQ(Urls(), 1);
  std::string opened;
  for (const auto& r : trace_.records)
    if (r["kind"] == "url") opened = r["address"];
  EXPECT_EQ(opened, taxi::menu_pages::Address(rt_, c.key));
  EXPECT_EQ(opened.rfind(c.scheme, 0), 0u) << opened;
  EXPECT_NE(opened.find(quantora::DeploymentSettings::Of(rt_).Get(c.key)), std::string::npos) << opened;
}

TEST_P(OutsideLinks, AnEmptyOrUnopenableAddressIsLoggedByKeyAndOpensNothing) {
  const LinkCase& c = GetParam();
  struct Value {
    const char* value;
    const char* logged;
  };
  for (const Value v : {Value{"", "no address is configured for "}, Value{"javascript:alert(1)", "was refused"}}) {
    SCOPED_TRACE(v.value);
    // Set before the runtime is made, and the 1 lets the second value replace the first.
    setenv(c.environment, v.value, 1);
    engine::Runtime fresh(Options(trace_));  // deployment settings are read once per runtime
    taxi::ComposeDeploymentValues(fresh);
    fresh.Scenes().Register("Menu",
                            [](engine::Runtime& rt) { rt.CreateObject("M").AddComponent<MainMenuController>(); });
    fresh.Scenes().Load("Menu");
    fresh.Frame(kFrame);
    // Both runtimes write to the same trace; clearing it here leaves only what the operation
    // itself records.
    trace_.records.clear();
    // The operation still counts as called when it opens nothing, so true here says nothing about
    // the address.
    ASSERT_TRUE(fresh.FindByName("M")->GetComponent<MainMenuController>()->CallOperation(c.operation));
    EXPECT_EQ(Urls(), 0);
    EXPECT_TRUE(trace_.Logged(std::string("MainMenuController: ")));
    EXPECT_TRUE(trace_.Logged(c.key));
    EXPECT_TRUE(trace_.Logged(v.logged));
  }
}

// Each variable is TAXI_DEPLOY_ followed by the key in capitals with its dots as underscores:
// crossPromo.1.page gives TAXI_DEPLOY_CROSSPROMO_1_PAGE.
INSTANTIATE_TEST_SUITE_P(
    Pages, OutsideLinks,
    ::testing::Values(LinkCase{"RateUsButtonClicked", "store.appId", "TAXI_DEPLOY_STORE_APPID", "market://details?id="},
                      LinkCase{"CPButton", "crossPromo.1.page", "TAXI_DEPLOY_CROSSPROMO_1_PAGE", "https://"},
                      LinkCase{"MoreApps", "store.developerPage", "TAXI_DEPLOY_STORE_DEVELOPERPAGE", "https://"},
                      LinkCase{"Privacy", "privacy.page", "TAXI_DEPLOY_PRIVACY_PAGE", "https://"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.operation); });

}  // namespace
}  // namespace taxitest
