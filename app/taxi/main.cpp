#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "mediation/package_commands.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/game_drawer.h"
#include "platform/runtime.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"
#include "scenes/pause_actions.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::desktop::DesktopCommandLine cl =
      engine::desktop::ParseDesktopCommandLine(args, [](const char* name) { return std::getenv(name); });
  if (cl.help) {
    std::cout << engine::desktop::DesktopUsage();
    return engine::launch::kExitOk;
  }
  if (!cl.error.empty()) {
    std::cerr << "taxi: " << cl.error << "\n" << engine::desktop::DesktopUsage();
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
    return engine::desktop::RunDesktop(cl.options, game, std::cerr, std::make_unique<engine::desktop::GameDrawer>());
  } catch (const std::exception& e) {
    std::cerr << "taxi: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "taxi: internal error\n";
  }
  return engine::launch::kExitInternal;
}
