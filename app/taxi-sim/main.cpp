#include <iostream>
#include <string>
#include <vector>

#include "mediation/package_commands.h"
#include "platform/headless/runner.h"
#include "platform/runtime.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::headless::CommandLine cl = engine::headless::ParseCommandLine(args);
  if (cl.help) {
    std::cout << engine::headless::Usage();
    return engine::headless::kExitOk;
  }
  if (!cl.error.empty()) {
    std::cerr << "taxi-sim: " << cl.error << "\n" << engine::headless::Usage();
    return engine::headless::kExitBadInput;
  }
#ifdef NDEBUG
  // Shipped builds log a programmer error that the game can reach and go on; debug builds stop at it.
  engine::InstallRefusingAssertHandler();
#endif
  engine::headless::GameEntry game{taxi::RegisterGameScenes, taxi::kFirstScene, quantora::RunPackageCommand,
                                   taxi::RunGameCommand};
  // Run catches what escapes the frame loop itself; this catches what escapes before or after it.
  try {
    return engine::headless::Run(cl.options, game, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "taxi-sim: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "taxi-sim: internal error\n";
  }
  return engine::headless::kExitInternal;
}
