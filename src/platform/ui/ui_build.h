#pragma once

#include <string>

#include "platform/ui/ui_rect.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class Label;

// Pieces of screens built in code.

// A child of `parent` whose rectangle is `size` layout units, centred on the point `anchor` of the parent's
// rectangle (fractions of it), moved by `offset`.
SceneObject& AddBox(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                    bool active = true, Vec2 offset = {});
// A child of `parent` whose rectangle is the parent's.
SceneObject& AddFill(Runtime& rt, SceneObject& parent, const std::string& name, bool active = true);
// A box holding a label of `text` at `fontSize`, in the label's default colour.
Label& AddLabel(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
                Vec2 size, int fontSize = 40, Vec2 offset = {});

}  // namespace engine::ui
