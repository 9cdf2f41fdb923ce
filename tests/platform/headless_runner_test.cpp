/*
 * Plays short scripts against tiny games built in code and judges the headless runner by its exit
 * code, its error text and the JSON trace it writes. The fixture's Play writes the script to a
 * folder of the test's own, calls the runner in this process and parses the trace; Summary then
 * shrinks that to a list that shows order. The main test game has one component that logs what
 * reaches it, with buttons bound to its operations, so a script line can be followed from the
 * press to its effect. Results are replaced on each Play, and stored settings carry over only
 * where a test names a data folder. The command line parser is tested separately, without a run.
 */
#include <nlohmann/json.hpp>

#include "platform/headless/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "platform/ui/button.h"

namespace engine::launch {
namespace {

namespace fs = std::filesystem;

// Logs what reaches it, so the trace shows the runner's actions arriving in the game.
class Panel : public ComponentOf<Panel>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "Panel";
  // These strings are the names that button bindings pass and that scripts write after the dot, so
  // renaming one means changing BuildPanelScene and the scripts too.
  static void DescribeOperations(Operations<Panel>& ops) {
    ops.Add("Bump", &Panel::Bump).Add("Add", &Panel::Add).Add("Leave", &Panel::Leave);
  }

  void Bump() { RT().Log("Bump"); }
  // Logs the argument, so the trace shows which button's bound value arrived.
  void Add(int n) { RT().Log("Add " + std::to_string(n)); }
  // Leaves no log line; its effect shows as the quit that follows the press.
  void Leave() { RT().RequestQuit(); }

 protected:
  void OnFrame() override {
    if (RT().Input().touchesBegan > 0) RT().Log("touched");
    // Logs on a change only. Since lastNetwork_ starts as true, a network that is reachable from
    // the start leaves no line.
    if (RT().Device().networkReachable != lastNetwork_) {
      lastNetwork_ = RT().Device().networkReachable;
      RT().Log(lastNetwork_ ? "network on" : "network off");
    }
  }
  void OnFocusChanged(bool focused) override { RT().Log(focused ? "focus on" : "focus off"); }
  // The write shows up in the trace as a `pref` record, which marks when the quit calls ran and
  // how often.
  void OnAppQuit() override { RT().Settings().SetInt("QuitSeen", 1); }

 private:
  bool lastNetwork_ = true;
};

// Builds one panel with five buttons as its children, chosen so that finding a button by operation
// alone is not enough.
void BuildPanelScene(Runtime& rt) {
  SceneObject& root = rt.CreateObject("Panel");
  Panel& panel = root.AddComponent<Panel>();
  // `arg` is the value the binding hands to the operation; an empty one suits operations without a
  // parameter.
  auto addButton = [&](const char* name, const char* op, OpArg arg, bool interactable) {
    auto& button = rt.CreateObject(name, &root).AddComponent<ui::Button>();
    button.AddBinding(panel, op, arg);
    button.SetInteractable(interactable);
  };
  // Has the same binding as BumpButton and is created first, but cannot be pressed. A press of
  // Panel.Bump has to pass over it.
  addButton("LockedBump", "Bump", {}, false);
  addButton("BumpButton", "Bump", {}, true);
  // AddThree and AddFive share an operation and differ only in the argument, so `press Panel.Add
  // 5` must compare arguments, and `press Panel.Add 4` matches neither.
  addButton("AddThree", "Add", 3, true);
  addButton("AddFive", "Add", 5, true);
  addButton("LeaveButton", "Leave", {}, true);
}

// Holds the results of the latest run, in a temporary folder that is removed after each test.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("taxi-runner-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier process with the same id may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the panel game; tests with a game of their own use the overload below.
  int Play(const std::string& script, RunOptions options = {}) {
    return Play(script, options,
                GameEntry{[](SceneManager& scenes) { scenes.Register("Panel", BuildPanelScene); }, "Panel"});
  }

  int Play(const std::string& script, RunOptions options, const GameEntry& game) {
    fs::path scriptFile = dir_ / "script.txt";
    // The unnamed stream closes at the end of the statement, so the runner finds the whole script
    // on disk.
    std::ofstream(scriptFile) << script;
    options.scriptFile = scriptFile.string();
    options.traceFile = dir_ / "trace.jsonl";
    std::ostringstream err;
    int code = engine::headless::Run(options, game, err);
    errors_ = err.str();
    records_.clear();
    std::ifstream in(dir_ / "trace.jsonl");
    std::ostringstream text;
    text << in.rdbuf();
    // The raw text is kept next to the parsed records, because parsing loses how a number was
    // spelled.
    traceText_ = text.str();
    std::istringstream lines(traceText_);
    std::string line;
    while (std::getline(lines, line)) records_.push_back(nlohmann::json::parse(line));
    return code;
  }

  // Kind and the one field that tells records apart, e.g. "log:Bump", "press:BumpButton".
  std::vector<std::string> Summary() const {
    std::vector<std::string> out;
    for (const auto& r : records_) {
      // Kinds without a branch below are listed by kind alone. A time scale is a number, so it is
      // dumped as JSON: 0.5 becomes "timescale:0.5".
      std::string kind = r["kind"];
      if (kind == "log")
        out.push_back("log:" + r["text"].get<std::string>());
      else if (kind == "press")
        out.push_back("press:" + r["object"].get<std::string>());
      else if (kind == "timescale")
        out.push_back("timescale:" + r["value"].dump());
      else if (kind == "pref")
        out.push_back("pref:" + r["key"].get<std::string>());
      else
        out.push_back(kind);
    }
    return out;
  }

  fs::path dir_;
  std::string errors_;
  std::string traceText_;
  std::vector<nlohmann::json> records_;
};

TEST_F(Runner, ActionsReachTheGameInScriptOrderAndTheTraceEndsWithQuitAndPrefs) {
  ASSERT_EQ(Play("press Panel.Bump\npress Panel.Add 5\ntouch\nfocus off\nfocus on\nnetwork off\ntimescale 0.5\n"),
            kExitOk)
      << errors_;
  // The script has no `quit`, yet the trace ends with one: the runner quits the app when the lines
  // run out. Each press is recorded before the log line it causes.
  EXPECT_EQ(Summary(), (std::vector<std::string>{"scene", "press:BumpButton", "log:Bump", "press:AddFive", "log:Add 5",
                                                 "log:touched", "log:focus off", "log:focus on", "log:network off",
                                                 "timescale:0.5", "pref:QuitSeen", "quit", "prefs"}));
  EXPECT_EQ(records_[1]["target"], "Panel.Bump");
  // The closing record already holds what the quit call stored, so it is written after the quit.
  EXPECT_EQ(records_.back()["values"]["QuitSeen"], 1);
  // Each action takes one frame.
  EXPECT_EQ(records_[1]["f"], 1);
  // Index 3 is the second press; the first press and its log line come before it.
  EXPECT_EQ(records_[3]["f"], 2);
}

TEST_F(Runner, PressWithoutAMatchingButtonFailsWithTheLine) {
  EXPECT_EQ(Play("wait 0.1\npress Panel.Add 4\nwait 1\n"), kExitFailed);
  ASSERT_GE(records_.size(), 2u);
  // A failed run writes its error and then the closing `prefs` record, so the error is second to
  // last.
  const auto& error = records_[records_.size() - 2];
  EXPECT_EQ(error["kind"], "error");
  EXPECT_EQ(error["line"], 2);
  EXPECT_NE(error["message"].get<std::string>().find("Panel.Add"), std::string::npos);
  EXPECT_EQ(records_.back()["kind"], "prefs");
  EXPECT_NE(errors_.find("line 2"), std::string::npos) << errors_;
  // 0.1 s is 6 frames at 60 per second; going on through `wait 1` would take the run past frame
  // 60.
  EXPECT_LT(records_.back()["f"].get<int>(), 30) << "the run stops at the failure";
}

TEST_F(Runner, UntilStopsAtTheFirstMatchingRecordOrFailsAtItsLimit) {
  // `until` looks only at records written after it starts, and the press had already logged "Add
  // 3" in its own frame.
  EXPECT_EQ(Play("press Panel.Add 3\nuntil log text=\"Add 3\" within 1\n"), kExitFailed)
      << "the record came before the until started";
  EXPECT_EQ(Play("until log text=Bump within 0.5\n"), kExitFailed);
  // 0.5 s at 60 frames per second is 30 frames.
  EXPECT_EQ(records_[records_.size() - 2]["f"], 30);
  // As the first line, this `until` is already waiting when the scene record is written.
  EXPECT_EQ(Play("until scene name=Panel how=load within 0.5\nquit\n"), kExitOk) << errors_;
  EXPECT_EQ(records_.front()["kind"], "scene");
  EXPECT_EQ(records_.back()["f"], 2) << "until returned at frame 1, quit took frame 2";
}

TEST_F(Runner, QuitEndsTheScriptAndRunsTheQuitCallsOnce) {
  ASSERT_EQ(Play("quit\nwait 1\n"), kExitOk) << errors_;
  // One `pref:QuitSeen` and one `quit`: reaching the end of the script does not quit a second
  // time, and the `wait` after it is no failure.
  EXPECT_EQ(Summary(), (std::vector<std::string>{"scene", "pref:QuitSeen", "quit", "prefs"}));
}

TEST_F(Runner, AppQuittingOnItsOwnEndsTheScriptWithItsQuitCalls) {
  struct Case {
    const char* script;
    int exitCode;
    std::vector<std::string> summary;
  };
  // After the app has quit, a wait or a touch is passed over without effect, while a press or an
  // `until` fails because it can no longer be met. The quit records come before the error, since
  // the quit happened first.
  const Case cases[] = {
      {"press Panel.Leave\nwait 1\ntouch\n", kExitOk, {"scene", "press:LeaveButton", "pref:QuitSeen", "quit", "prefs"}},
      {"press Panel.Leave\nwait 1\npress Panel.Bump\n",
       kExitFailed,
       {"scene", "press:LeaveButton", "pref:QuitSeen", "quit", "error", "prefs"}},
      {"press Panel.Leave\nuntil log text=Bump\n",
       kExitFailed,
       {"scene", "press:LeaveButton", "pref:QuitSeen", "quit", "error", "prefs"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Play(c.script), c.exitCode) << c.script << errors_;
    EXPECT_EQ(Summary(), c.summary) << c.script;
  }
}

TEST_F(Runner, ScriptCrossingMaxSecondsFails) {
  RunOptions options;
  options.maxSeconds = 1.0;
  EXPECT_EQ(Play("wait 0.5\nwait 2\n", options), kExitFailed);
  EXPECT_EQ(records_[records_.size() - 2]["line"], 2);
  // The run stops right at the limit: 1.0 s at 60 frames per second is frame 60.
  EXPECT_EQ(records_.back()["f"], 60);
}

TEST_F(Runner, PrefsFromTheCommandLineAreStoredBeforeTheFirstFrame) {
  RunOptions options;
  // Values come as text and are stored as numbers. "Coins" is given twice, and the later 13 wins.
  options.prefs = {{"Coins", "12"}, {"Volume", "0.25"}, {"Coins", "13"}};
  ASSERT_EQ(Play("wait 0.1\n", options), kExitOk);
  ASSERT_GE(records_.size(), 4u);
  EXPECT_EQ(records_[0]["kind"], "pref");
  // Frame 0 is before the first game frame, so the game can read these values from its start.
  EXPECT_EQ(records_[0]["f"], 0);
  EXPECT_EQ(records_.back()["values"]["Coins"], 13);
  EXPECT_DOUBLE_EQ(records_.back()["values"]["Volume"].get<double>(), 0.25);
}

TEST_F(Runner, DataFolderKeepsSavedSettingsAcrossRuns) {
  RunOptions options;
  // Lies inside the test's folder, so both runs share it and TearDown removes it.
  options.dataDir = dir_ / "data";
  ASSERT_EQ(Play("quit\n", options), kExitOk);
  options.prefs.clear();
  ASSERT_EQ(Play("wait 0.1\n", options), kExitOk);
  // Settings loaded from disk are not traced as writes, so the second run's trace opens with the
  // scene.
  EXPECT_EQ(records_.front()["kind"], "scene") << "no write happened before the first frame";
  EXPECT_EQ(records_.back()["values"]["QuitSeen"], 1);
}

TEST_F(Runner, FloatsInPrefRecordsAreWrittenInTheirShortestForm) {
  RunOptions options;
  // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216.
  options.prefs = {{"Volume", "0.1"}, {"Speed", "16777217.0"}};
  ASSERT_EQ(Play("wait 0.1\n", options), kExitOk) << errors_;
  // Searches the raw text, since parsed numbers would not show the difference in spelling.
  EXPECT_NE(traceText_.find(R"("kind":"pref","key":"Volume","value":0.1})"), std::string::npos) << traceText_;
  // In the closing record the keys are sorted: Speed precedes Volume although Volume was given
  // first.
  EXPECT_NE(traceText_.find(R"("Speed":16777216.0,"Volume":0.1})"), std::string::npos) << traceText_;
  // A float 0.1 widened to double would print as 0.10000000149011612, which this search would
  // catch.
  EXPECT_EQ(traceText_.find("0.1000000"), std::string::npos) << traceText_;
}

// Draws from the runtime's generator when it starts, so the trace shows what the seed gave.
class Dice : public ComponentOf<Dice> {
 public:
  static constexpr const char* kTypeName = "Dice";
  static void DescribeOperations(Operations<Dice>&) {}

 protected:
  void OnFirstFrame() override {
    std::string draws;
    // One draw could be equal for two seeds by chance; four in a row are far less likely to be.
    for (int i = 0; i < 4; ++i) draws += std::to_string(RT().Rng().Range(0, 1000)) + " ";
    RT().Log(draws);
  }
};

TEST_F(Runner, TheSeedDecidesTheRuntimesRandomDraws) {
  const GameEntry game{[](SceneManager& scenes) {
                         scenes.Register("Dice", [](Runtime& rt) { rt.CreateObject("Dice").AddComponent<Dice>(); });
                       },
                       "Dice"};
  // Plays the dice game with the given seed and returns the text of its first log record, or an
  // empty string if there is none.
  auto draws = [&](std::uint64_t seed) {
    RunOptions options;
    options.seed = seed;
    EXPECT_EQ(Play("wait 0.1\n", options, game), kExitOk) << errors_;
    for (const auto& r : records_)
      if (r["kind"] == "log") return r["text"].get<std::string>();
    return std::string();
  };
  const std::string seven = draws(7);
  // Without this check, two runs that logged nothing would count as equal draws.
  EXPECT_FALSE(seven.empty());
  EXPECT_EQ(draws(7), seven);
  EXPECT_NE(draws(8), seven);
}

TEST_F(Runner, AnExceptionEscapingTheFrameLoopIsLoggedTracedAndSavedThenExitsThree) {
  // Game code is guarded; the engine's own steps are not, so a simulation step that throws leaves the frame loop.
  struct BrokenSimulation : engine::PhysicsSimulation {
    void Step(double) override { throw std::runtime_error("the simulation broke"); }
    void DispatchContacts() override {}
  };
  // The runtime gets only a pointer, so the object must outlive the run. Being static, it can also
  // be named in the scene function, which captures nothing.
  static BrokenSimulation simulation;
  const GameEntry game{[](SceneManager& scenes) {
                         scenes.Register("Broken", [](Runtime& rt) {
                           // Stored before the first simulation step throws, so finding it later
                           // shows that the final save still took place.
                           rt.Settings().SetInt("Coins", 40);
                           rt.SetPhysics(&simulation);
                         });
                       },
                       "Broken"};
  RunOptions options;
  options.dataDir = dir_ / "data";
  options.prefs = {{"Volume", "0.5"}};
  EXPECT_EQ(Play("wait 1\n", options, game), kExitInternal);
  EXPECT_NE(errors_.find("internal error: the simulation broke"), std::string::npos) << errors_;
  ASSERT_GE(records_.size(), 2u);
  // This failure is traced as a `log` record and not as an `error` one, just before the closing
  // `prefs`.
  const auto& log = records_[records_.size() - 2];
  EXPECT_EQ(log["kind"], "log");
  EXPECT_EQ(log["text"], "internal error: the simulation broke");
  EXPECT_EQ(records_.back()["kind"], "prefs");
  EXPECT_EQ(records_.back()["values"]["Coins"], 40);

  // Opens the settings file again after the run, so the values come from disk and not from the
  // trace.
  auto store = StoredSettings::Open(dir_ / "data" / "settings.db", nullptr);
  EXPECT_EQ(store->GetInt("Coins"), 40) << "the final save ran";
  // 0.5 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(store->GetFloat("Volume"), 0.5f);
}

TEST_F(Runner, ExpectChecksTheWorldBetweenFramesAndFailsWithWhatItFound) {
  struct Case {
    const char* line;
    int exit;
    const char* message;  // part of the failure, when it fails
  };
  // LockedBump counts as active although its button cannot be pressed: `active` is about the
  // object. Paths are matched from the root, so an existing child under a wrong parent is not
  // found. In the last case the panel is at the origin, 10 from the point and so outside the 2
  // allowed.
  const Case cases[] = {
      {"expect Panel/AddThree", kExitOk, ""},
      {"expect Panel/AddThree active=true near=0,0,0,0.5", kExitOk, ""},
      {"expect Panel/LockedBump active=false", kExitFailed, "Panel/LockedBump is active, expected inactive"},
      {"expect Panel/Nowhere", kExitFailed, "no object at \"Panel/Nowhere\""},
      {"expect Nowhere/AddThree active=true", kExitFailed, "no object at"},
      {"expect Panel near=10,0,0,2", kExitFailed, "10 m from (10, 0, 0), expected within 2 m"},
  };
  // The short wait lets the scene load before the check runs.
  for (const Case& c : cases) {
    EXPECT_EQ(Play(std::string("wait 0.1\n") + c.line + "\n"), c.exit) << c.line << "\n" << errors_;
    if (c.exit != kExitOk) {
      EXPECT_NE(errors_.find(c.message), std::string::npos) << errors_;
      EXPECT_EQ(records_.back()["kind"], "prefs");
    }
  }
  // Unlike a press, `expect` needs no further frame, so it works after the quit.
  EXPECT_EQ(Play("press Panel.Leave\nexpect Panel/AddThree active=true\n"), kExitOk)
      << "the world as the app left it can still be checked";
}

TEST_F(Runner, InspectWritesAnObjectRecordWithoutTakingAFrame) {
  // 0.05 s is 3 frames at 60 per second, and both inspects fall between frames 3 and 4. The path
  // that names nothing still gets a record and does not fail the run, as it would with `expect`.
  ASSERT_EQ(Play("wait 0.05\ninspect Panel/AddFive\ninspect Panel/Ghost\nwait 0.05\n"), kExitOk) << errors_;
  std::vector<nlohmann::json> objects;
  for (const auto& r : records_)
    if (r["kind"] == "object") objects.push_back(r);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["path"], "Panel/AddFive");
  EXPECT_EQ(objects[0]["active"], true);
  EXPECT_EQ(objects[0]["position"], nlohmann::json::parse("[0, 0, 0]"));
  EXPECT_EQ(objects[0]["rotation"], nlohmann::json::parse("[0, 0, 0]"));
  EXPECT_EQ(objects[0]["f"], 3) << "after the third frame, before the fourth";
  EXPECT_TRUE(objects[1]["active"].is_null()) << "a path that names nothing";
}

TEST_F(Runner, InspectReadsTheVelocityAndTheKinematicSwitchOfAPhysicsBody) {
  const GameEntry game{[](SceneManager& scenes) {
                         scenes.Register("Yard", [](Runtime& rt) {
                           auto& crate = rt.CreateObject("Crate");
                           // High enough that the crate falls freely throughout: half a second
                           // takes it down only about 1.2 m.
                           crate.SetLocalPosition({0, 50, 0});
                           crate.AddComponent<engine::PhysicsBody>(10.0f);
                           crate.AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1});
                           auto& lift = rt.CreateObject("Lift");
                           // The second argument makes the body kinematic, so gravity does not
                           // move it and its velocity stays zero.
                           lift.AddComponent<engine::PhysicsBody>(100.0f, true);
                           lift.AddComponent<engine::BoxCollider>(engine::Vec3{2, 0.2f, 2});
                         });
                       },
                       "Yard"};
  ASSERT_EQ(Play("wait 0.5\ninspect Crate\ninspect Lift\n", {}, game), kExitOk) << errors_;
  std::vector<nlohmann::json> objects;
  for (const auto& r : records_)
    if (r["kind"] == "object") objects.push_back(r);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["kinematic"], false);
  ASSERT_TRUE(objects[0]["velocity"].is_array());
  // Gravity of 9.81 gives about -4.9 after half a second; the bound leaves room for the step size
  // and damping.
  EXPECT_LT(objects[0]["velocity"][1].get<double>(), -3.0) << "half a second of falling";
  EXPECT_NEAR(objects[0]["velocity"][0].get<double>(), 0.0, 1e-3);
  EXPECT_EQ(objects[1]["kinematic"], true);
  EXPECT_EQ(objects[1]["velocity"], nlohmann::json::parse("[0, 0, 0]"));
}

TEST(RunnerCommandLine, ParsesEveryOptionAndRejectsBadOnes) {
  CommandLine ok = ParseCommandLine(
      {"--scene", "GamePlay",   "--data",        "/tmp/d", "--config",    "c.json", "--pref",   "CurrentMode=2",
       "--pref",  "Volume=0.5", "--seed",        "42",     "--fps",       "30",     "--script", "-",
       "--trace", "t.jsonl",    "--max-seconds", "12.5",   "--audio-out", "run.wav"});
  ASSERT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.options.scene, "GamePlay");
  EXPECT_EQ(ok.options.dataDir, fs::path("/tmp/d"));
  EXPECT_EQ(ok.options.prefs.size(), 2u);
  EXPECT_EQ(ok.options.seed, 42u);
  EXPECT_EQ(ok.options.fps, 30);
  // The parser keeps "-" as it stands instead of treating it as a missing value.
  EXPECT_EQ(ok.options.scriptFile, std::optional<std::string>("-"));
  EXPECT_EQ(ok.options.maxSeconds, std::optional<double>(12.5));
  EXPECT_EQ(ok.options.audioOut, std::optional<fs::path>("run.wav"));
  EXPECT_EQ(ParseCommandLine({}).options.audioOut, std::nullopt);

  // Covers missing values, an empty key and malformed numbers. 3e99 is beyond a float's range and
  // 99999999999 beyond a 32-bit integer's. `--script -` is accepted above, so the entry that has
  // it fails for the pairing with `--config -`.
  const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                     {"--scene"},
                                                     {"--pref", "=3"},
                                                     {"--pref", "X=1.2.3"},
                                                     {"--pref", "X=3e99"},
                                                     {"--pref", "X=99999999999"},
                                                     {"--seed", "-1"},
                                                     {"--fps", "1001"},
                                                     {"--fps", "6.5"},
                                                     {"--max-seconds", "0"},
                                                     {"--max-seconds", "inf"},
                                                     {"--max-seconds", "1000001"},
                                                     {"--script", "-", "--config", "-"},
                                                     {"--audio-out"}};
  for (const auto& args : bad) EXPECT_FALSE(ParseCommandLine(args).error.empty()) << args[0];
}

TEST_F(Runner, APackageCommandReachesTheGamesHandlerInTheInputStepOrFailsWithoutOne) {
  // Filled by the handler through a reference, so it must be declared before the game and outlive
  // its runs.
  std::vector<std::string> seen;
  const GameEntry game{[](SceneManager& scenes) { scenes.Register("Panel", BuildPanelScene); }, "Panel",
                       [&seen](Runtime& rt, const std::vector<std::string>& words) -> std::string {
                         seen = words;
                         rt.Log("handled");
                         // An empty string means success; other text becomes the failure message.
                         // The size is checked first, so a command of one word is not read past
                         // its end.
                         return words.size() > 1 && words[1] == "bad" ? "bad argument" : "";
                       }};
  EXPECT_EQ(Play("package Op Menu 3\nwait 0.1\n", {}, game), kExitOk) << errors_;
  // The handler gets the words after `package`, without the command word itself.
  EXPECT_EQ(seen, (std::vector<std::string>{"Op", "Menu", "3"}));
  EXPECT_EQ(Play("package Op bad\nwait 0.1\n", {}, game), kExitFailed);
  EXPECT_NE(errors_.find("bad argument"), std::string::npos) << errors_;
  // This overload plays the panel game, which has no handler.
  EXPECT_EQ(Play("package Op\n"), kExitFailed) << "a game without a package";
  EXPECT_NE(errors_.find("this game has no package"), std::string::npos) << errors_;
}

}  // namespace
}  // namespace engine::launch
