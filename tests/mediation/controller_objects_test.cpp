// The controller's object: how it is found, what survives scene loads, the scene it tracks, the dialogs' layouts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/orbisk_helper.h"
#include "analytics/orbisk_remote_config.h"
#include "analytics/quantora_trailmark.h"
#include "mediation/att_dialog.h"
#include "mediation/no_internet_dialog.h"
#include "mediation/package_fixture.h"
#include "mediation/quantora_gate.h"

namespace packagetest {
namespace {

using quantora::Quantora;

class ControllerObjects : public PackageTest {};

// The objects are looked up after the splash scene has given way to the main menu, so finding them
// shows that they outlived the load.
TEST_F(ControllerObjects, ThePackagesObjectsSurviveTheMainMenuAndTrackTheActiveScene) {
  Launch();
  ASSERT_TRUE(RunUntil([&] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, 10));
  Frames(1);
  ASSERT_NE(Quantora::Instance(), nullptr);
  EXPECT_EQ(Controller().currentActiveSceneName, "MainMenu");
  EXPECT_NE(quantora::OrbiskHelper::Instance(), nullptr);
  EXPECT_NE(quantora::OrbiskRemoteConfig::instance(), nullptr);
  EXPECT_NE(quantora::Quantora_Trailmark::Instance(), nullptr);
  // The cast gives the controller's address as a Gate, so the lookup must return this very
  // controller and not some other gate.
  EXPECT_EQ(quantora::Gate::Find(), static_cast<quantora::Gate*>(&Controller()));
  // The dialogs and managers sit below the Quantora object, while the last two are roots of their
  // own and have to persist by themselves.
  for (const char* path : {"Quantora/NoInternetDialog", "Quantora/RateUsDialog", "Quantora/RVInterPanel",
                           "Quantora/InterestitialsManager", "OrbiskRemoteConfig", "Quantora_Trailmark"})
    EXPECT_NE(RT().FindByPath(path), nullptr) << path;
}

// Builds its own small runtime, so the scenes hold nothing but what is registered here.
TEST_F(ControllerObjects, InstanceFindsAControllerNobodyRegisteredAndKeepsItsObject) {
  engine::Runtime rt;
  rt.Scenes().Register("Plain", [](engine::Runtime& r) {
    engine::SceneObject& root = r.CreateObject("Root");
    // The controller sits on a child, not on the root. Keeping only the child would not do, so the
    // test expects the whole tree under Root to persist.
    r.CreateObject("Holder", &root).AddComponent<Quantora>().MainMenuSceneName = "Next";
  });
  rt.Scenes().Register("Next", [](engine::Runtime& r) { r.CreateObject("Other"); });
  rt.Scenes().Load("Plain");
  rt.Frame(0.1);
  Quantora* q = Quantora::Instance();
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(rt.FindByName("Root")->IsPersistent()) << "its root is kept across loads";
  // The next scene has no controller, so getting the same pointer afterwards is only possible if
  // the first one was kept.
  rt.Scenes().Load("Next");
  rt.Frame(0.1);
  EXPECT_EQ(Quantora::Instance(), q);
}

// Both lookups must report absence with null; they may not create a controller on demand.
TEST_F(ControllerObjects, NoControllerMeansNoInstanceAndNoGate) {
  engine::Runtime rt;
  EXPECT_EQ(Quantora::Instance(), nullptr);
  EXPECT_EQ(quantora::Gate::Find(), nullptr);
}

// `landscapeShown` is the expectation for the no-internet dialog only; the ATT dialog's is worked
// out from the orientation's name.
struct LayoutCase {
  const char* orientation;
  bool landscapeShown;
};

class DialogLayouts : public PackageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DialogLayouts, FollowTheScreensOrientation) {
  PackageOptions o;
  o.services = {{"device", {{"orientation", GetParam().orientation}}}};
  // Both ATT layouts start inactive, so whichever is active later was switched on by the dialog.
  o.buildSplash = [](engine::Runtime& rt) {
    engine::SceneObject& att = rt.CreateObject("ATT");
    auto& dialog = att.AddComponent<quantora::ATTDialog>();
    dialog.portrait = &rt.CreateObject("attPortrait", &att, false);
    dialog.landscape = &rt.CreateObject("attLandscape", &att, false);
  };
  Launch(o);
  Frames(1);
  // The dialog needs both the check enabled and an unreachable network. The call below is made for
  // its effect of showing the dialog, so its result is ignored.
  Controller().EnableNoInternetCheck = true;
  RT().Device().networkReachable = false;
  Controller().isInternetAvailable();
  const bool landscape = GetParam().landscapeShown;
  EXPECT_EQ(RT().FindByPath("Quantora/NoInternetDialog/landscape")->ActiveSelf(), landscape);
  EXPECT_EQ(RT().FindByPath("Quantora/NoInternetDialog/portrait")->ActiveSelf(), !landscape);
  // The two dialogs follow different rules. For landscapeRight the no-internet dialog shows its
  // portrait layout, while the ATT dialog shows landscape for everything but portrait.
  const bool portrait = std::string(GetParam().orientation) == "portrait";
  EXPECT_EQ(RT().FindByPath("ATT/attPortrait")->ActiveSelf(), portrait);
  EXPECT_EQ(RT().FindByPath("ATT/attLandscape")->ActiveSelf(), !portrait);
}

// The middle row is the one that tells the two rules apart; on the other two the dialogs agree.
INSTANTIATE_TEST_SUITE_P(Orientations, DialogLayouts,
                         ::testing::Values(LayoutCase{"landscapeLeft", true}, LayoutCase{"landscapeRight", false},
                                           LayoutCase{"portrait", false}),
                         [](const auto& info) { return std::string(info.param.orientation); });

}  // namespace
}  // namespace packagetest
