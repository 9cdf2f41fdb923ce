// The runner's `package` command: operations by name, their arguments and the callbacks they pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mediation/package_commands.h"
#include "mediation/package_fixture.h"

namespace packagetest {
namespace {

using quantora::RunPackageCommand;

// Drives controller operations from lists of words, the first naming the operation and the rest
// giving its arguments, against a runtime launched by the fixture. An empty returned string means
// the command was accepted; otherwise the string holds the error text. Results and callback calls
// are not returned but traced, so the tests read them from log and callback records and look at
// the controller's fields for side effects. Launch has to come before a command is run, because
// RT() and Controller() need a live runtime.
class PackageCommands : public PackageTest {};

TEST_F(PackageCommands, CallbacksItPassesAreTracedByNameWhenCalled) {
  PackageOptions o;
  // The banner on init is what leads initQuantora to call the stored callback; without it the
  // callback is stored and never run.
  o.scene.EnableBannerOnInit = true;
  Launch(o);
  RunSeconds(1);
  EXPECT_EQ(RunPackageCommand(RT(), {"setSDKInitCallback"}), "");
  EXPECT_TRUE(Records("callback").empty()) << "stored, not called";
  // The words after the operation are the network A position, the network B position and a flag.
  // They are matched as lower-case-first names: "bottomCenter" becomes
  // BannerPositionB::BottomCenter.
  EXPECT_EQ(RunPackageCommand(RT(), {"initQuantora", "bottom", "bottomCenter", "false"}), "");
  const auto callbacks = Records("callback");
  // Stops the test here on a wrong count, since the next line indexes the first record.
  ASSERT_EQ(callbacks.size(), 1u);
  EXPECT_EQ(callbacks[0]["name"], "SDKInitSuccessCallback");
  EXPECT_EQ(Controller().NetworkABannerPosition, engine::services::AdPositionA::Bottom);
  EXPECT_EQ(Controller().NetworkBBannerPosition, engine::services::BannerPositionB::BottomCenter);
}

TEST_F(PackageCommands, ResultsAreLoggedAndBadCommandsChangeNothing) {
  Launch();
  // A getter also returns an empty string; its value goes to the log as "package getSessionNumber:
  // 1". The count is 1 because each test starts on an emptied data folder.
  EXPECT_EQ(RunPackageCommand(RT(), {"getSessionNumber"}), "");
  EXPECT_EQ(LogLinesContaining("package getSessionNumber: 1"), 1);
  struct Case {
    std::vector<std::string> words;
    const char* error;
  };
  // Each row fails for a different reason. "1e300" reads as a number, so only the range check can
  // refuse it.
  const Case cases[] = {
      {{"NoSuchOperation"}, "is not an operation of the controller"},
      {{"ShowInterestitial"}, "expects a placement"},
      {{"ShowInterestitial", "Nowhere"}, "\"Nowhere\" is not a placement"},
      {{"ATTStatusRecieved", "three"}, "must be a whole number"},
      {{"initQuantora", "sideways"}, "is not a network A position"},
      {{"getSessionNumber", "extra"}, "too many arguments"},
      {{"getRemoteValuebool", "Key", "maybe"}, "must be true or false"},
      {{"StartOpenAdLogic_cr", "1e300"}, "the delay must be from 0 to 1000000 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    EXPECT_THAT(RunPackageCommand(RT(), c.words), ::testing::HasSubstr(c.error));
  }
  // No frame runs after the commands, so a flag set by a refused one would still be visible here;
  // a frame step would clear this flag.
  EXPECT_FALSE(Controller().StartTelemetraInitialization) << "the refused ATT command did nothing";
  EXPECT_FALSE(Controller().runOnce) << "the refused initQuantora did nothing";
}

TEST_F(PackageCommands, EveryOperationOfTheGameTableIsKnown) {
  const auto names = quantora::PackageCommandNames();
  // Names are matched exactly, so spellings such as "enabelRVInterAds" are part of the contract.
  // The check goes one way: a missing name fails, an additional one passes.
  for (const char* op : {"initQuantora",
                         "isSDKInitialized",
                         "setSDKInitCallback",
                         "StartTelemetraInitializations",
                         "ATTStatusRecieved",
                         "getSessionNumber",
                         "isInternetAvailable",
                         "disableNoInternetDialog",
                         "setMainmenuScene",
                         "log",
                         "_ShowAndroidToastMessage",
                         "ShowInterestitial",
                         "isInterestitialAvailable",
                         "canShowInterBecauseOfTimeCheck",
                         "showRewardedVideoAds",
                         "isRewardedVideoAvailable",
                         "ShowBanner",
                         "showBigBanner",
                         "hideBanner",
                         "hideBigBanner",
                         "canShowDoubleBanners",
                         "pauseOpenAdsTemporarily",
                         "enableOpenAdsWhichWereTemporarilyPaused",
                         "isOpenAdsPaused",
                         "getShowMultipleOpenAds",
                         "StartOpenAdLogic",
                         "StartOpenAdLogic_cr",
                         "startTelemetraBackupRoutine",
                         "setAdBreakCallBack",
                         "stopAdBreakLogic",
                         "ShowRateUsDialog",
                         "openReviewDialogByStorefront",
                         "setUserReviewValue",
                         "startCheckingForAnUpdate",
                         "showRVInter",
                         "ShowRewardedInterStitialHandler",
                         "enabelRVInterAds",
                         "isRewardedInterestitialAvailble",
                         "logEvent",
                         "logEventWithStringValueParameter",
                         "logEventWithIntValueParameter",
                         "logLevelProgression",
                         "logPowerUpUsage",
                         "updateUserLevelLTV",
                         "getRemoteLong",
                         "getRemoteValuebool",
                         "getValueDouble",
                         "getValueString"})
    EXPECT_THAT(names, ::testing::Contains(std::string(op)));
}

}  // namespace
}  // namespace packagetest
