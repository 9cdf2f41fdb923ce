/*
 * Lists the showing layers in drawing order and walks one layer's object tree, handing each
 * object's pixel rectangle and clip to a callback. UiRect::ScreenRect takes no account of
 * scrolling, so the walk carries the scroll shift and the clip down the recursion and applies them
 * itself. A scroll view stores its content's shift before its children are visited, and the
 * content picks it up when the walk reaches it.
 */
#include "platform/ui/ui_walk.h"

#include <algorithm>
#include <unordered_map>

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/scroll_view.h"

namespace engine::ui {
namespace {

bool Shows(const ScreenLayer& layer) {
  if (!layer.IsActiveAndEnabled() || !layer.Visible()) return false;
  // Outer layers are asked only for Visible(), not whether they are enabled.
  for (const SceneObject* o = layer.Object().Parent(); o; o = o->Parent())
    for (const ScreenLayer* outer : o->GetComponents<ScreenLayer>())
      if (!outer->Visible()) return false;
  return true;
}

struct Walker {
  Vec2 window;
  const ScreenLayer* layer;
  float scale;
  const std::function<void(const UiNode&)>& visit;
  std::unordered_map<const SceneObject*, Vec2> contentShift;

  void Visit(SceneObject& object, const Rect& parentRect, Vec2 shift, const Rect& clip) {
    if (object.IsDestroyed() || !object.ActiveInHierarchy()) return;
    // `shift` is passed by value, so nested scroll views add up for a subtree while its siblings
    // stay unmoved.
    if (auto it = contentShift.find(&object); it != contentShift.end()) shift = shift + it->second;
    Rect rect = parentRect;
    // The layer's own object keeps `parentRect`, which WalkLayer sets to the layer's rectangle.
    if (const auto* r = object.GetComponent<UiRect>(); r && !object.GetComponent<ScreenLayer>()) {
      rect = r->ScreenRect(window);
      rect.x += shift.x;
      rect.y += shift.y;
    }
    visit(UiNode{&object, layer, scale, rect, clip});

    Rect childClip = clip;
    if (const auto* view = object.GetComponent<ScrollView>(); view && view->IsActiveAndEnabled()) {
      // Only the descendants get the narrowed clip; the scroll view's own node was visited with
      // the outer one.
      childClip = Intersect(clip, rect);
      if (SceneObject* content = view->Content().Get()) {
        if (const auto* contentRect = content->GetComponent<UiRect>()) {
          // Both rectangles carry just the shift from above, so ScrollShift compares them in the
          // same position and yields only this view's own part.
          Rect laidOut = contentRect->ScreenRect(window);
          laidOut.x += shift.x;
          laidOut.y += shift.y;
          contentShift[content] = ScrollShift(view->NormalizedPosition(), rect, laidOut);
        }
      }
    }
    for (SceneObject* child : object.Children()) {
      if (child->GetComponent<ScreenLayer>()) continue;
      Visit(*child, rect, shift, childClip);
    }
  }
};

}  // namespace

std::vector<const ScreenLayer*> LayersBackToFront(Runtime& rt) {
  std::vector<const ScreenLayer*> layers;
  for (SceneObject* object : rt.LiveObjects()) {
    if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
    for (const ScreenLayer* layer : object->GetComponents<ScreenLayer>())
      if (Shows(*layer)) layers.push_back(layer);
  }
  std::stable_sort(layers.begin(), layers.end(),
                   [](const ScreenLayer* a, const ScreenLayer* b) { return a->SortOrder() < b->SortOrder(); });
  return layers;
}

void WalkLayer(const ScreenLayer& layer, Vec2 windowSize, const std::function<void(const UiNode&)>& visit) {
  const Rect window{0, 0, windowSize.x, windowSize.y};
  Walker walker{windowSize, &layer, layer.ScaleFactor(windowSize), visit, {}};
  // The clip starts as the window, not the layer's rectangle, so objects laid out beyond the safe
  // area are not cut.
  walker.Visit(layer.Object(), layer.LayerRect(windowSize), {}, window);
}

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Vec2 ScrollShift(Vec2 normalizedPosition, const Rect& viewport, const Rect& content) {
  auto axis = [](float pos, float viewMin, float viewSize, float contentMin, float contentSize) {
    if (contentSize <= viewSize) return 0.0f;
    const float alignLow = viewMin - contentMin;
    const float alignHigh = (viewMin + viewSize) - (contentMin + contentSize);
    // Viewport 0 to 100, content at -200 and 300 long: alignLow is 200, alignHigh 0, so position
    // 0.5 moves it by 100, to -100 through 200. A position beyond 0 to 1 is not clamped here.
    return alignLow + (alignHigh - alignLow) * pos;
  };
  return {axis(normalizedPosition.x, viewport.x, viewport.width, content.x, content.width),
          axis(normalizedPosition.y, viewport.y, viewport.height, content.y, content.height)};
}

}  // namespace engine::ui
