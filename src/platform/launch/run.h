#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/launch/exit_codes.h"
#include "platform/launch/game_entry.h"
#include "platform/launch/run_options.h"

namespace engine {
class Runtime;
}

namespace engine::launch {

struct ScriptCommand;

// What a frame source plugs into Run: the headless runner leaves them empty (a simulated clock, no window); the
// desktop's window and the page fill them.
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

// Plays the game as the options say, with the frame source's hooks; messages go to `err`. Returns the exit code.
int Run(const RunOptions& options, const GameEntry& game, std::ostream& err, const RunHooks& hooks = {});

}  // namespace engine::launch
