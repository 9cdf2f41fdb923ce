/*
 * Creates child objects that already carry a UiRect, so that screens can be put together in code;
 * AddLabel goes through AddBox and adds its text component to the same object.
 */
#include "platform/ui/ui_build.h"

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/label.h"

namespace engine::ui {

SceneObject& AddBox(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size, bool active,
                    Vec2 offset) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  // Equal anchors shrink the anchor box to a point, which makes `size` the full size rather than
  // an addition.
  o.AddComponent<UiRect>(anchor, anchor, Vec2{0.5f, 0.5f}, offset, size);
  return o;
}

SceneObject& AddFill(Runtime& rt, SceneObject& parent, const std::string& name, bool active) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  o.AddComponent<UiRect>(Vec2{0, 0}, Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{}, Vec2{0, 0});
  return o;
}

Label& AddLabel(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
                Vec2 size, int fontSize, Vec2 offset) {
  return AddBox(rt, parent, name, anchor, size, true, offset).AddComponent<Label>(text, fontSize);
}

}  // namespace engine::ui
