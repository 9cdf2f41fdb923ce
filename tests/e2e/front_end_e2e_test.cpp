// Plays the front end on the real taxi-sim binary: a fresh installation from the splash through the menus to a
// level and back, a second launch on the same data folder, and free mode from the mode screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What first-launch seeding stores.
const std::map<std::string, int> kSeeded{
    {"IsFirstTimeUser", 1}, {"CurrentTaxi", 1}, {"MyCoins", 100}, {"CurrentLevel", 1}, {"LevelUnlocked0", 1}};

struct Launch {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  // Index of the first record of `kind` with the given text field, from `from` on.
  std::optional<std::size_t> Find(const std::string& kind, const std::string& field = "", const std::string& value = "",
                                  std::size_t from = 0) const {
    for (std::size_t i = from; i < records.size(); ++i)
      if (records[i]["kind"] == kind && (field.empty() || records[i].value(field, "") == value)) return i;
    return std::nullopt;
  }
  std::vector<const Json*> Writes(const std::string& key) const {
    std::vector<const Json*> out;
    for (const Json& r : records)
      if (r["kind"] == "pref" && r["key"] == key) out.push_back(&r);
    return out;
  }
  // The stored settings as the run left them.
  const Json& Prefs() const {
    static const Json kNone = Json::object();
    for (auto it = records.rbegin(); it != records.rend(); ++it)
      if ((*it)["kind"] == "prefs") return (*it)["values"];
    return kNone;
  }
};

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-front-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  // One launch of the app from its first scene on the data folder `data` (under the test's folder).
  Launch Play(const std::string& script, const std::string& data = "data") {
    static int counter = 0;
    const std::string n = std::to_string(counter++);
    const std::vector<std::string> args{"--data", (dir_ / data).string(), "--script",
                                        std::string(E2E_SCRIPTS_DIR) + "/" + script};
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / ("out" + n), dir_ / ("err" + n)));
    Launch run;
    run.exitCode = done.exitCode;
    run.err = done.err;
    run.records = e2e::ParseTrace(done.out);
    return run;
  }

  fs::path dir_;
};

TEST_F(FrontEnd, AFreshInstallIsSeededOnceAndASecondLaunchChangesNothing) {
  const Launch first = Play("front_first_launch.txt");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto menu = first.Find("scene", "how", "activate");
  ASSERT_TRUE(menu);
  EXPECT_EQ(first.records[*menu]["name"], "MainMenu");
  for (const auto& [key, value] : kSeeded) {
    const std::vector<const Json*> writes = first.Writes(key);
    ASSERT_EQ(writes.size(), 1u) << key;
    EXPECT_EQ((*writes[0])["value"], value) << key;
    EXPECT_GE((*writes[0])["f"].get<int>(), first.records[*menu]["f"].get<int>()) << key << ": seeded by the menu";
    EXPECT_EQ(first.Prefs().value(key, -1), value) << key;
  }

  const Launch second = Play("front_first_launch.txt");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  for (const auto& [key, value] : kSeeded) {
    EXPECT_TRUE(second.Writes(key).empty()) << key;
    EXPECT_EQ(second.Prefs().value(key, -1), value) << key;
  }
}

TEST_F(FrontEnd, TheMenusLeadThroughGarageModeAndLevelCardToLevelOneAndBack) {
  const Launch run = Play("front_ride_level_one.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(run.Find("error"));

  // The press order of the road to the level.
  std::size_t at = 0;
  for (const char* target : {"MainMenuController.PlayButtonClicked", "VehicleSelectionController.SelectButtonClicked",
                             "ModeSelectionHandler.RideModeSelected", "LevelSelectionController.SelectButtonClicked"}) {
    const auto press = run.Find("press", "target", target, at);
    ASSERT_TRUE(press) << target;
    at = *press;
  }
  const std::size_t card = at;
  EXPECT_EQ(run.records[card]["object"], "Card_1");
  // The card stores the level and the ride mode stays stored; the scene loads a fifth of a second later.
  const auto level = run.Find("pref", "key", "CurrentLevel", card);
  ASSERT_TRUE(level);
  EXPECT_EQ(run.records[*level]["value"], 1);
  const auto load = run.Find("scene", "name", "GamePlay", card);
  ASSERT_TRUE(load);
  EXPECT_NEAR(run.records[*load]["t"].get<double>() - run.records[card]["t"].get<double>(), 0.2, 0.05);
  EXPECT_EQ(run.Prefs().value("CurrentMode", -1), 0);
  const auto event = run.Find("analytics", "name", "Level Card 1Clicked", card);
  EXPECT_TRUE(event);

  // Level 1 started in "GamePlay", then the pause dialog's menu button brought the main menu back.
  const auto started = run.Find("hub", "event", "LevelHasSet", *load);
  ASSERT_TRUE(started);
  EXPECT_EQ(run.records[*started]["args"], Json::array({"Level_1"}));
  const auto back = run.Find("scene", "name", "MainMenu", *started);
  ASSERT_TRUE(back);
  EXPECT_EQ(run.records[*back]["how"], "load");
}

TEST_F(FrontEnd, FreeModeFromTheModeScreenStoresModeTwoFirstAndNeverTouchesTheLevel) {
  const Launch run = Play("front_free_mode.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto press = run.Find("press", "target", "ModeSelectionHandler.FreeMode");
  ASSERT_TRUE(press);
  const auto mode = run.Find("pref", "key", "CurrentMode", *press);
  const auto load = run.Find("scene", "name", "GamePlay", *press);
  ASSERT_TRUE(mode);
  ASSERT_TRUE(load);
  EXPECT_EQ(run.records[*mode]["value"], 2);
  EXPECT_LT(*mode, *load) << "stored before the scene is built";
  // Only the first launch's seeding wrote the level.
  const std::vector<const Json*> levelWrites = run.Writes("CurrentLevel");
  ASSERT_EQ(levelWrites.size(), 1u);
  EXPECT_LT((*levelWrites[0])["f"].get<int>(), run.records[*press]["f"].get<int>());
  EXPECT_TRUE(run.Find("analytics", "name", "Free_Mode: Started", *load));
}

}  // namespace
