#pragma once

#include "platform/math.h"

namespace engine::media {

// How a mover turns while it travels. Forward is +z and up is +y, as in Quat::FromEuler.
enum class Facing {
  None,  // keeps its rotation
  Yaw,   // turns about the vertical axis only (walkers, cars)
  Full,  // points along the travel direction, climbing or diving too (birds)
};

// The rotation whose forward (+z) points along `direction`, with no roll. `ok` is false (the mover keeps its
// rotation) for a zero direction, for a vertical one under Facing::Yaw, and for Facing::None.
struct Heading {
  bool ok = false;
  Quat rotation;
};
Heading LookRotation(const Vec3& direction, Facing facing);

// One leg of travel: from `from` towards `to`, at most `distance` metres (negative counts as 0).
struct LegStep {
  Vec3 position;    // where the mover ends up
  float travelled;  // metres moved, at most `distance`
  bool reached;     // it ended on `to`
};
LegStep StepTowards(const Vec3& from, const Vec3& to, float distance);

}  // namespace engine::media
