#include "platform/headless/runner.h"

#include "platform/launch/run.h"

namespace engine::headless {

std::string Usage() {
  return "usage: taxi-sim [--scene NAME] [--data DIR] [--config FILE] [--pref KEY=VALUE]... [--seed N] [--fps N]\n"
         "                [--script FILE] [--trace FILE] [--max-seconds S] [--audio-out FILE.wav]\n";
}

// The launch area's run with no hooks is exactly the simulated one.
int Run(const launch::RunOptions& options, const launch::GameEntry& game, std::ostream& err) {
  launch::RunHooks hooks;
  hooks.program = "taxi-sim";
  return launch::Run(options, game, err, hooks);
}

}  // namespace engine::headless
