/*
 * Turns anchors, pivot, offset and size into a pixel rectangle by climbing to the nearest ancestor
 * with a layer or UiRect and recursing through it, afresh at each call.
 */
#include "platform/ui/ui_rect.h"

#include "platform/scene_object.h"
#include "platform/ui/screen_layer.h"

namespace engine::ui {

float UiRect::ScaleFactor(Vec2 screenSize) const {
  for (const SceneObject* o = &Object(); o; o = o->Parent())
    if (const auto* layer = o->GetComponent<ScreenLayer>()) return layer->ScaleFactor(screenSize);
  return 1.0f;
}

Rect UiRect::ScreenRect(Vec2 screenSize) const {
  const Rect screen{0, 0, screenSize.x, screenSize.y};
  const SceneObject& self = Object();
  if (const auto* layer = self.GetComponent<ScreenLayer>()) return layer->LayerRect(screenSize);

  Rect parent = screen;
  for (const SceneObject* p = self.Parent(); p; p = p->Parent()) {
    if (const auto* layer = p->GetComponent<ScreenLayer>()) {
      // A layer fills its safe area, whether or not it has a UiRect.
      if (!outsideSafeArea_) parent = layer->LayerRect(screenSize);
      // The climb ends here even with outsideSafeArea_ set, which leaves `parent` as the whole
      // screen.
      break;
    }
    if (const auto* r = p->GetComponent<UiRect>()) {
      parent = r->ScreenRect(screenSize);
      break;
    }
  }

  const float scale = ScaleFactor(screenSize);
  const Vec2 boxMin = parent.Min() + Vec2::Scale(anchorMin_, parent.Size());
  const Vec2 boxMax = parent.Min() + Vec2::Scale(anchorMax_, parent.Size());
  const Vec2 boxSize = boxMax - boxMin;
  // Parent 200 wide at x 0, both anchors and pivot 1, size 50, scale 2: the anchor box is 0 wide
  // at 200, the size 100, the left edge 200 - 100 = 100.
  const Vec2 size = boxSize + size_ * scale;
  const Vec2 pivotPoint = boxMin + Vec2::Scale(boxSize, pivot_) + anchoredPosition_ * scale;
  const Vec2 min = pivotPoint - Vec2::Scale(size, pivot_);
  return {min.x, min.y, size.x, size.y};
}

}  // namespace engine::ui
