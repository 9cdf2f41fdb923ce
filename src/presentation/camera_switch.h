#pragma once

#include "platform/handle.h"

namespace taxi {

// Enables or disables the camera component on `object` or, failing that, on its first descendant that has one;
// false when there is none.
bool SwitchCamera(const engine::ObjectRef& object, bool on);

}  // namespace taxi
