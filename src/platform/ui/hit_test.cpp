/*
 * Finds the button under a point in two stages: a walk through each layer, front layer first,
 * picks the object that catches the point, then a climb through its parents looks for a pressable
 * button. The first layer that catches anything settles the answer.
 */
#include "platform/ui/hit_test.h"

#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_walk.h"

namespace engine::ui {
namespace {

Button* PressableOn(const SceneObject& object) {
  for (Button* b : object.GetComponents<Button>())
    if (b->Pressable()) return b;
  return nullptr;
}

bool Catches(const SceneObject& object) {
  if (PressableOn(object)) return true;
  for (const Image* image : object.GetComponents<Image>())
    if (image->IsActiveAndEnabled() && image->RaycastTarget()) return true;
  return false;
}

}  // namespace

Button* HitTest(Runtime& rt, float x, float y, int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return nullptr;
  const Vec2 window{static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
  // In a window 600 high, a point 100 below the top edge becomes y = 500.
  const Vec2 point{x, window.y - y};  // the layout's y runs up
  const std::vector<const ScreenLayer*> layers = LayersBackToFront(rt);
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    // Back to front inside the layer: the last object that catches the point is the frontmost.
    SceneObject* caught = nullptr;
    WalkLayer(**it, window, [&](const UiNode& node) {
      if (node.rect.Contains(point) && node.clip.Contains(point) && Catches(*node.object)) caught = node.object;
    });
    if (!caught) continue;
    for (const SceneObject* o = caught; o; o = o->Parent()) {
      if (Button* b = PressableOn(*o)) return b;
      // Tested after the button check, so a button on the layer's own object still counts but
      // nothing above it does.
      if (o == &(*it)->Object()) break;
    }
    // Caught without a button: the press is blocked, not passed to layers behind.
    return nullptr;
  }
  return nullptr;
}

}  // namespace engine::ui
