/*
 * Each frame multiplies a small yaw onto the left of the local rotation, so the turn is about the
 * parent's y axis.
 */
#include "frontend/garage/auto_rotation.h"

#include <cmath>

#include "platform/runtime.h"

namespace taxi {

void AutoRotation::OnFrame() {
  const double step = RT().Time().unscaledDeltaTime * degreesPerSecond;
  // A NaN multiplied into the rotation would stay there for good.
  if (!std::isfinite(step) || step == 0) return;
  engine::SceneObject& o = Object();
  o.SetLocalRotation(engine::Quat::FromEuler({0, static_cast<float>(step), 0}) * o.Local().localRotation);
}

}  // namespace taxi
