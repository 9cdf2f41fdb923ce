#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene_manager.h"

namespace engine {
class Runtime;
}

namespace engine::headless {

struct ScriptCommand;

// The headless runner's command line:
//   taxi-sim [--scene NAME] [--data DIR] [--config FILE] [--pref KEY=VALUE]... [--seed N] [--fps N]
//            [--script FILE] [--trace FILE] [--max-seconds S] [--audio-out FILE.wav]
struct RunOptions {
  std::string scene;                                // empty: the app's first scene
  std::optional<std::filesystem::path> dataDir;     // empty: a temporary folder removed at exit
  std::optional<std::filesystem::path> configFile;  // simulated services, "-": standard input; empty: all succeed
  std::vector<std::pair<std::string, std::string>> prefs;  // stored before the first frame, in order
  std::uint64_t seed = 1;
  int fps = 60;                                    // frames per second of real time
  std::optional<std::string> scriptFile;           // "-": standard input
  std::optional<std::filesystem::path> traceFile;  // empty: standard output
  std::optional<double> maxSeconds;                // run length without a script (default 60)
  // What the mixer would play for the run, written there as a WAV file (media::AudioRecorder): the stored volumes
  // apply, and the sound is muted while the app is unfocused or a full-screen ad is on screen, as in the window.
  std::optional<std::filesystem::path> audioOut;
};

struct CommandLine {
  RunOptions options;
  bool help = false;
  std::string error;  // non-empty: the command line is bad
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

// A game command that takes frames (a drive across the city): the runner polls it once per frame, in the frame's
// input step (through the runtime's dispatcher), from the frame after it was started until it is done or failed,
// and the script waits meanwhile.
class PendingCommand {
 public:
  enum class Status { Pending, Done, Failed };
  struct Progress {
    Status status = Status::Pending;
    std::string message;  // Failed: what went wrong; Done: optional, written to the command's trace record
  };

  virtual ~PendingCommand() = default;
  virtual Progress Poll(Runtime& rt) = 0;
  // The runner stops waiting for it (its time limit, the app quitting, the run's time limit): let go of what it
  // holds, e.g. stop driving. Not called once Poll has reported Done or Failed.
  virtual void Abandon(Runtime& rt) {}
};

// What a game command did at once: failed (`error` set), done (nothing set), or started and pending.
struct GameCommandResult {
  std::string error;
  std::unique_ptr<PendingCommand> pending;

  static GameCommandResult Done() { return {}; }
  static GameCommandResult Failed(std::string why) { return {std::move(why), nullptr}; }
  static GameCommandResult Pending(std::unique_ptr<PendingCommand> command) { return {{}, std::move(command)}; }
};

// What the runner needs from the game.
struct GameEntry {
  using PackageCommand = std::function<std::string(Runtime&, const std::vector<std::string>& words)>;
  using GameCommand = std::function<GameCommandResult(Runtime&, const std::vector<std::string>& words)>;
  GameEntry(std::function<void(SceneManager&)> scenes, std::string first, PackageCommand package = {},
            GameCommand command = {})
      : registerScenes(std::move(scenes)),
        firstScene(std::move(first)),
        packageCommand(std::move(package)),
        gameCommand(std::move(command)) {}

  std::function<void(SceneManager&)> registerScenes;
  std::string firstScene;
  // The script's `package OPERATION [ARG]...`: runs one operation in the frame's input step; returns what is wrong
  // with the command (empty when it ran). Empty: the game has no package and the command fails.
  PackageCommand packageCommand;
  // The script's game-specific commands, `warp taxi|other TARGET` and `drive TARGET`: called in the frame's input
  // step with every word of the command, its name first ({"warp", "taxi", "pickup"}, {"drive", "pickup"}); the
  // script checked their shape, the game knows the targets. Empty: the game has none and the commands fail.
  GameCommand gameCommand;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // a failed until, press or game command, or the time limit of a script run
inline constexpr int kExitBadInput = 2;  // bad command line, script, config or data folder (or one in use)
inline constexpr int kExitInternal = 3;  // an exception escaped the frame loop (after the prefs record and a save)
// The run went as scripted, but a save of the stored settings failed (the `save` records say why); 4 and 5 are the
// desktop's own.
inline constexpr int kExitNotSaved = 6;

// What another frame source (the desktop's window) plugs into Run. Left empty, Run is the headless runner exactly.
struct RunHooks {
  std::string program = "taxi-sim";  // the prefix of every message
  // Real time: the length of the next frame in seconds, asked once before each frame. Script waits, `until` limits,
  // the real-time bound of game commands and --max-seconds then count these seconds instead of frames at --fps, and
  // trace records carry the real time. Empty: every frame is 1/fps of simulated time.
  std::function<double()> frameSeconds;
  // Once the runtime is made and the command line's stored settings are in, right before the first scene loads.
  std::function<void(Runtime&)> started;
  // In each frame's input step, before the script's command: window events, keys, pointer.
  std::function<void(Runtime&)> input;
  // In each frame's present step, after the trace is flushed: draw, swap, hand the voices to the mixer.
  std::function<void(Runtime&)> present;
  // Once the run ends (the script passed or failed, or the app quit), before the final prefs record and the quit
  // calls: the world is still as the last frame left it.
  std::function<void(Runtime&)> ended;
  // The window's own commands (`key`, `click`, `screenshot`), in a frame's input step after `input`: empty when done,
  // else why the run fails. Empty function: the run has no window, and those commands fail it.
  std::function<std::string(Runtime&, const ScriptCommand&)> window;
  // Without a script: run until the app quits (--max-seconds, when given, still bounds it).
  bool untilQuit = false;
  // Without --trace: drop the trace instead of writing it to standard output.
  bool discardTrace = false;
  // Sees every trace record as the game makes it (its kind and own fields, before time and frame are added), on
  // the main thread, whether or not the trace is kept. The record is written as it was either way.
  std::function<void(std::string_view kind, const nlohmann::ordered_json& fields)> traced;
};

// Plays the game headless as the options say; messages go to `err`. Returns the exit code.
int Run(const RunOptions& options, const GameEntry& game, std::ostream& err, const RunHooks& hooks = {});

}  // namespace engine::headless
