#pragma once

#include <string>
#include <vector>

#include "platform/launch/game_entry.h"

namespace engine {

// The script's `control NAME on|off` as a game's hook receives it ({"control", NAME, "on"|"off"}): holds or lets go
// of that control (throttle, brake, left, right) of the first active on-screen driving controls and writes the
// `control` record (`name`, `on`, `object`). Done at once, or failed with why (no such controls, the control not
// taken, words of another shape).
launch::GameCommandResult RunControlCommand(Runtime& rt, const std::vector<std::string>& words);

}  // namespace engine
