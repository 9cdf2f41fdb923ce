#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/launch/game_entry.h"

namespace taxi {

// The runner's game commands on a running parking level:
//   warp taxi bay|spawn|PATH   the taxi at rest squarely in the level's bay heading along it, at its spawn point, or
//                              at the object at PATH with its heading (an obstacle's path touches it)
//   drive bay                  the autopilot parks the taxi in the bay's centre, inside all four corner volumes;
//                              done once the fill indicator is full or the level is complete
// nullopt when the words are not one of these and no parking level is running (the ride's commands take them).
std::optional<engine::launch::GameCommandResult> RunParkingCommand(engine::Runtime& rt,
                                                                   const std::vector<std::string>& words);

}  // namespace taxi
