// The controller's start: session count, consent, analytics start-up, fetch and the launch decision, the main menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/orbisk_helper.h"
#include "analytics/telemetra_manager.h"
#include "mediation/deployment_settings.h"
#include "mediation/package_fixture.h"

namespace packagetest {
namespace {

using quantora::Quantora;
using quantora::TelemetraManager;

// The tests launch the package with simulated outside services, run frames until a condition holds
// or the time is up, and then judge the start by the controller's state, the log lines and the
// recorded events.
class ControllerStart : public PackageTest {
 protected:
  bool MainMenuActive() { return RT().Scenes().ActiveSceneName() == "MainMenu"; }
  // Counts the recorded ad events with one action, such as "init" or "loaded", over all networks
  // and formats together.
  int AdRecords(const std::string& action) {
    int n = 0;
    for (const auto& r : Records("ad")) n += r["action"] == action ? 1 : 0;
    return n;
  }
};

TEST_F(ControllerStart, AFreshInstallIsSessionOneAndItsNextLaunchSessionTwo) {
  Launch();
  EXPECT_EQ(Controller().getSessionNumber(), 1);
  EXPECT_EQ(LogLinesContaining("Quantora: User Session No is 1"), 1);
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10));
  // The count is kept in the runtime's settings under SDKsessionNumber, and a relaunch keeps those
  // settings. That is why the controller and the stored value must both say 2 here.
  Relaunch();
  EXPECT_EQ(Controller().getSessionNumber(), 2);
  EXPECT_EQ(RT().Settings().GetInt("SDKsessionNumber"), 2);
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10)) << "the second launch reaches the main menu too";
}

TEST_F(ControllerStart, RunsItsStepsInOrderUpToTheFetchAppliedAndTheLaunchDecision) {
  Launch();
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10));
  const long start = FirstLogIndex("Quantora: Start Method Called.");
  const long session = FirstLogIndex("Quantora: User Session No is 1");
  const long preload = FirstLogIndex("Quantora: Call sent to load MainMenu");
  const long ready = FirstLogIndex("Quantora: Telemetra is ready");
  const long applied = FirstLogIndex("Quantora: Remote Values Applied:");
  const long last = FirstLogIndex("Quantora: Setting LAST at Fetch Complete.");
  const long show = FirstLogIndex("Quantora: Call sent to Show MainMenu ");
  // Checked before the comparisons because an index below 0, for a line that was not logged, would
  // pass as "earlier": a missing start line at -1 would still be less than the session line.
  for (long index : {start, session, preload, ready, applied, last, show}) EXPECT_GE(index, 0);
  EXPECT_LT(start, session);
  EXPECT_LT(session, preload);
  // The main menu starts loading before analytics is ready, and is only shown once the fetch has
  // been applied and the launch decision asked for. Moving the preload later would lengthen the
  // splash.
  EXPECT_LT(preload, ready);
  EXPECT_LT(ready, applied);
  EXPECT_LT(applied, last);
  EXPECT_LT(last, show);
  // This flag reads the other way round from what one may expect: true means that the launch
  // decision is still open, and it drops to false once the decision has been requested.
  EXPECT_FALSE(TelemetraManager::Instance().canCallStartUpScene) << "the launch decision was requested";
  EXPECT_TRUE(TelemetraManager::Instance().isTelemetraOkToUse());
  EXPECT_TRUE(Controller().hasUserConsent);
  EXPECT_FALSE(Controller().consentDeclined);
}

TEST_F(ControllerStart, ADeclinedConsentReachesTheMainMenuWithoutAnalyticsOrAdNetworks) {
  PackageOptions o;
  // The form is required and afterwards ads may not be requested; together these make a refusal.
  // An error in the consent flow is a different case and does not count as one.
  o.services = {{"consent", {{"formRequired", true}, {"canRequestAds", false}}}};
  Launch(o);
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10)) << "the splash must end";
  RunSeconds(6);  // past the open-ad fall-back, had analytics started
  EXPECT_TRUE(Controller().consentDeclined);
  EXPECT_FALSE(Controller().hasUserConsent);
  EXPECT_FALSE(Controller().CanRequestAds());
  EXPECT_FALSE(TelemetraManager::Instance().isTelemetraOkToUse());
  // The menu is reached here by another way than in a normal start: the flag is still true, so the
  // splash ended without the launch decision that analytics would have asked for.
  EXPECT_TRUE(TelemetraManager::Instance().canCallStartUpScene) << "no launch decision without consent";
  EXPECT_EQ(AdRecords("init"), 0) << "no ad network is initialised";
  EXPECT_TRUE(Events("primary").empty());
  EXPECT_EQ(LogLinesContaining("Quantora: Consent was not given: ads will not be requested."), 1);
}

TEST_F(ControllerStart, AConsentErrorDoesNotStopTheStart) {
  struct Case {
    const char* name;
    nlohmann::json consent;
  };
  // One error comes while the consent state is updated, the other when the form is shown. In both
  // cases analytics must still start and consentDeclined must stay false, or a lost connection
  // would be treated like a refusal.
  const Case cases[] = {{"update", {{"updateError", "no network"}}},
                        {"form", {{"formRequired", true}, {"formError", "form broke"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageOptions o;
    o.services = {{"consent", c.consent}};
    Launch(o);
    ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10));
    EXPECT_TRUE(TelemetraManager::Instance().isTelemetraOkToUse());
    EXPECT_FALSE(Controller().consentDeclined);
  }
}

TEST_F(ControllerStart, TheConsentFlowAnsweredFromAnotherThreadIsHandedOver) {
  PackageOptions o;
  o.services = {{"consent", {{"thread", "other"}}}, {"analytics", {{"thread", "other"}}}};
  Launch(o);
  // Callbacks arriving on another thread have to be handed to the main thread before they can move
  // the start on, so this run gets 20 seconds where the others get 10.
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 20, /*otherThreads=*/true));
  EXPECT_TRUE(TelemetraManager::Instance().isTelemetraOkToUse());
  EXPECT_FALSE(TelemetraManager::Instance().canCallStartUpScene);
}

// Every outside party with its callbacks on `thread`, and a fetched document that changes two settings.
nlohmann::json EveryPartyOn(const std::string& thread, const std::string& adsConfig) {
  const nlohmann::json on = {{"thread", thread}};
  // The two networks have separate format lists because rewardedInterstitial exists only for the
  // first one.
  nlohmann::json networkA = {{"init", on}};
  for (const char* f : {"interstitial", "rewarded", "rewardedInterstitial", "appOpen", "banner", "mediumRectangle"})
    networkA[f] = on;
  nlohmann::json networkB = {{"init", on}};
  for (const char* f : {"interstitial", "rewarded", "appOpen", "banner", "mediumRectangle"}) networkB[f] = on;
  // The fetched document travels as text inside the remote values, just as setRemoteJson takes it.
  // Analytics therefore needs its own entry and cannot share the plain thread setting.
  return {{"adNetworkA", networkA},
          {"adNetworkB", networkB},
          {"consent", on},
          {"analytics", {{"thread", thread}, {"remote", {{"AdsConfig", adsConfig}}}}},
          {"secondAnalytics", on},
          {"attribution", on},
          {"store", {{"review", on}, {"update", on}}}};
}

TEST_F(ControllerStart, EveryPartyAnsweringOnAnotherThreadReachesTheMenuWithAnalyticsReadyAndTheFetchApplied) {
  // This first launch only provides a runtime from which the shipped document can be read; the
  // launches under test are in the loop.
  Launch();
  nlohmann::json doc = nlohmann::json::parse(RT().Content().LoadText("AdsConfig").value_or("{}"));
  // 45 and 5 differ from the built-in 30 and 3, so finding them in the controller later proves
  // that the fetched document was applied and the built-in one replaced.
  doc["Configs"]["Config"]["SDK_adTimerInter"] = 45;
  doc["Configs"]["Config"]["UserReviewLevelNo"] = 5;
  std::optional<std::int64_t> mainThreadMenuFrame;
  // "main" has to come first: its frame count becomes the baseline against which the run on other
  // threads is measured.
  for (const char* thread : {"main", "other"}) {
    SCOPED_TRACE(thread);
    PackageOptions o;
    o.services = EveryPartyOn(thread, doc.dump());
    Launch(o);
    // No pause for the other threads: the frames run as fast as they can, as the headless runner's do.
    ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10)) << "the start-up must not wait for the fall-back";
    const std::int64_t frame = RT().Time().frame;
    // At 64 frames a second, 5 seconds are 320 frames. A menu that comes earlier was brought by
    // the callbacks themselves and not by the timer that steps in when they stay away.
    EXPECT_LT(frame, 5 * 64) << "the menu came only after the 5 s fall-back";
    EXPECT_TRUE(TelemetraManager::Instance().isTelemetraOkToUse());
    // Still exactly one although the package has been launched before in this test, so the log
    // lines counted are those of the latest launch.
    EXPECT_EQ(LogLinesContaining("Quantora: Telemetra is ready"), 1);
    EXPECT_EQ(Controller().adTimerInter, 45) << "the fetched document was applied";
    EXPECT_EQ(Controller().UserReviewLevelNo, 5);
    EXPECT_EQ(LogLinesContaining("Telemetra is not Ready to use for Analytics."), 0) << "no event was dropped";
    RunSeconds(2);
    EXPECT_GE(AdRecords("loaded"), 4) << "both networks were initialised and loaded their first ads";
    EXPECT_FALSE(Event("primary", "AdRequest").empty());
    EXPECT_EQ(LogLinesContaining("services: a callback on another thread is still running"), 0);
    if (!mainThreadMenuFrame) {
      mainThreadMenuFrame = frame;
    } else {
      // Each hand-over costs at most a frame; the start-up is a chain of a few of them.
      EXPECT_LE(frame, *mainThreadMenuFrame + 16) << "the start-up on other threads lagged far behind";
    }
  }
}

TEST_F(ControllerStart, TheBuiltInSettingsHoldUntilAFetchReplacesThem) {
  PackageOptions o;
  o.services = {{"analytics", {{"activate", "failure"}}}};  // no fetch is ever applied
  Launch(o);
  // Seven seconds go past the 5 s fall-back, so the values checked next are those in force after
  // the package has stopped waiting for a fetch.
  RunSeconds(7);
  const Quantora& q = Controller();
  EXPECT_EQ(q.adTimerInter, 30) << "the built-in document's interval, not 0";
  EXPECT_EQ(q.UserReviewLevelNo, 3);
  EXPECT_FLOAT_EQ(q.maxWaitToShowOpenAd, 7);
  EXPECT_TRUE(q.byPassCutomRateUsDialog);
  EXPECT_TRUE(TelemetraManager::Instance().logAdRequests);
  EXPECT_EQ(LogLinesContaining("Remote Values Applied"), 0);
  // The 5 s fall-back takes the decision; without a launch ad the menu comes 5 s after it.
  EXPECT_TRUE(RunUntil([&] { return MainMenuActive(); }, 5)) << "the fall-back still ends the splash";
}

TEST_F(ControllerStart, LogsDisabledGiveExactlyOneNotice) {
  PackageOptions o;
  // Switched off in the scene before the start as well as after the launch, so that lines from the
  // first steps cannot slip through.
  o.scene.configure = [](Quantora& q) { q.EnableLogs = false; };
  Launch(o);
  Controller().EnableLogs = false;
  // Five calls here and one more after the second switch-off must together give one notice: it is
  // written once per run, not once per dropped line or once per switch-off.
  for (int i = 0; i < 5; ++i) Controller().log("dropped");
  RunSeconds(2);
  Controller().EnableLogs = false;  // the fetch applies the document's switch; keep it off
  Controller().log("dropped");
  EXPECT_EQ(LogLinesContaining("Quantora: All Logs are Disabled"), 1);
  EXPECT_EQ(LogLinesContaining("dropped"), 0);
}

// The shipped set-up keeps the package's logs off (its document says so); a configured simulation (--config) or the
// deployment value "package.logs" "on" turns them on.
TEST_F(ControllerStart, LogsAreOffAsShippedAndOnUnderAConfigurationOrTheDeploymentValue) {
  struct Case {
    const char* name;
    bool configured;
    const char* deploymentLogs;
    bool on;
  };
  // The second row shows which setting wins: a configured simulation has its logs on even when the
  // deployment value says "off". Without a configuration the deployment value decides.
  const Case cases[] = {{"shipped", false, "off", false},
                        {"under --config", true, "off", true},
                        {"deployment value on", false, "on", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageOptions o;
    o.configured = c.configured;
    const std::string logs = c.deploymentLogs;
    // The value belongs to a runtime that does not exist before Launch, so it is set through this
    // hook, which receives the new one. The string is captured by value, so the hook does not
    // depend on the loop variable.
    o.buildSplash = [logs](engine::Runtime& rt) {
      const_cast<quantora::DeploymentSettings&>(quantora::DeploymentSettings::Of(rt)).Set("package.logs", logs);
    };
    Launch(o);
    ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10));
    EXPECT_EQ(Controller().EnableLogs, c.on);
    // The ready line and the notice exclude each other: with logs on the first appears once and
    // the second not at all, with logs off it is the reverse.
    EXPECT_EQ(LogLinesContaining("Quantora: Telemetra is ready"), c.on ? 1 : 0);
    EXPECT_EQ(LogLinesContaining("Quantora: All Logs are Disabled"), c.on ? 0 : 1);
  }
}

// The package's lines come a second time under its own kind, so that a tool lists them without reading their text;
// another's log line does not.
TEST_F(ControllerStart, EveryLineOfThePackagesLogComesAgainUnderItsOwnKind) {
  Launch();
  // A line without the package's prefix, to prove that lines logged by others are not copied to
  // the package kind.
  RT().Log("GPUIController: a line of the game's");
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10));
  std::vector<std::string> packageLines;
  for (const auto& r : Records("package")) packageLines.push_back(r.value("text", std::string()));
  std::vector<std::string> logged;
  for (const std::string& line : LogLines())
    if (line.rfind("Quantora: ", 0) == 0) logged.push_back(line);
  // Guards the comparison below, which two empty lists would pass. That comparison covers number,
  // order and full text, prefix included.
  EXPECT_GT(packageLines.size(), 3u);
  EXPECT_EQ(packageLines, logged);
}

TEST_F(ControllerStart, InitialisingTwiceDoesNothingTheSecondTime) {
  Launch();
  RunSeconds(1);
  Quantora& q = Controller();
  int called = 0;
  q.setSDKInitCallback([&called] { ++called; });
  q.initQuantora(engine::services::AdPositionA::Top, engine::services::BannerPositionB::TopCenter, false);
  // The second call asks for the bottom positions. Because Top is still found afterwards, a
  // repeated call is dropped as a whole and does not even update the banner position.
  q.initQuantora(engine::services::AdPositionA::Bottom, engine::services::BannerPositionB::BottomCenter, false);
  RunSeconds(1);
  EXPECT_TRUE(q.isSDKInitialized());
  EXPECT_TRUE(q.SDKInitCallSent);
  EXPECT_EQ(LogLinesContaining("SDK VERSION: Quantorix_4.3"), 1);
  EXPECT_EQ(q.NetworkABannerPosition, engine::services::AdPositionA::Top);
  EXPECT_EQ(called, 0) << "without a banner on init the callback is never called";
  // Stops the test when the event is missing, since the next statement reads its first element.
  // Parameters are compared as a list of pairs, so their order counts too.
  ASSERT_EQ(Event("primary", "SDKInfo").size(), 1u);
  EXPECT_EQ(Event("primary", "SDKInfo")[0]["params"],
            nlohmann::ordered_json::parse(R"([["Version","Quantorix_4.3"]])"));
}

TEST_F(ControllerStart, SetMainmenuSceneBeforeThePreloadDoesNothing) {
  PackageOptions o;
  o.services = {{"consent", {{"latency", {{"update", 5}}}}}};
  Launch(o);
  // Empties the handle of the preloaded scene, so the call below finds nothing to show. It must
  // log that and return without touching the scene.
  Controller().SceneSwitchasyncOperation.reset();
  Controller().setMainmenuScene();
  EXPECT_EQ(LogLinesContaining("Quantora: SceneSwitchasyncOperation is Null "), 1);
  RunSeconds(1);
  EXPECT_FALSE(MainMenuActive());
}

TEST_F(ControllerStart, TrackingAuthorizationStartsAnalyticsUnlessDenied) {
  PackageOptions o;
  o.services = {{"consent", {{"latency", {{"update", 100}}}}}};  // the consent flow never ends in this test
  Launch(o);
  Controller().ATTStatusRecieved(100);
  EXPECT_FALSE(Controller().StartTelemetraInitialization);
  // The status call only raises a flag, and the next frame starts analytics and lowers it again.
  // That is why the flag is checked both before and after Frames(1), and why 100 must leave it
  // down.
  Controller().ATTStatusRecieved(3);
  EXPECT_TRUE(Controller().StartTelemetraInitialization);
  Frames(1);
  EXPECT_FALSE(Controller().StartTelemetraInitialization) << "the frame step took it";
  EXPECT_EQ(LogLinesContaining("Quantora: Orbisk Initiated."), 2);
}

TEST_F(ControllerStart, TheSecondServiceIsStartedOnceOnlyAndNotAtAllWhenOff) {
  struct Case {
    bool enabled;
    bool helperActiveAlready;
    int starts;
  };
  // The rows cross the setting with a helper object that is already active. An active helper
  // neither prevents the one start when the service is enabled nor causes a start when it is off.
  for (const Case c : {Case{true, false, 1}, Case{true, true, 1}, Case{false, false, 0}, Case{false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", active " << c.helperActiveAlready);
    PackageOptions o;
    o.scene.EnableOrbisk = c.enabled;
    o.scene.configure = [c](Quantora& q) {
      if (c.helperActiveAlready) q.OrbiskHelperObj->SetActive(true);
    };
    Launch(o);
    RunSeconds(5);
    // Despite its wording, this line serves as the sign of a start: one when enabled, none when
    // off. The next check asks the service itself, so the result does not rest on the log alone.
    EXPECT_EQ(LogLinesContaining("Quantora: Remote Failed. Trying Again."), c.starts);
    EXPECT_EQ(Services().SecondAnalytics().IsInitialized(), c.starts == 1);
  }
}

}  // namespace
}  // namespace packagetest
