#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/frame_drawer.h"
#include "platform/launch/exit_codes.h"
#include "platform/launch/game_entry.h"
#include "platform/launch/run_options.h"

namespace engine::desktop {

// The desktop game's command line:
//   taxi [--scene NAME] [--data DIR] [--config FILE] [--pref KEY=VALUE]... [--seed N]
//        [--script FILE] [--trace FILE] [--screenshot FILE] [--max-seconds S]
//        [--size WIDTHxHEIGHT] [--fullscreen] [--no-vsync] [--verbose] [--audio-out FILE.wav]
struct DesktopOptions {
  launch::RunOptions run;  // --fps is not taken: frames come as fast as the display shows them
  std::optional<std::filesystem::path> screenshot;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool verbose = false;  // --verbose: also print the log lines a person starting the game wants (the first frame)
  // When the program started (its command line read): the first frame's log line counts from here.
  std::chrono::steady_clock::time_point launched = std::chrono::steady_clock::now();
};

struct DesktopCommandLine {
  DesktopOptions options;
  bool help = false;
  std::string error;
};

// `env` looks up an environment variable (null when unset); the data folder's default comes from it.
DesktopCommandLine ParseDesktopCommandLine(const std::vector<std::string>& args,
                                           const std::function<const char*(const char*)>& env);
std::string DesktopUsage();
// $XDG_DATA_HOME/taxi when that is an absolute path, else $HOME/.local/share/taxi; nullopt without either.
std::optional<std::filesystem::path> DefaultDataDir(const std::function<const char*(const char*)>& env);

// Exit codes beyond the launch area's (ok 0, failed 1, bad input 2, internal 3, not saved 6).
inline constexpr int kExitNoDisplay = 4;  // SDL's video could not start: no display to open a window on
inline constexpr int kExitNoGl = 5;       // no OpenGL 3.3 core context

// A frame's length after a stall (a dragged window, a breakpoint) counts as this much, so the game does not leap.
inline constexpr double kMaxFrameSeconds = 0.1;
// Real frame lengths are clamped into [0, kMaxFrameSeconds].
double ClampFrameSeconds(double seconds);

// Plays the game in a window. `drawer` draws each frame (a clear to the camera's colour when null). Messages go to
// `err`; returns the exit code.
int RunDesktop(const DesktopOptions& options, const launch::GameEntry& game, std::ostream& err,
               std::unique_ptr<FrameDrawer> drawer = nullptr);

}  // namespace engine::desktop
