// A player's whole career on the real taxi-sim binary: from a fresh installation through the splash and the menus
// to every level of a chapter in turn (each card opened by the level before it), each driven only by `drive`, the
// way a person drives, and each level's result and payout read from the trace. Ads are switched off remotely so
// that a level pays exactly its fare.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kLevels = 10;
constexpr int kFreeTasks = 10;
constexpr int kFare = 100;         // what the level complete dialog's counter pays
constexpr int kFirstLaunch = 100;  // the balance a fresh installation starts with
constexpr int kTwoPassengerLevel = 6;

struct Chapter {
  const char* name;
  int mode;                  // stored "CurrentMode"
  const char* modeButton;    // the mode screen's operation
  const char* unlockButton;  // the mode lock's own button, pressed once before the first level; empty: no lock
};

// The drive of one level, after its card was pressed and "GamePlay" loaded.
std::string LevelBody(const Chapter& c, int level) {
  std::ostringstream s;
  if (c.mode == 1) {
    // A parking level starts at once; the entry after a payout reloads the scene first.
    s << "wait 2\ndrive bay within 60\nwait 1.5\n";
    return s.str();
  }
  s << "until hub event=LevelHasSet within 20\n";
  // The even offroad levels open with the call at the standing taxi, the others with the walk to the phone.
  if (c.mode == 3 && level % 2 == 0)
    s << "wait 0.5\npress CutSceneHandler.SkipCutScene\nwait 1\n";
  else
    s << "press StartingCutScene.SkipCutScene\nwait 1.2\n";
  const int passengers = level == kTwoPassengerLevel ? 2 : 1;
  for (int p = 0; p < passengers; ++p) s << "drive pickup\nuntil hub event=CustomerInTaxi within 10\ndrive dropoff\n";
  s << "wait 1.5\n";
  return s.str();
}

std::string LevelsScript(const Chapter& c) {
  std::ostringstream s;
  s << "until scene name=MainMenu how=activate within 15\n";
  for (int level = 1; level <= kLevels; ++level) {
    s << "press MainMenuController.PlayButtonClicked\nwait 3.5\n"
      << "press VehicleSelectionController.SelectButtonClicked\nwait 0.5\n";
    if (level == 1 && *c.unlockButton) s << "press ModeSelectionHandler." << c.unlockButton << "\n";
    s << "press ModeSelectionHandler." << c.modeButton << "\nwait 3.5\n"
      << "press LevelSelectionController.SelectButtonClicked " << level << "\n"
      << "until scene name=GamePlay how=load within 5\n"
      << LevelBody(c, level) << "inspect GPUI/LevelCompleteDialog\n"
      << "press GPUIController.GotoMainMenu\nuntil scene name=MainMenu how=load within 5\nwait 0.5\n";
  }
  return s.str();
}

std::string FreeModeScript() {
  std::ostringstream s;
  s << "until scene name=MainMenu how=activate within 15\n"
    << "press MainMenuController.PlayButtonClicked\nwait 3.5\n"
    << "press VehicleSelectionController.SelectButtonClicked\nwait 0.5\n"
    << "press ModeSelectionHandler.FreeMode\nuntil scene name=GamePlay how=load within 5\nwait 2\n";
  for (int task = 0; task < kFreeTasks; ++task)
    s << "drive task\npress FreeModeTaskEnabler.LevelEnabler\ndrive finish\nwait 1.2\n"
      << "inspect GPUI/FreeMode/FreeModeTasks/TaskCompleteBg\npress FreeModeTaskEnabler.TaskCheck\n";
  return s.str();
}

struct Trace {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  std::vector<std::size_t> All(const std::string& kind, const std::string& key, const Json& value) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i]["kind"] == kind && records[i].contains(key) && records[i][key] == value) out.push_back(i);
    return out;
  }
  // The balance as last stored before record `at`.
  std::optional<int> CoinsBefore(std::size_t at) const {
    for (std::size_t i = at; i-- > 0;)
      if (records[i]["kind"] == "pref" && records[i]["key"] == "MyCoins") return records[i]["value"].get<int>();
    return std::nullopt;
  }
  std::optional<std::size_t> NextPref(const std::string& key, std::size_t from) const {
    for (std::size_t i = from; i < records.size(); ++i)
      if (records[i]["kind"] == "pref" && records[i]["key"] == key) return i;
    return std::nullopt;
  }
};

class Career : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-career-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays `script` from the app's first scene on a fresh installation, with ads switched off remotely.
  Trace Play(const std::string& script) {
    const fs::path scriptFile = dir_ / "career.txt", config = dir_ / "no_ads.json";
    std::ofstream(scriptFile) << script;
    std::ofstream(config) << R"({"secondAnalytics": {"remote": {"General_Values": {"EnableAds": false}}}})";
    const std::vector<std::string> args{"--data",   (dir_ / "data").string(), "--config", config.string(),
                                        "--script", scriptFile.string()};
    const e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / "out.jsonl", dir_ / "err.txt"));
    Trace trace;
    trace.exitCode = done.exitCode;
    trace.err = done.err;
    trace.records = e2e::ParseTrace(done.out);
    return trace;
  }

  fs::path dir_;
};

void PlayedToTheEnd(const Trace& run) {
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(run.records.empty());
  ASSERT_EQ(run.records.back()["kind"], "prefs");
}

class ChapterCareer : public Career, public ::testing::WithParamInterface<Chapter> {};

TEST_P(ChapterCareer, EveryLevelIsReachedThroughTheMenusDrivenToItsWinAndPaysItsFare) {
  const Chapter& c = GetParam();
  const Trace run = Play(LevelsScript(c));
  ASSERT_NO_FATAL_FAILURE(PlayedToTheEnd(run));
  EXPECT_TRUE(run.All("hub", "event", "TimerOver").empty()) << "no fare ended by a reason";
  for (std::size_t i : run.All("drive", "kind", Json("drive")))
    EXPECT_EQ(run.records[i]["result"], "arrived") << run.records[i].dump();

  const std::vector<std::size_t> cards =
      run.All("press", "target", Json("LevelSelectionController.SelectButtonClicked"));
  ASSERT_EQ(cards.size(), static_cast<std::size_t>(kLevels));
  const std::vector<std::size_t> dialogs = run.All("object", "path", Json("GPUI/LevelCompleteDialog"));
  ASSERT_EQ(dialogs.size(), static_cast<std::size_t>(kLevels));
  for (int level = 1; level <= kLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::size_t from = cards[level - 1];
    const std::size_t to = level < kLevels ? cards[level] : run.records.size();
    EXPECT_EQ(run.records[dialogs[level - 1]]["active"], true) << "won: the level complete dialog is up";

    const std::string unlockKey = "LevelUnlocked" + std::to_string(c.mode) + std::to_string(level);
    const std::vector<std::size_t> unlocks = run.All("pref", "key", Json(unlockKey));
    ASSERT_EQ(unlocks.size(), 1u) << unlockKey;
    ASSERT_GT(unlocks[0], from);
    ASSERT_LT(unlocks[0], to);
    EXPECT_EQ(run.records[unlocks[0]]["value"], 1);

    // The fare: the counter stores the balance it found plus 100, once.
    const std::optional<int> before = run.CoinsBefore(unlocks[0]);
    const std::optional<std::size_t> paid = run.NextPref("MyCoins", unlocks[0]);
    ASSERT_TRUE(before && paid);
    ASSERT_LT(*paid, to);
    EXPECT_EQ(run.records[*paid]["value"].get<int>(), *before + kFare);
    const std::optional<std::size_t> again = run.NextPref("MyCoins", *paid + 1);
    EXPECT_FALSE(again && *again < to) << "the dialog pays once";
  }
  const Json& values = run.records.back()["values"];
  for (int level = 1; level <= kLevels; ++level)
    EXPECT_EQ(values.value("LevelUnlocked" + std::to_string(c.mode) + std::to_string(level), 0), 1) << level;
  EXPECT_GE(values.value("MyCoins", 0), kFirstLaunch + kLevels * kFare);
}

INSTANTIATE_TEST_SUITE_P(
    Chapters, ChapterCareer,
    ::testing::Values(Chapter{"Ride", 0, "RideModeSelected", ""}, Chapter{"Parking", 1, "ParkingModeSelected", ""},
                      Chapter{"Offroad", 3, "OffroadModeSelected", "Unlock_Mode_By_Watching_Ad 3"}),
    [](const ::testing::TestParamInfo<Chapter>& info) { return std::string(info.param.name); });

TEST_F(Career, TenFreeModeTasksAreDrivenToTheirEnds) {
  const Trace run = Play(FreeModeScript());
  ASSERT_NO_FATAL_FAILURE(PlayedToTheEnd(run));
  const std::vector<std::size_t> drives = run.All("drive", "kind", Json("drive"));
  ASSERT_EQ(drives.size(), static_cast<std::size_t>(2 * kFreeTasks));
  for (std::size_t n = 0; n < drives.size(); ++n) {
    EXPECT_EQ(run.records[drives[n]]["target"], n % 2 == 0 ? "task" : "finish") << n;
    EXPECT_EQ(run.records[drives[n]]["result"], "arrived") << run.records[drives[n]].dump();
  }
  const std::vector<std::size_t> panels = run.All("object", "path", Json("GPUI/FreeMode/FreeModeTasks/TaskCompleteBg"));
  ASSERT_EQ(panels.size(), static_cast<std::size_t>(kFreeTasks));
  for (std::size_t i : panels) EXPECT_EQ(run.records[i]["active"], true) << "each task ends with its panel";
}

}  // namespace
