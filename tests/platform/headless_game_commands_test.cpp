// The runner's game commands (warp, drive) through the game's hook, and `control` on the on-screen driving controls,
// which the hook hands to the driving layer's command.
#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/driving/autopilot.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/driving/road_network.h"
#include "platform/driving_commands/autopilot_drive.h"
#include "platform/driving_commands/control_command.h"
#include "platform/headless/runner.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace engine::launch {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What the test game's pending commands went through.
struct Journal {
  // One entry per recorded hook call, command word first, such as {"warp", "taxi", "now"}. Play
  // does not clear it, so it adds up over several runs in one test.
  std::vector<std::vector<std::string>> calls;
  // The frame number at each Poll, including the one that ends the command, in a single list
  // shared by all commands.
  std::vector<std::int64_t> pollFrames;
  // Counts commands let go of while still pending; one that ends through its own Poll does not
  // change it.
  int abandoned = 0;
};

// Pending for `frames` polls, then done (or failed with `failure`); frames < 0 stays pending.
class Countdown : public PendingCommand {
 public:
  // Holds the journal by reference, so the journal must outlive the command. An empty `failure`
  // makes the countdown end in Done.
  Countdown(Journal& journal, int frames, std::string failure)
      : journal_(journal), left_(frames), failure_(std::move(failure)) {}
  Progress Poll(Runtime& rt) override {
    journal_.pollFrames.push_back(rt.Time().frame);
    // The negative test comes first, so an endless command is never decremented. With 2 frames,
    // the first poll lowers the count to 1 and stays pending; the second reaches 0 and goes on to
    // the result.
    if (left_ < 0 || --left_ > 0) return {};
    if (!failure_.empty()) return {Status::Failed, failure_};
    return {Status::Done, "arrived at the spot"};
  }
  void Abandon(Runtime&) override { ++journal_.abandoned; }

 private:
  Journal& journal_;
  int left_;
  std::string failure_;
};

// Targets by name: "now" done at once, "slowN" pending N frames, "lost" failing after 2, "never", "nowhere" an
// error, "throws" a throw.
GameCommandResult TestCommand(Journal& journal, Runtime& rt, const std::vector<std::string>& words) {
  // Recorded before the target is looked at, so calls that fail or throw are counted too.
  journal.calls.push_back(words);
  rt.Log("hook at frame " + std::to_string(rt.Time().frame));
  // The last word is the target in both `drive slow4` and `warp taxi now`; `words` must not be
  // empty. A `within` limit has to be gone by now, or this would read "0.5" instead of "never".
  const std::string& target = words.back();
  if (target == "now") return GameCommandResult::Done();
  // rfind limited to position 0 is a prefix test. The digits after the four letters become the
  // poll count, so "slow5000" waits for 5000 polls.
  if (target.rfind("slow", 0) == 0)
    return GameCommandResult::Pending(std::make_unique<Countdown>(journal, std::stoi(target.substr(4)), ""));
  if (target == "lost") return GameCommandResult::Pending(std::make_unique<Countdown>(journal, 2, "lost the way"));
  if (target == "never") return GameCommandResult::Pending(std::make_unique<Countdown>(journal, -1, ""));
  if (target == "throws") throw std::runtime_error("hook broke");
  return GameCommandResult::Failed("no target named \"" + target + "\"");
}

// A taxi with the player's controls on a floor, and the driving controls' canvas (inactive when `hidden`).
void BuildDriveScene(Runtime& rt, bool hidden) {
  // The box is 1 high and shifted down by half of that, which puts the top of the floor at y = 0.
  rt.CreateObject("Ground").AddComponent<BoxCollider>(Vec3{200, 1, 200}, Vec3{0, -0.5f, 0});
  SceneObject& taxi = rt.CreateObject("Taxi");
  taxi.SetLocalPosition({0, 0.3f, 0});
  taxi.AddComponent<PhysicsBody>();
  taxi.AddComponent<BoxCollider>(Vec3{1.8f, 0.6f, 4.2f}, Vec3{0, 0.55f, 0});
  taxi.AddComponent<VehicleBody>("taxi");
  taxi.AddComponent<PlayerVehicleController>();
  // A root object that differs between the two scenes only in its active flag. The controls
  // component exists either way, so the hidden scene tests inactive controls, not absent ones.
  SceneObject& canvas = rt.CreateObject("DriveCanvas", nullptr, !hidden);
  canvas.AddComponent<OnScreenDrivingControls>().SetCar(&taxi);
}

// Gives each test its own folder. Play writes the script there, runs the runner in this process
// and reads back the error text and the trace, which the tests then query through Records.
class GameCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel processes out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("taxi-game-commands-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // The name of a parameterised test contains a slash, so the path can be two levels deep;
    // create_directories makes the missing parent as well.
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The entry starts in "Drive" unless the options name another scene. The hook captures the
  // fixture, so the entry must not outlive the test.
  GameEntry Game(bool withHook = true) {
    GameEntry game{[](SceneManager& scenes) {
                     scenes.Register("Drive", [](Runtime& rt) { BuildDriveScene(rt, false); });
                     scenes.Register("Hidden", [](Runtime& rt) { BuildDriveScene(rt, true); });
                   },
                   "Drive"};
    // Without this the hook stays empty, which lets a test check the runner's own message or
    // install a hook of its own.
    if (withHook)
      game.gameCommand = [this](Runtime& rt, const std::vector<std::string>& words) {
        // `control` goes to the real command and leaves nothing in the journal.
        if (words[0] == "control") return RunControlCommand(rt, words);
        return TestCommand(journal_, rt, words);
      };
    return game;
  }

  int Play(const std::string& script, const GameEntry& game, RunOptions options = {}) {
    const fs::path scriptFile = dir_ / "script.txt";
    // The temporary stream is destroyed at the end of this statement, so the script is flushed and
    // closed before Run opens it.
    std::ofstream(scriptFile) << script;
    options.scriptFile = scriptFile.string();
    options.traceFile = dir_ / "trace.jsonl";
    std::ostringstream err;
    const int code = engine::headless::Run(options, game, err);
    errors_ = err.str();
    // Errors and records describe the latest run only.
    records_.clear();
    std::ifstream in(dir_ / "trace.jsonl");
    // Each trace line must be a complete JSON value; parse throws on a broken one and the test
    // fails.
    std::string line;
    while (std::getline(in, line)) records_.push_back(nlohmann::json::parse(line));
    return code;
  }
  // Copies the matching records in trace order, giving an empty list when there are none. Every
  // record needs a "kind", because a const lookup cannot add a missing key.
  std::vector<nlohmann::json> Records(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : records_)
      if (r["kind"] == kind) out.push_back(r);
    return out;
  }

  fs::path dir_;
  Journal journal_;
  std::string errors_;
  std::vector<nlohmann::json> records_;
};

// The hook is called in one frame's input step, polled in each later frame's, and the script goes on only after it.
TEST_F(GameCommands, APendingDriveIsPolledOncePerFrameAndTheScriptWaitsForIt) {
  ASSERT_EQ(Play("drive slow4\nwarp taxi now\nwarp other slow2\n", Game()), kExitOk) << errors_;
  ASSERT_EQ(journal_.calls.size(), 3u);
  EXPECT_EQ(journal_.calls[0], (std::vector<std::string>{"drive", "slow4"}));
  EXPECT_EQ(journal_.calls[1], (std::vector<std::string>{"warp", "taxi", "now"}));
  EXPECT_EQ(journal_.calls[2], (std::vector<std::string>{"warp", "other", "slow2"}));
  // drive: hook at frame 1, polls at 2..5; warp now at 6; warp slow2: hook at 7, polls at 8 and 9.
  EXPECT_EQ(journal_.pollFrames, (std::vector<std::int64_t>{2, 3, 4, 5, 8, 9}));
  const auto drives = Records("drive");
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0]["target"], "slow4");
  EXPECT_EQ(drives[0]["result"], "arrived");
  EXPECT_EQ(drives[0]["f"], 5);
  // 5 / 60 is 0.0833..., and the record carries three decimals, so the comparison is with 0.083.
  EXPECT_DOUBLE_EQ(drives[0]["seconds"].get<double>(), 0.083);  // five frames at 60 per second
  EXPECT_EQ(drives[0]["message"], "arrived at the spot");
  const auto warps = Records("warp");
  ASSERT_EQ(warps.size(), 2u);
  EXPECT_EQ(warps[0]["who"], "taxi");
  EXPECT_EQ(warps[1]["target"], "slow2");
  // The record has the frame of the poll that finished the warp, not frame 7, where the hook was
  // called.
  EXPECT_EQ(warps[1]["f"], 9);
  EXPECT_EQ(journal_.abandoned, 0);
}

// One script that must fail, with the traces the failure has to leave.
struct FailureCase {
  const char* name;
  const char* script;
  // Must appear in the error text, in the error record and, if there is one, in the drive record.
  const char* mentions;
  bool driveRecord;  // a `drive` record with result "failed"
  // 1 where the command was still pending when a limit ended the wait, 0 where it failed by itself
  // or the hook never returned one.
  int abandoned;
  double maxSeconds = 0;  // --max-seconds when above 0
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Failures then show the case name instead of raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GameCommandFailures : public GameCommands, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GameCommandFailures, FailTheRunWithTheLineAndWhy) {
  const FailureCase& c = GetParam();
  RunOptions options;
  // At 0 the option keeps its default, so the other cases run without this limit.
  if (c.maxSeconds > 0) options.maxSeconds = c.maxSeconds;
  EXPECT_EQ(Play(c.script, Game(), options), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("script line "));
  EXPECT_THAT(errors_, HasSubstr(c.mentions));
  const auto errors = Records("error");
  // One failure gives exactly one error record, even when a failed drive record goes with it.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0]["message"].get<std::string>(), HasSubstr(c.mentions));
  const auto drives = Records("drive");
  if (c.driveRecord) {
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0]["result"], "failed");
    EXPECT_THAT(drives[0]["message"].get<std::string>(), HasSubstr(c.mentions));
  } else {
    EXPECT_TRUE(drives.empty());
  }
  EXPECT_EQ(journal_.abandoned, c.abandoned);
  // A failed warp leaves no record of its own, unlike a failed drive.
  EXPECT_TRUE(Records("warp").empty());
  EXPECT_EQ(records_.back()["kind"], "prefs");  // the run still ends with its record of stored values
}

// "slow5000" needs 5000 polls, about 83 s at 60 frames per second, so the 30 s limit comes first.
// The last argument turns each case name into part of the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameCommandFailures,
    ::testing::Values(FailureCase{"AnUnknownTarget", "warp taxi nowhere\n", "no target named \"nowhere\"", false, 0},
                      FailureCase{"TheGameReportsAFailure", "drive lost\n", "lost the way", true, 0},
                      FailureCase{"TheDriveLimit", "drive never within 0.5\n",
                                  "drive to \"never\" did not end within 0.5 s", true, 1},
                      // At time scale 0 no game time passes; real time ends the wait at ten times the limit.
                      FailureCase{"FrozenTime", "timescale 0\ndrive never within 0.2\n", "2 s of real time passed",
                                  true, 1},
                      FailureCase{"TheRunsLimit", "drive never\n", "time limit of 0.5 s", true, 1, 0.5},
                      FailureCase{"AThrowingHook", "drive throws\n", "threw", true, 0},
                      FailureCase{"APendingWarpsLimit", "warp taxi slow5000\n",
                                  "warp to \"slow5000\" did not end within 30 s", false, 1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(GameCommands, WithoutAHookWarpAndDriveFailAndAfterQuitTheyCannotHappen) {
  EXPECT_EQ(Play("drive pickup\n", Game(false)), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("this game has no game commands (drive)"));
  EXPECT_EQ(Play("warp taxi pickup\n", Game(false)), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("no game commands (warp)"));
  EXPECT_EQ(Play("control throttle on\n", Game(false)), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("no game commands (control)"));
  // Here the hook is present and "now" would finish at once, so only the earlier quit can make the
  // drive fail.
  EXPECT_EQ(Play("quit\ndrive now\n", Game()), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("the app had already quit"));
  // Only the last run had a hook that writes here, so an empty list shows it was not called after
  // the quit.
  EXPECT_TRUE(journal_.calls.empty());
}

// `control` acts at once: a hook that would make it wait has its command let go of, and the line fails.
TEST_F(GameCommands, AControlTheGameWouldMakeWaitIsLetGoAndFails) {
  GameEntry game = Game(false);
  game.gameCommand = [this](Runtime&, const std::vector<std::string>& words) {
    journal_.calls.push_back(words);
    // This command would never finish by polling, so the run can end only if the runner lets go of
    // it.
    return GameCommandResult::Pending(std::make_unique<Countdown>(journal_, -1, ""));
  };
  EXPECT_EQ(Play("control left off\n", game), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("did not end at once"));
  ASSERT_EQ(journal_.calls.size(), 1u);
  EXPECT_EQ(journal_.calls[0], (std::vector<std::string>{"control", "left", "off"}));
  EXPECT_EQ(journal_.abandoned, 1);
  // It was let go of without a single poll.
  EXPECT_TRUE(journal_.pollFrames.empty());
}

TEST_F(GameCommands, ControlHoldsTheFirstActiveOnScreenControlsAndDrivesTheCar) {
  RunOptions options;
  options.scene = "Drive";
  // Throttle and left are held for 1.5 s before the first inspect; both are released and the brake
  // held for 3 s before the second.
  ASSERT_EQ(Play("control throttle on\ncontrol left on\nwait 1.5\ninspect Taxi\ncontrol throttle off\n"
                 "control left off\ncontrol brake on\nwait 3\ninspect Taxi\n",
                 Game(), options),
            kExitOk)
      << errors_;
  const auto controls = Records("control");
  ASSERT_EQ(controls.size(), 5u);
  EXPECT_EQ(controls[0]["name"], "throttle");
  EXPECT_EQ(controls[0]["on"], true);
  EXPECT_EQ(controls[0]["object"], "DriveCanvas");
  // Index 3 is `control left off`, the fourth of the five control lines.
  EXPECT_EQ(controls[3]["on"], false);
  const auto objects = Records("object");
  ASSERT_EQ(objects.size(), 2u);
  const auto moving = objects[0]["velocity"];
  // Only x and z count, so vertical movement on the suspension cannot pass for speed.
  const double speed = std::hypot(moving[0].get<double>(), moving[2].get<double>());
  EXPECT_GT(speed, 3.0);
  EXPECT_LT(objects[0]["position"][0].get<double>(), -0.05) << "steered left, towards -x";
  // The brake stopped the car and, held on, backs it up: the other way from where it was going.
  const auto backing = objects[1]["velocity"];
  // The dot product of the two horizontal velocities is negative when they point opposite ways,
  // whatever heading the car reached while turning.
  const double along =
      backing[0].get<double>() * moving[0].get<double>() + backing[2].get<double>() * moving[2].get<double>();
  EXPECT_LT(along, 0.0) << "held brake from rest reverses";
}

TEST_F(GameCommands, ControlFailsWhenNoOnScreenControlsAreActive) {
  RunOptions options;
  // The same controls as in "Drive", but on an inactive canvas.
  options.scene = "Hidden";
  EXPECT_EQ(Play("control throttle on\n", Game(), options), kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("no active on-screen driving controls to hold \"throttle\""));
  EXPECT_TRUE(Records("control").empty());
}

// The whole way a game fills the hook: warp with PlaceCarAtRest, drive with the autopilot over the test town's roads.
TEST_F(GameCommands, AnAutopilotDriveArrivesWithRealPhysicsOrFailsWithItsReason) {
  GameEntry game = Game(false);
  game.gameCommand = [](Runtime& rt, const std::vector<std::string>& words) -> GameCommandResult {
    // Looked up on every call, and a missing car becomes a failed command instead of a null
    // dereference below.
    SceneObject* taxi = rt.FindByPath("Taxi");
    if (!taxi) return GameCommandResult::Failed("no taxi");
    if (words[0] == "warp") {
      PlaceCarAtRest(*taxi, {-30, 0, -30}, 90);
      return GameCommandResult::Done();
    }
    // "corner" lies on the roads; any other target word means a point far outside them.
    const Vec3 target = words[1] == "corner" ? Vec3{30, 0, 30} : Vec3{300, 0, 0};
    return StartAutopilotDrive(*taxi, LoadRoadNetwork(rt, "roads/grid3"), target);
  };
  // The warp must land within 0.1 of its spot, while the autopilot may stop up to 4 away. The warp
  // asks for y = 0, but the resting car is expected at about 0.2.
  EXPECT_EQ(Play("warp taxi start\nexpect Taxi near=-30,0.2,-30,0.1\ndrive corner\nexpect Taxi near=30,0.2,30,4\n"
                 "drive faraway\nwait 1\n",
                 game),
            kExitFailed);
  EXPECT_THAT(errors_, HasSubstr("script line 5"));
  EXPECT_THAT(errors_, HasSubstr("from the nearest road"));
  const auto drives = Records("drive");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0]["result"], "arrived");
  EXPECT_THAT(drives[0]["message"].get<std::string>(), HasSubstr("stopped at ("));
  // From (-30, -30) to (30, 30) along a grid is 60 in x plus 60 in z, which gives the 120.
  EXPECT_GT(drives[0]["seconds"].get<double>(), 5.0);  // 120 m by road from standing, at town speeds
  EXPECT_EQ(drives[1]["result"], "failed");
  EXPECT_THAT(drives[1]["message"].get<std::string>(), HasSubstr("300.0"));
}

}  // namespace
}  // namespace engine::launch
