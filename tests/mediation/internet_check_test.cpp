// The internet check before ad requests, and the no-internet dialog's buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/telemetra_manager.h"
#include "mediation/no_internet_dialog.h"
#include "mediation/package_fixture.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"

namespace packagetest {
namespace {

using quantora::Quantora;

class InternetCheck : public PackageTest {
 protected:
  // Launched and past the fetch, so that the "NoInternetConnection" event can reach the primary service.
  Quantora& Offline(bool checkEnabled) {
    // The launch and the fetch happen online, and the network is cut afterwards. The check is set
    // last too, because initialisation takes it from the stored settings and could overwrite an
    // earlier value. Clearing the records leaves the tests with what happens offline.
    Launch();
    EXPECT_TRUE(RunUntil([] { return quantora::TelemetraManager::Instance().isTelemetraOkToUse(); }, 10));
    RunSeconds(1);
    Quantora& q = Controller();
    q.EnableNoInternetCheck = checkEnabled;
    RT().Device().networkReachable = false;
    ClearRecords();
    return q;
  }
  // Also returns the dialog while it is hidden, so tests can ask for its state before it opens and
  // after it closes.
  engine::SceneObject& Dialog() { return *Controller().NoInternetDialog.Get(); }
};

TEST_F(InternetCheck, OnlineTheRequestGoesOn) {
  Launch();
  EXPECT_TRUE(Controller().isInternetAvailable());
  // The search is for this exact text, so the spelling has to match the controller's log line.
  EXPECT_EQ(LogLinesContaining("Quantora: Network Aavailable."), 1);
}

TEST_F(InternetCheck, OfflineWithTheCheckOffTheRequestGoesOnAndTheEventIsSentOncePerRun) {
  // With the check off, being offline is reported to analytics but neither stops the request nor
  // slows the game.
  Quantora& q = Offline(false);
  EXPECT_TRUE(q.isInternetAvailable());
  EXPECT_TRUE(q.isInternetAvailable());
  EXPECT_EQ(Event("primary", "NoInternetConnection").size(), 1u);
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_EQ(RT().Time().timeScale, 1.0);
}

TEST_F(InternetCheck, OfflineWithTheCheckOnEveryRequestOpensTheDialogAgain) {
  Quantora& q = Offline(true);
  EXPECT_FALSE(q.isInternetAvailable());
  EXPECT_TRUE(Dialog().ActiveSelf());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 0.1);
  // Closing must restore the speed from 0.1 to 1.0 and must not use the check up: the next request
  // opens the dialog a second time. The event is still counted once after both.
  q.disableNoInternetDialog();
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 1.0);
  EXPECT_FALSE(q.isInternetAvailable());
  EXPECT_TRUE(Dialog().ActiveSelf());
  EXPECT_EQ(Event("primary", "NoInternetConnection").size(), 1u);
}

TEST_F(InternetCheck, RetryWhileOfflineKeepsTheDialogAndShowsTheToast) {
  Quantora& q = Offline(true);
  q.isInternetAvailable();
  auto* dialog = Dialog().GetComponent<quantora::NoInternetDialog>();
  ASSERT_NE(dialog, nullptr);
  // The first retry is made offline and must leave the dialog up; the second, after the network is
  // back, closes it and restores the time scale.
  dialog->retry();
  EXPECT_TRUE(Dialog().ActiveSelf());
  EXPECT_EQ(Event("primary", "RetryInternetCheck").size(), 1u);
  const auto toasts = Records("toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]["text"], "Please Check Your Internet Connection Before Retrying.");
  RT().Device().networkReachable = true;
  dialog->retry();
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 1.0);
}

TEST_F(InternetCheck, QuitSendsItsEventAndQuits) {
  Quantora& q = Offline(true);
  q.isInternetAvailable();
  Dialog().GetComponent<quantora::NoInternetDialog>()->quite();
  EXPECT_EQ(Event("primary", "AppQuitNoInternet").size(), 1u);
  EXPECT_TRUE(RT().QuitRequested());
}

TEST_F(InternetCheck, TheStoredSwitchOfTheLastFetchDecidesAtInitialisation) {
  PackageOptions o;
  // The stored 1 must become true on the controller. As this run has no fetch, the value cannot
  // have come from a new document.
  o.intPrefs = {{"EnableNoInternetCheck", 1}};
  o.services = {{"analytics", {{"latency", {{"dependencies", 100}}}}}};  // no fetch in this run
  Launch(o);
  // Called directly, since without a fetch the test cannot wait for the usual start of the
  // controller.
  Controller().initQuantora(engine::services::AdPositionA::Top, engine::services::BannerPositionB::TopCenter, false);
  EXPECT_TRUE(Controller().EnableNoInternetCheck);
  EXPECT_EQ(LogLinesContaining("Quantora: Internet Check Value is True"), 1);
}

// The dialog as a person meets it: a message and two buttons on a screen layer, in the layout of the orientation,
// pressed as a script presses them.
class NoInternetButtons : public InternetCheck, public ::testing::WithParamInterface<const char*> {
 protected:
  // Looks a button up by its operation name, such as "NoInternetDialog.retry". The result is null
  // while the button cannot be pressed, which the test uses to tell that the dialog is away.
  engine::ui::Button* Pressable(const std::string& operation) {
    return engine::ui::FindPressable(RT(), "NoInternetDialog." + operation, std::nullopt);
  }
};

TEST_P(NoInternetButtons, RetryAndQuitArePressableAndTheGameRunsAgainOnceTheDialogGoes) {
  const std::string orientation = GetParam();
  PackageOptions o;
  o.services = {{"device", {{"orientation", orientation}}}};
  Launch(o);
  ASSERT_TRUE(RunUntil([] { return quantora::TelemetraManager::Instance().isTelemetraOkToUse(); }, 10));
  Quantora& q = Controller();
  q.EnableNoInternetCheck = true;
  EXPECT_EQ(Pressable("retry"), nullptr) << "nothing to press before the dialog is up";
  RT().Device().networkReachable = false;
  // The dialog is opened by a real ad request here: the interstitial is refused because the
  // internet check failed first.
  EXPECT_FALSE(q.ShowInterestitial(quantora::Placeholders::Menu));
  ASSERT_TRUE(Dialog().ActiveInHierarchy());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 0.1);
  const auto* layer = Dialog().GetComponent<engine::ui::ScreenLayer>();
  ASSERT_NE(layer, nullptr) << "the dialog is drawn on its own layer";

  // The shown layout holds the message and both buttons; the other layout stays hidden.
  engine::ui::Button* retry = Pressable("retry");
  ASSERT_NE(retry, nullptr);
  ASSERT_NE(Pressable("quite"), nullptr);
  // "landscapeLeft" expects the child "landscape" shown and "portrait" hidden; the parameter
  // "portrait" expects the reverse.
  const std::string shown = orientation == "landscapeLeft" ? "landscape" : "portrait";
  const std::string hidden = orientation == "landscapeLeft" ? "portrait" : "landscape";
  EXPECT_TRUE(Dialog().FindChild(shown)->ActiveSelf());
  EXPECT_FALSE(Dialog().FindChild(hidden)->ActiveSelf());
  // Two steps up, because the button sits in a "Panel" and the panel in the layout.
  EXPECT_EQ(retry->Object().Parent()->Parent(), Dialog().FindChild(shown)) << "the button of the shown layout";
  const engine::SceneObject* message = Dialog().FindChild(shown)->FindChild("Panel")->FindChild("Message");
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->GetComponent<engine::ui::Label>()->Text().empty());
  EXPECT_EQ(retry->Object().FindChild("Label")->GetComponent<engine::ui::Label>()->Text(), "Retry");

  // Still offline: the dialog stays and says so.
  ASSERT_TRUE(retry->Click());
  EXPECT_TRUE(Dialog().ActiveSelf());
  EXPECT_EQ(Records("toast").size(), 1u);
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 0.1);

  // Back online: Retry takes the dialog away and the game runs at full speed.
  RT().Device().networkReachable = true;
  // Looked up again instead of using the earlier pointer, which also proves that the button can
  // still be pressed after the failed retry.
  ASSERT_TRUE(Pressable("retry")->Click());
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 1.0);
  EXPECT_EQ(Pressable("retry"), nullptr);

  // Quit, from a dialog opened again.
  RT().Device().networkReachable = false;
  // The result does not matter; the call is made to bring the dialog back. Quitting is tested last
  // because it asks the run to end.
  q.isInternetAvailable();
  ASSERT_NE(Pressable("quite"), nullptr);
  ASSERT_TRUE(Pressable("quite")->Click());
  EXPECT_TRUE(RT().QuitRequested());
  EXPECT_EQ(Event("primary", "AppQuitNoInternet").size(), 1u);
}

// The parameter becomes the end of the test's name, so a new orientation must consist of
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(BothLayouts, NoInternetButtons, ::testing::Values("landscapeLeft", "portrait"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(InternetCheck, HidingTheDialogAnyWayBringsTheTimeScaleBack) {
  Quantora& q = Offline(true);
  q.isInternetAvailable();
  ASSERT_DOUBLE_EQ(RT().Time().timeScale, 0.1);
  // Goes past both retry and disableNoInternetDialog, so restoring the speed must depend on the
  // dialog being deactivated and not on the method that closed it.
  Dialog().SetActive(false);
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 1.0);
}

}  // namespace
}  // namespace packagetest
