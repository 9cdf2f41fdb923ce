#pragma once

#include <iosfwd>
#include <string>

#include "platform/launch/exit_codes.h"
#include "platform/launch/game_entry.h"
#include "platform/launch/run_options.h"

namespace engine::headless {

// taxi-sim's usage text (the launch area's command line, --fps included).
std::string Usage();

// taxi-sim's frame source: plays the game with no window on a simulated clock, every frame 1/fps of a second, the
// script's commands in each frame's input step and the trace to --trace or standard output. Messages go to `err`;
// returns the exit code.
int Run(const launch::RunOptions& options, const launch::GameEntry& game, std::ostream& err);

}  // namespace engine::headless
