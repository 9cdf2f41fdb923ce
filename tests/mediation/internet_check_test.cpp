// The internet check before ad requests, and the no-internet dialog's buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/telemetra_manager.h"
#include "mediation/no_internet_dialog.h"
#include "mediation/package_fixture.h"

namespace packagetest {
namespace {

using quantora::Quantora;

// The tests share one pattern: Offline brings the package up with a network, takes the network
// away, and the test then asks isInternetAvailable as an ad request would.
class InternetCheck : public PackageTest {
 protected:
  // Launched and past the fetch, so that the "NoInternetConnection" event can reach the primary service.
  Quantora& Offline(bool checkEnabled) {
    Launch();
    EXPECT_TRUE(RunUntil([] { return quantora::TelemetraManager::Instance().isTelemetraOkToUse(); }, 10));
    RunSeconds(1);
    Quantora& q = Controller();
    q.EnableNoInternetCheck = checkEnabled;
    // The network goes away only after analytics is ready. Doing it earlier could keep the fetch
    // from completing, and the events checked later would have no service to reach.
    RT().Device().networkReachable = false;
    // Removes the launch's own records, so the event and toast counts start from zero.
    ClearRecords();
    return q;
  }
  engine::SceneObject& Dialog() { return *Controller().NoInternetDialog.Get(); }
};

TEST_F(InternetCheck, OnlineTheRequestGoesOn) {
  Launch();
  EXPECT_TRUE(Controller().isInternetAvailable());
  // The answer true is also given offline when the check is off, so the log line is what proves
  // that the network was really seen.
  EXPECT_EQ(LogLinesContaining("Quantora: Network Aavailable."), 1);
}

TEST_F(InternetCheck, OfflineWithTheCheckOffTheRequestGoesOnAndTheEventIsSentOncePerRun) {
  Quantora& q = Offline(false);
  EXPECT_TRUE(q.isInternetAvailable());
  // The repeated request must be let through just like the first, but without a second event: two
  // calls, one "NoInternetConnection".
  EXPECT_TRUE(q.isInternetAvailable());
  EXPECT_EQ(Event("primary", "NoInternetConnection").size(), 1u);
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_EQ(RT().Time().timeScale, 1.0);
}

TEST_F(InternetCheck, OfflineWithTheCheckOnEveryRequestOpensTheDialogAgain) {
  Quantora& q = Offline(true);
  EXPECT_FALSE(q.isInternetAvailable());
  EXPECT_TRUE(Dialog().ActiveSelf());
  // Game time is slowed to a tenth while the dialog is up, so closing it has to restore 1.0 or the
  // game would stay slow.
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 0.1);
  q.disableNoInternetDialog();
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 1.0);
  // The dialog is not limited to once per run as the event is: the second request opens it again
  // while the event count below stays at 1.
  EXPECT_FALSE(q.isInternetAvailable());
  EXPECT_TRUE(Dialog().ActiveSelf());
  EXPECT_EQ(Event("primary", "NoInternetConnection").size(), 1u);
}

TEST_F(InternetCheck, RetryWhileOfflineKeepsTheDialogAndShowsTheToast) {
  Quantora& q = Offline(true);
  q.isInternetAvailable();
  auto* dialog = Dialog().GetComponent<quantora::NoInternetDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->retry();
  EXPECT_TRUE(Dialog().ActiveSelf());
  EXPECT_EQ(Event("primary", "RetryInternetCheck").size(), 1u);
  const auto toasts = Records("toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0]["text"], "Please Check Your Internet Connection Before Retrying.");
  // With the network back, the same button closes the dialog and restores game speed. No further
  // isInternetAvailable call is made by the test.
  RT().Device().networkReachable = true;
  dialog->retry();
  EXPECT_FALSE(Dialog().ActiveSelf());
  EXPECT_DOUBLE_EQ(RT().Time().timeScale, 1.0);
}

TEST_F(InternetCheck, QuitSendsItsEventAndQuits) {
  Quantora& q = Offline(true);
  q.isInternetAvailable();
  Dialog().GetComponent<quantora::NoInternetDialog>()->quite();
  // Both the event and the quit request are checked, since quitting alone would leave analytics
  // without the cause.
  EXPECT_EQ(Event("primary", "AppQuitNoInternet").size(), 1u);
  EXPECT_TRUE(RT().QuitRequested());
}

TEST_F(InternetCheck, TheStoredSwitchOfTheLastFetchDecidesAtInitialisation) {
  PackageOptions o;
  o.intPrefs = {{"EnableNoInternetCheck", 1}};
  // A dependency latency of 100 seconds holds analytics back, so the value 1 stored in the
  // preferences is the one that can turn the check on.
  o.services = {{"analytics", {{"latency", {{"dependencies", 100}}}}}};  // no fetch in this run
  Launch(o);
  Controller().initQuantora(engine::services::AdPositionA::Top, engine::services::BannerPositionB::TopCenter, false);
  EXPECT_TRUE(Controller().EnableNoInternetCheck);
  EXPECT_EQ(LogLinesContaining("Quantora: Internet Check Value is True"), 1);
}

}  // namespace
}  // namespace packagetest
