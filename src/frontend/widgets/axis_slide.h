#pragma once

#include <optional>

#include "platform/handle.h"
#include "platform/tweens.h"

namespace engine {
class Runtime;
}

namespace taxi {

// Slides of one coordinate of menu objects. A UI object (one with a UiRect) moves by its anchored position, any other
// object by its world position, so a button and its marker must be of the same kind.
enum class Axis { X, Y };

// The coordinate of `object` on `axis`; nothing when the handle is empty.
std::optional<float> AxisOf(const engine::ObjectRef& object, Axis axis);
// Sets it at once.
void SetAxis(engine::SceneObject& object, Axis axis, float value);
// Tweens it to `to` over `seconds` of real time (0 arrives at the next tween step), ending the object's earlier tweens
// first. An inactive handle when the object is gone.
engine::Tween SlideAxis(engine::Runtime& rt, const engine::ObjectRef& object, Axis axis, float to, double seconds);

}  // namespace taxi
