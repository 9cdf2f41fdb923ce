#include "platform/desktop/pointer_hit_test.h"

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_rect.h"

namespace engine::desktop {
namespace {

// The nearest screen layer of an object, or null when it has none or a layer on the way up is hidden.
const ui::ScreenLayer* VisibleLayer(const SceneObject& object) {
  const ui::ScreenLayer* nearest = nullptr;
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    if (const auto* layer = o->GetComponent<ui::ScreenLayer>()) {
      if (!layer->Visible() || !layer->IsActiveAndEnabled()) return nullptr;
      if (!nearest) nearest = layer;
    }
  }
  return nearest;
}

// Walks the live objects in creation order and keeps the last hit of the highest sort order: later objects draw on
// top of earlier ones in the same layer.
template <class T, class Usable>
T* Frontmost(Runtime& rt, float x, float y, int width, int height, ui::Rect* rectOut, Usable usable) {
  const ui::Vec2 screen{static_cast<float>(width), static_cast<float>(height)};
  const ui::Vec2 point{x, static_cast<float>(height) - y};  // layout rectangles have their origin bottom left
  T* best = nullptr;
  int bestOrder = 0;
  for (SceneObject* object : rt.LiveObjects()) {
    if (!object->ActiveInHierarchy() || object->IsDestroyed()) continue;
    T* candidate = object->GetComponent<T>();
    const ui::UiRect* rect = object->GetComponent<ui::UiRect>();
    if (!candidate || !rect || !usable(*candidate)) continue;
    const ui::ScreenLayer* layer = VisibleLayer(*object);
    if (!layer) continue;
    const ui::Rect r = rect->ScreenRect(screen);
    if (!r.Contains(point)) continue;
    if (!best || layer->SortOrder() >= bestOrder) {
      best = candidate;
      bestOrder = layer->SortOrder();
      if (rectOut) *rectOut = r;
    }
  }
  return best;
}

}  // namespace

ui::Button* PointerHitTest(Runtime& rt, float x, float y, int windowWidth, int windowHeight) {
  return Frontmost<ui::Button>(rt, x, y, windowWidth, windowHeight, nullptr,
                               [](const ui::Button& b) { return b.Pressable(); });
}

ui::Slider* SliderHitTest(Runtime& rt, float x, float y, int windowWidth, int windowHeight, ui::Rect* rect) {
  return Frontmost<ui::Slider>(rt, x, y, windowWidth, windowHeight, rect,
                               [](const ui::Slider& s) { return s.Interactable() && s.IsActiveAndEnabled(); });
}

}  // namespace engine::desktop
