/*
 * Reads, sets and tweens a single x or y coordinate of an object. SlideAxis animates through the
 * other two functions, so AxisOf and SetAxis must choose between anchored and world position in
 * the same way.
 */
#include "frontend/widgets/axis_slide.h"

#include "platform/runtime.h"
#include "platform/ui/ui_rect.h"

namespace taxi {

std::optional<float> AxisOf(const engine::ObjectRef& object, Axis axis) {
  engine::SceneObject* o = object.Get();
  if (!o) return std::nullopt;
  if (auto* rect = o->GetComponent<engine::ui::UiRect>())
    return axis == Axis::X ? rect->AnchoredPosition().x : rect->AnchoredPosition().y;
  const engine::Vec3 p = o->WorldPosition();
  return axis == Axis::X ? p.x : p.y;
}

void SetAxis(engine::SceneObject& object, Axis axis, float value) {
  if (auto* rect = object.GetComponent<engine::ui::UiRect>()) {
    engine::ui::Vec2 p = rect->AnchoredPosition();
    (axis == Axis::X ? p.x : p.y) = value;
    rect->SetAnchoredPosition(p);
    return;
  }
  engine::Vec3 p = object.WorldPosition();
  (axis == Axis::X ? p.x : p.y) = value;
  object.SetWorldPosition(p);
}

engine::Tween SlideAxis(engine::Runtime& rt, const engine::ObjectRef& object, Axis axis, float to, double seconds) {
  engine::SceneObject* o = object.Get();
  if (!o) return {};
  engine::Tweens& tweens = rt.TweenSystem();
  // Two slides of one object would write against each other; with the earlier one ended, the new
  // slide starts from wherever the object is now.
  tweens.KillTarget(*o);
  // Only the sliding coordinate is tweened, so the other stays wherever it is put meanwhile. Real time: menus
  // animate while the game is paused.
  return tweens
      .Value([object, axis] { return AxisOf(object, axis).value_or(0.0f); },
             [object, axis](float value) {
               // The handle is looked up at each step, so a slide whose object is gone writes
               // nothing.
               if (engine::SceneObject* t = object.Get()) SetAxis(*t, axis, value);
             },
             to, seconds)
      .SetIndependent()
      .SetTarget(*o);
}

}  // namespace taxi
