// The road a person takes, on the real taxi-sim: after the passenger boards, the on-screen controls and the pause
// button are back; pause holds the world still in every mode; the taxi cannot leave the world and is put back on a
// road; every fare that a driver can deliver pays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The default taxi (stored "CurrentTaxi" 1) is spawned from the template "Taxi_2", as a root object of that name.
constexpr const char* kTaxi = "Taxi_2";
constexpr int kRide = 0, kOffroad = 3, kParking = 1, kFree = 2;

struct SimRun {
  int exitCode = -1;
  std::string err;
  std::vector<Json> records;

  template <class Match>
  std::optional<std::size_t> First(Match match, std::size_t from = 0) const {
    for (std::size_t i = from; i < records.size(); ++i)
      if (match(records[i])) return i;
    return std::nullopt;
  }
  template <class Match>
  std::vector<std::size_t> All(Match match) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (match(records[i])) out.push_back(i);
    return out;
  }
};

auto Kind(const std::string& kind) {
  return [kind](const Json& r) { return r["kind"] == kind; };
}
auto Inspect(const std::string& path) {
  return [path](const Json& r) { return r["kind"] == "object" && r["path"] == path; };
}
auto LogHas(const std::string& text) {
  return [text](const Json& r) {
    return r["kind"] == "log" && r["text"].get<std::string>().find(text) != std::string::npos;
  };
}
auto Event(const std::string& event) {
  return [event](const Json& r) { return r["kind"] == "hub" && r["event"] == event; };
}

double Apart(const Json& a, const Json& b, const char* field = "position") {
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = a[field][i].get<double>() - b[field][i].get<double>();
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The level document's flags, read as the game reads them.
Json Level(int mode, int level) {
  std::ifstream in(std::string(CONTENT_DIR) + (mode == kOffroad ? "/levels/offroad.json" : "/levels/ride.json"));
  return Json::parse(in)["levels"][level - 1];
}

// The skip button of the call scene a level opens with: the even offroad levels play the second call scene.
std::string SkipLine(int mode, int level) {
  std::ifstream in(std::string(CONTENT_DIR) + "/cutscenes/call_scene_two.json");
  const Json playedBy = Json::parse(in)["playedBy"];
  for (const Json& l : playedBy["levels"])
    if (playedBy["mode"] == mode && l == level)
      // Its skip only clicks without the package; the driver hands the taxi over at his path's end.
      return "wait 1.5\npress CutSceneHandler.SkipCutScene\nuntil hub event=GamePlayNormalSound within 20\nwait 17\n";
  return "press StartingCutScene.SkipCutScene\n";
}

class PersonsRoad : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-road-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }

  SimRun Play(const std::string& script, int mode, int level) {
    static int counter = 0;
    const std::string n = std::to_string(counter++);
    const fs::path file = dir_ / ("script" + n + ".txt");
    std::ofstream(file) << script;
    const std::vector<std::string> args{"--scene",  "GamePlay",
                                        "--data",   (dir_ / ("data" + n)).string(),
                                        "--pref",   "IsFirstTimeUser=1",
                                        "--pref",   "Reload=1",
                                        "--pref",   "CurrentLevel=" + std::to_string(level),
                                        "--pref",   "CurrentMode=" + std::to_string(mode),
                                        "--script", file.string()};
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / ("out" + n), dir_ / ("err" + n)));
    SimRun run;
    run.exitCode = done.exitCode;
    run.err = done.err;
    run.records = e2e::ParseTrace(done.out);
    return run;
  }

  fs::path dir_;
};

struct FareCase {
  const char* name;
  int mode, level;
};

class EveryFare : public PersonsRoad, public ::testing::WithParamInterface<FareCase> {};

// After boarding, the person's controls are back: the throttle on screen, the pause button; the pause holds the
// taxi still with the throttle held, and resume lets it drive. An ordinary fare driven to its drop-off pays.
TEST_P(EveryFare, AfterBoardingThePlayerDrivesPausesResumesAndIsPaid) {
  const FareCase& c = GetParam();
  const Json level = Level(c.mode, c.level);
  const bool ordinary = level["isCustomer"] == true && level["numOfCustomer"] == 1;
  std::string script = "until hub event=LevelHasSet within 20\n" + SkipLine(c.mode, c.level) +
                       "wait 1.2\n"
                       "drive pickup\n"
                       "until hub event=CustomerInTaxi within 10\n"
                       "wait 6\n"
                       "control throttle on\n"
                       "press GPUIController.ShowPauseDialog\n"
                       "wait 0.5\n"
                       "inspect " +
                       std::string(kTaxi) +
                       "\n"
                       "wait 3\n"
                       "inspect " +
                       std::string(kTaxi) +
                       "\n"
                       "press GPUIController.ResumeGame\n"
                       // The pause took the controls away, and with them what was held on them.
                       "control throttle on\n"
                       "wait 1.5\n"
                       "inspect " +
                       std::string(kTaxi) + "\n";
  // A chase may end the level any moment now (the controls go with its dialog); a fare is driven on to its end.
  if (ordinary) script += "control throttle off\ndrive dropoff\nwait 3\n";
  const SimRun run = Play(script, c.mode, c.level);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::size_t> taxi = run.All(Inspect(kTaxi));
  ASSERT_EQ(taxi.size(), 3u);
  EXPECT_LT(Apart(run.records[taxi[0]], run.records[taxi[1]]), 0.01) << "paused with the throttle held: not a move";
  EXPECT_GT(Apart(run.records[taxi[1]], run.records[taxi[2]]), 1.0) << "resumed, the throttle drives";
  const auto paused = run.First(Kind("pause"));
  ASSERT_TRUE(paused);
  EXPECT_EQ(run.records[*paused]["paused"], true);
  if (ordinary) {
    EXPECT_TRUE(run.First([](const Json& r) {
      return r["kind"] == "hub" && r["event"] == "LogTheEvent" && r["args"][0] == "Level Success";
    })) << "delivered, the level is won";
    EXPECT_GE(run.records.back()["values"].value("MyCoins", 0), 100) << "and paid";
  }
}

std::vector<FareCase> AllFares() {
  std::vector<FareCase> out;
  static const char* kNames[2][10] = {
      {"Ride1", "Ride2", "Ride3", "Ride4", "Ride5", "Ride6", "Ride7", "Ride8", "Ride9", "Ride10"},
      {"Offroad1", "Offroad2", "Offroad3", "Offroad4", "Offroad5", "Offroad6", "Offroad7", "Offroad8", "Offroad9",
       "Offroad10"}};
  for (int m = 0; m < 2; ++m)
    for (int l = 1; l <= 10; ++l) out.push_back({kNames[m][l - 1], m == 0 ? kRide : kOffroad, l});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryFare, ::testing::ValuesIn(AllFares()),
                         [](const auto& info) { return std::string(info.param.name); });

struct PauseCase {
  const char* name;
  int mode;
  const char* start;  // the lines that bring the taxi under the player's hands
  const char* taxi = kTaxi;
};

class PauseEveryMode : public PersonsRoad, public ::testing::WithParamInterface<PauseCase> {};

// With the throttle held, pause: the taxi does not move and scaled time stands still (no monitor, routine or
// delayed call counts); resume: it drives on.
TEST_P(PauseEveryMode, HoldsTheTaxiAndTheClockStill) {
  const PauseCase& c = GetParam();
  const std::string script = std::string(c.start) +
                             "control throttle on\n"
                             "wait 1\n"
                             "press GPUIController.ShowPauseDialog\n"
                             "wait 0.5\n"
                             "inspect " +
                             c.taxi +
                             "\n"
                             "wait 3\n"
                             "inspect " +
                             c.taxi +
                             "\n"
                             "press GPUIController.ResumeGame\n"
                             "wait 1\n"
                             "inspect " +
                             c.taxi + "\n";
  const SimRun run = Play(script, c.mode, 1);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::size_t> taxi = run.All(Inspect(c.taxi));
  ASSERT_EQ(taxi.size(), 3u);
  EXPECT_LT(Apart(run.records[taxi[0]], run.records[taxi[1]]), 0.01);
  EXPECT_LT(Apart(run.records[taxi[0]], run.records[taxi[1]], "velocity"), 0.01);
  EXPECT_GT(Apart(run.records[taxi[1]], run.records[taxi[2]]), 0.5);
  // Nothing on the game's clock happened in the paused seconds: no record but the inspections carries a frame
  // between the two.
  const std::size_t from = taxi[0] + 1, to = taxi[1];
  for (std::size_t i = from; i < to; ++i)
    EXPECT_TRUE(run.records[i]["kind"] == "object") << run.records[i].dump() << " while paused";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PauseEveryMode,
    ::testing::Values(PauseCase{"Ride", kRide,
                                "until hub event=LevelHasSet within 20\npress StartingCutScene.SkipCutScene\n"
                                "wait 1.2\n"},
                      PauseCase{"Offroad", kOffroad,
                                "until hub event=LevelHasSet within 20\npress StartingCutScene.SkipCutScene\n"
                                "wait 1.2\n"},
                      PauseCase{"Parking", kParking, "wait 2\n"},
                      // Free mode drives the first taxi's template itself.
                      PauseCase{"Free", kFree, "wait 3\n", "Taxi_1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Held throttle towards the world's edge: the taxi meets the wall, is put back on a road by the reset, and a
// drive to the pickup then succeeds.
TEST_F(PersonsRoad, TheWorldHasAnEdgeAndAStuckTaxiIsPutBackOnARoad) {
  const std::string script =
      "until hub event=LevelHasSet within 20\npress StartingCutScene.SkipCutScene\nwait 1.2\n"
      "warp taxi edge\n"
      "control throttle on\n"
      "wait 12\n"
      "control throttle off\n"
      "inspect " +
      std::string(kTaxi) +
      "\n"
      "drive pickup within 600\n";
  const SimRun run = Play(script, kRide, 1);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto reset = run.First(LogHas("VehicleReset on \"" + std::string(kTaxi) + "\": was stuck; put back at"));
  ASSERT_TRUE(reset) << "the wall holds it and the reset frees it";
  const auto taxi = run.First(Inspect(kTaxi));
  ASSERT_TRUE(taxi);
  EXPECT_GT(run.records[*taxi]["position"][1].get<double>(), -1.0) << "never below the ground";
  EXPECT_TRUE(run.First(Event("ReachedCustomer"))) << "and the fare goes on";
}

// The player's own reset: the HUD button, at most once per cooldown.
TEST_F(PersonsRoad, TheResetButtonPutsTheTaxiBackWithACooldown) {
  const std::string script =
      "until hub event=LevelHasSet within 20\npress StartingCutScene.SkipCutScene\nwait 1.2\n"
      "press OnScreenDrivingControls.Reset\n"
      "wait 0.5\n"
      "press OnScreenDrivingControls.Reset\n"
      "wait 4\n"
      "press OnScreenDrivingControls.Reset\n"
      "wait 0.5\n";
  const SimRun run = Play(script, kRide, 1);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.All(LogHas("asked by the player (touch)")).size(), 2u);
  EXPECT_EQ(run.All(LogHas("reset asked too soon")).size(), 1u);
}

}  // namespace
