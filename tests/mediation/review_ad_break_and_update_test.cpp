/*
 * Runs the controller's ad-break timer and its app-update check against simulated time, judging
 * both by callback counts and log lines. The ad-break tests start the game, reach the menu, set
 * the switch and the period, and only then register the callback. The update tests script the
 * store's answers before the start, call Init, let one second pass and read the log in order. Time
 * moves only when a test runs seconds, so each expected count follows from the spans run so far.
 */
#include <stdexcept>

#include "ad_formats_fixture.h"

namespace adformatstest {
namespace {

class AdBreakTest : public AdFormatsTest {
 protected:
  void StartReady() {
    Start({});
    ASSERT_TRUE(ReachMenu());
  }
};

struct AdBreakCase {
  const char* name;
  bool enabled;
  bool runOnlyOnce;
  double timeScale;
  std::vector<std::pair<double, int>> checkpoints;  // seconds of real time since the start, calls by then
};

class AdBreaks : public AdBreakTest, public ::testing::WithParamInterface<AdBreakCase> {};

TEST_P(AdBreaks, CallTheGameEveryPeriodOfGameTime) {
  const AdBreakCase c = GetParam();
  StartReady();
  quantora::Quantora& q = Controller();
  q.EnableAdBreak = c.enabled;
  q.AdBreakTimer = 10;
  // The period is counted in game time: at scale 0.1, ten game seconds take 100 real ones, hence
  // no call at 99 s and one at 101 s.
  RT().SetTimeScale(c.timeScale);
  int calls = 0;
  q.setAdBreakCallBack([&calls] { ++calls; }, c.runOnlyOnce);
  double elapsed = 0;
  for (const auto& [at, expected] : c.checkpoints) {
    // Checkpoints are absolute while RunSeconds takes a span, so 9.9, 10.1 and 35 become runs of
    // 9.9, 0.2 and 24.9 s.
    RunSeconds(at - elapsed);
    elapsed = at;
    EXPECT_EQ(calls, expected) << "after " << at << " s";
  }
  EXPECT_EQ(LogLinesContaining("AdBreak is Disabled..Make sure it is enabled."), c.enabled ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, AdBreaks,
    ::testing::Values(AdBreakCase{"OnceOnly", true, true, 1, {{9.9, 0}, {10.1, 1}, {35, 1}}},
                      AdBreakCase{"Repeating", true, false, 1, {{9.9, 0}, {10.1, 1}, {20.1, 2}, {30.1, 3}}},
                      AdBreakCase{"Disabled", false, false, 1, {{35, 0}}},
                      AdBreakCase{"SlowedTenTimes", true, true, 0.1, {{99, 0}, {101, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdBreakTest, AStopEndsTheRunningTimer) {
  StartReady();
  quantora::Quantora& q = Controller();
  q.EnableAdBreak = true;
  q.AdBreakTimer = 10;
  int calls = 0;
  q.setAdBreakCallBack([&calls] { ++calls; }, false);
  RunSeconds(10.5);
  ASSERT_EQ(calls, 1);
  q.stopAdBreakLogic();
  // Had the timer gone on, calls would have come at 20, 30 and 40 s, so an unchanged count proves
  // the stop.
  RunSeconds(30);
  EXPECT_EQ(calls, 1);
  q.stopAdBreakLogic();
  EXPECT_EQ(LogLinesContaining("AdBreak Timer is not running. Nothing to Stop."), 1);
}

TEST_F(AdBreakTest, ABreakThatThrowsDoesNotStopTheTimer) {
  StartReady();
  quantora::Quantora& q = Controller();
  q.EnableAdBreak = true;
  q.AdBreakTimer = 10;
  int calls = 0;
  q.setAdBreakCallBack(
      [&calls] {
        if (++calls == 1) throw std::runtime_error("the game's break failed");
      },
      false);
  RunSeconds(20.5);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(LogLinesContaining("the game's break failed"), 1);
}

struct UpdateCase {
  const char* name;
  nlohmann::json store;
  std::vector<std::string> lines;  // in order
  bool started;
};

class UpdateCheck : public AdFormatsTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCheck, RunsTheFlexibleUpdateAndLogsEachOutcome) {
  const UpdateCase c = GetParam();
  Setup s;
  s.patch = {{"Configs", {{"Config", {{"SDKEnableForceUpdate", true}}}}}};
  s.services = {{"store", {{"update", c.store}}}};
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  RunSeconds(1);

  // Starting at -1 lets a line at index 0 pass, and the strict comparison makes the lines appear
  // in the listed order.
  long previous = -1;
  for (const auto& line : c.lines) {
    const long at = FirstLogIndex(line);
    EXPECT_GT(at, previous) << line;
    previous = at;
  }
  EXPECT_EQ(LogLinesContaining("App Update Started."), c.started ? 1 : 0);
  quantora::Quantora& q = Controller();
  if (c.started) {
    EXPECT_TRUE(q.isOpenAdsPaused()) << "paused during the update, lifted 15 s after it finished";
    // "App Update Finished." was already logged within the first second, so the 15 s pause is over
    // by the end of this run.
    RunSeconds(15);
    EXPECT_FALSE(q.isOpenAdsPaused());
  } else {
    EXPECT_FALSE(q.isOpenAdsPaused());
  }
}

// An empty store object logs no staleness value, which leaves two spaces after "Days:", and a
// priority of 0. A cancelled completion still logs the finish before its error.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateCheck,
    ::testing::Values(
        UpdateCase{"CompletionFails",
                   {{"stalenessDays", 3}, {"priority", 4}, {"complete", "Cancelled"}},
                   {"App Update Check is Successful.Starting Update Logic with Staneless Days: 3 and Priroty: 4",
                    "App Update Started.", "App Update Finished.", "Update Failed with Error: Cancelled"},
                   true},
        UpdateCase{"Installs",
                   nlohmann::json::object(),
                   {"App Update Check is Successful.Starting Update Logic with Staneless Days:  and Priroty: 0",
                    "App Update Started.", "App Update Finished."},
                   true},
        UpdateCase{
            "CheckFails", {{"info", "NetworkError"}}, {"App Update Check Failed with Error: NetworkError"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace adformatstest
