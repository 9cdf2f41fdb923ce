#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "mediation/package_commands.h"
#include "platform/desktop/game_drawer.h"
#include "platform/headless/runner.h"
#include "platform/web/web_app.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"

// The page (index.html) starts the program with the arguments its address gives. With a script it is taxi-sim in
// the browser: the script plays on the simulated clock and the trace goes to the console. Without one the game
// plays on the page's canvas.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::headless::CommandLine cl = engine::headless::ParseCommandLine(args);
  if (!cl.error.empty()) {
    std::cerr << "taxi-web: " << cl.error << "\n";
    return engine::headless::kExitBadInput;
  }
  engine::headless::GameEntry game{taxi::RegisterGameScenes, taxi::kFirstScene, quantora::RunPackageCommand,
                                   taxi::RunGameCommand};
  try {
    if (cl.options.scriptFile) return engine::headless::Run(cl.options, game, std::cerr);
    return engine::web::RunWeb(
        cl.options, game, std::cerr,
        std::make_unique<engine::desktop::GameDrawer>(engine::web::kPackedFont, engine::web::kWebRenderOptions));
  } catch (const std::exception& e) {
    std::cerr << "taxi-web: internal error: " << e.what() << "\n";
  }
  return engine::headless::kExitInternal;
}
