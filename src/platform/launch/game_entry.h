#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/launch/game_actions.h"
#include "platform/scene_manager.h"

namespace engine {
class Runtime;
}

namespace engine::launch {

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

// What a frame source needs from the game.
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
  // script checked their shape, the game knows the targets. The script's `control NAME on|off` comes the same way,
  // as {"control", NAME, "on"|"off"}. Empty: the game has none and the commands fail.
  GameCommand gameCommand;
  // What a frame source may ask of the game for the player (the pause key, focus lost); registered with the runtime
  // before the first scene loads.
  GameActions actions;
};

}  // namespace engine::launch
