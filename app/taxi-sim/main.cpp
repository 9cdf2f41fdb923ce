#include <iostream>
#include <string>
#include <vector>

#include "mediation/package_commands.h"
#include "platform/headless/runner.h"
#include "platform/launch/run_options.h"
#include "platform/runtime.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"
#include "scenes/pause_actions.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::launch::CommandLine cl = engine::launch::ParseCommandLine(args);
  if (cl.help) {
    std::cout << engine::headless::Usage();
    return engine::launch::kExitOk;
  }
  if (!cl.error.empty()) {
    std::cerr << "taxi-sim: " << cl.error << "\n" << engine::headless::Usage();
    return engine::launch::kExitBadInput;
  }
#ifdef NDEBUG
  // Shipped builds log a programmer error that the game can reach and go on; debug builds stop at it.
  engine::InstallRefusingAssertHandler();
#endif
  engine::launch::GameEntry game{taxi::RegisterGameScenes, taxi::kFirstScene, quantora::RunPackageCommand,
                                 taxi::RunGameCommand};
  game.actions = taxi::PauseActions();
  // Run catches what escapes the frame loop itself; this catches what escapes before or after it.
  try {
    return engine::headless::Run(cl.options, game, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "taxi-sim: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "taxi-sim: internal error\n";
  }
  return engine::launch::kExitInternal;
}
