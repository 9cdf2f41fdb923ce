#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/launch/game_entry.h"

namespace taxi {

// The runner's game commands in free mode, offered while a FreeModeTaskEnabler is active (nullopt otherwise, and
// for any other words):
//   drive task      the autopilot drives the taxi into the first active task marker; done once the marker has
//                   been taken (the confirmation panel is up)
//   drive finish    into the running task's "Finish" volume; done once the taxi stands in it or the task is over
//   warp taxi task|finish|start   the taxi at rest in that marker, in that volume (along the road) or at the
//                   free-mode start pose
std::optional<engine::launch::GameCommandResult> RunFreeModeCommand(engine::Runtime& rt,
                                                                    const std::vector<std::string>& words);

// Where the free-mode driver is to go now: the running task's "Finish" volume, else the first task marker showing;
// nullptr when neither (no free mode, a panel up).
const engine::SceneObject* FreeModeDestination(engine::Runtime& rt);

}  // namespace taxi
