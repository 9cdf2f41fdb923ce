#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/driving/road_network.h"
#include "platform/launch/game_entry.h"

namespace taxi {

// The road network of the chapter the gameplay scene plays, kept per runtime for the runner's drives.
struct ChapterRoads {
  std::shared_ptr<const engine::RoadNetwork> roads;
  // The ground's extent inside the walls at the world's edge (see WorldBuild); zero when not known.
  engine::Vec3 boundsMin, boundsMax;
};

// The runner's game commands on the gameplay scene:
//   warp taxi pickup|dropoff|spawn|PATH   the taxi at rest at the running level's current pickup or drop-off point,
//                                         its spawn point, or the object at PATH
//   warp taxi edge                        the taxi at rest on the road that comes nearest the world's edge, facing
//                                         the wall there
//   warp other danger|sight|away|hit      the level's second car behind the taxi: inside the danger zone, inside
//                                         the sight zone only, outside both, or onto the taxi's contact volume
//   drive pickup|dropoff                  the autopilot drives the taxi into the current point; done once the level
//                                         has taken the arrival (and the car is at rest or held by the scene)
//   control throttle|brake|left|right on|off   the first active on-screen driving controls (the driving layer's)
engine::launch::GameCommandResult RunGameCommand(engine::Runtime& rt, const std::vector<std::string>& words);

}  // namespace taxi
