// The controller's start: session count, consent, analytics start-up, fetch and the launch decision, the main menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/telemetra_manager.h"
#include "package_fixture.h"

namespace packagetest {
namespace {

using quantora::Quantora;
using quantora::TelemetraManager;
using ::testing::ElementsAre;

class ControllerStart : public PackageTest {
 protected:
  bool MainMenuActive() { return RT().Scenes().ActiveSceneName() == "MainMenu"; }
};

TEST_F(ControllerStart, AFreshInstallIsSessionOneAndItsNextLaunchSessionTwo) {
  Launch();
  EXPECT_EQ(Controller().getSessionNumber(), 1);
  EXPECT_EQ(LogLinesContaining("Quantora: User Session No is 1"), 1);
  ASSERT_TRUE(RunUntil([&] { return MainMenuActive(); }, 10));
  Relaunch();
  EXPECT_EQ(Controller().getSessionNumber(), 2);
  EXPECT_EQ(RT().Settings().GetInt("SDKsessionNumber"), 2);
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
  for (long index : {start, session, preload, ready, applied, last, show}) EXPECT_GE(index, 0);
  EXPECT_LT(start, session);
  EXPECT_LT(session, preload);
  EXPECT_LT(preload, ready);
  EXPECT_LT(ready, applied);
  EXPECT_LT(applied, last);
  EXPECT_LT(last, show);
  EXPECT_FALSE(TelemetraManager::Instance().canCallStartUpScene) << "the launch decision was requested";
  EXPECT_TRUE(TelemetraManager::Instance().isTelemetraOkToUse());
}

TEST_F(ControllerStart, LogsDisabledGiveExactlyOneNotice) {
  PackageOptions o;
  o.scene.configure = [](Quantora& q) { q.EnableLogs = false; };
  o.contentDir = std::nullopt;
  Launch(o);
  Controller().EnableLogs = false;
  for (int i = 0; i < 5; ++i) Controller().log("dropped");
  RunSeconds(2);
  EXPECT_EQ(LogLinesContaining("Quantora: All Logs are Disabled"), 1);
  EXPECT_EQ(LogLinesContaining("dropped"), 0);
}

}  // namespace
}  // namespace packagetest
