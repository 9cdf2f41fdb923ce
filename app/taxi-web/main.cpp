#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "mediation/package_commands.h"
#include "platform/desktop/game_drawer.h"
#include "platform/headless/runner.h"
#include "platform/launch/run_options.h"
#include "platform/web/web_app.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"
#include "scenes/pause_actions.h"

// The page (index.html) starts the program with the arguments its address gives. With a script it is taxi-sim in
// the browser: the script plays on the simulated clock and the trace goes to the console. Without one the game
// plays on the page's canvas.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::launch::CommandLine cl = engine::launch::ParseCommandLine(args);
  if (!cl.error.empty()) {
    std::cerr << "taxi-web: " << cl.error << "\n";
    return engine::launch::kExitBadInput;
  }
  engine::launch::GameEntry game{taxi::RegisterGameScenes, taxi::kFirstScene, quantora::RunPackageCommand,
                                 taxi::RunGameCommand};
  game.actions = taxi::PauseActions();
  try {
    if (cl.options.scriptFile) return engine::headless::Run(cl.options, game, std::cerr);
    return engine::web::RunWeb(cl.options, game, std::cerr,
                               std::make_unique<engine::desktop::GameDrawer>(engine::web::kPackedFont));
  } catch (const std::exception& e) {
    std::cerr << "taxi-web: internal error: " << e.what() << "\n";
  }
  return engine::launch::kExitInternal;
}
