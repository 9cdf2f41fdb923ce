#pragma once

namespace engine::launch {

// The exit codes every frame source returns.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // a failed until, press or game command, or the time limit of a script run
inline constexpr int kExitBadInput = 2;  // bad command line, script, config or data folder (or one in use)
inline constexpr int kExitInternal = 3;  // an exception escaped the frame loop (after the prefs record and a save)
// The run went as scripted, but a save of the stored settings failed (the `save` records say why); 4 and 5 are the
// desktop's own.
inline constexpr int kExitNotSaved = 6;

}  // namespace engine::launch
