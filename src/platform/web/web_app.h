#pragma once

#include <iosfwd>
#include <memory>

#include "platform/desktop/frame_drawer.h"
#include "platform/launch/game_entry.h"
#include "platform/launch/run_options.h"

namespace engine::web {

// The UI font in the page's packed files (app/taxi-web/CMakeLists.txt packs it there).
inline constexpr const char* kPackedFont = "/fonts/DejaVuSans.ttf";

// Exit codes beyond the runner's, as the desktop's.
inline constexpr int kExitNoGl = 5;  // no WebGL 2 context on the page's canvas

// Plays the game on the page's canvas ("#game"): WebGL 2 at the device pixel ratio, following resizes and
// orientation changes (the game is told the orientation); touch (several fingers at once), the mouse and keys; the
// desktop's sound mixer on Web Audio; the page hidden or left counts as focus lost (the level pauses, the sound
// mutes). The engine's frames run one per animation frame of the browser: the
// runner's loop waits for the next one between frames. The stored settings and every other file in the data
// folder are copied to the browser's lasting storage after each save. Messages go to `err`; returns the exit code
// (only once the page is closed or the game quits).
int RunWeb(const launch::RunOptions& options, const launch::GameEntry& game, std::ostream& err,
           std::unique_ptr<desktop::FrameDrawer> drawer);

}  // namespace engine::web
