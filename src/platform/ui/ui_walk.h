#pragma once

#include <functional>
#include <vector>

#include "platform/ui/ui_rect.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class ScreenLayer;

// What the drawing and the pointer both see of one UI object, in window pixels (origin bottom left, y up).
struct UiNode {
  SceneObject* object = nullptr;
  const ScreenLayer* layer = nullptr;
  float scale = 1;  // pixels per layout unit
  Rect rect;        // its UiRect's rectangle (the parent's when it has none), moved by the scroll views above it
  Rect clip;        // what its scroll-view ancestors leave visible; the whole window when none
};

// The screen layers that show: active and enabled, on objects active in the hierarchy, visible themselves and under
// no hidden layer. Back to front: ascending sort order, creation order among equals.
std::vector<const ScreenLayer*> LayersBackToFront(Runtime& rt);

// Visits a layer's objects active in the hierarchy, back to front: each object before its children, children in
// order. Objects carrying a ScreenLayer of their own are left out with their subtree (they draw as their own layer).
// Objects wholly clipped away are still visited (with an empty clip) so that callers can decide.
void WalkLayer(const ScreenLayer& layer, Vec2 windowSize, const std::function<void(const UiNode&)>& visit);

// The part of both rectangles; width or height 0 when they do not overlap.
Rect Intersect(const Rect& a, const Rect& b);

// How far a scroll view moves its content: position 0 on an axis lines the content's low edge up with the
// viewport's, 1 its high edge; axes where the content fits the viewport do not move.
Vec2 ScrollShift(Vec2 normalizedPosition, const Rect& viewport, const Rect& content);

}  // namespace engine::ui
