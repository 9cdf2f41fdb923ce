#pragma once

#include <string>

#include "platform/ui/ui_rect.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class Button;
class Label;

// Pieces of screens built in code, drawn in the runtime's theme (ui::ThemeOf).

// A child of `parent` whose rectangle is `size` layout units at the point `anchor` of the parent's rectangle
// (fractions of it), moved by `offset`. The box's own point at the same fractions sits there (its centre at 0.5,
// its right edge at 1), so a box that is no bigger than its parent stays inside it however narrow the parent gets.
SceneObject& AddBox(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                    bool active = true, Vec2 offset = {});
// A child of `parent` whose rectangle is the parent's.
SceneObject& AddFill(Runtime& rt, SceneObject& parent, const std::string& name, bool active = true);
// A child of `parent` spanning it from the fraction `from` to `to` on each axis, less `inset` layout units at each
// of those edges: a row or column that grows and shrinks with its parent.
SceneObject& AddSpan(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 from, Vec2 to, Vec2 inset = {});
// A box holding a label of `text` at `fontSize`, in the label's default colour.
Label& AddLabel(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
                Vec2 size, int fontSize = 40, Vec2 offset = {});

// A screen-wide image of the theme's `look` behind the rest of a layer, over the ad bands too; it catches presses,
// so nothing under it can be pressed (a dialog's dimmed backdrop).
SceneObject& AddBackdrop(Runtime& rt, SceneObject& layer, const std::string& name = "Backdrop",
                         const std::string& look = "backdrop");
// A box drawn as the theme's `look` ("panel", "card", "chip").
SceneObject& AddPanel(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                      const std::string& look = "panel", bool active = true);
// A dialog on `layer`: the dimmed backdrop, then a panel of `size` in the middle; returns the panel, which the
// dialog's title, text and buttons go on.
SceneObject& AddDialog(Runtime& rt, SceneObject& layer, Vec2 size, const std::string& panelName = "Panel");
// A title: the theme's title colour and size (unless `fontSize` is given), with its shadow.
Label& AddTitle(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
                Vec2 size, int fontSize = 0);
// A button in the theme's button look, coloured by the theme colour `style` ("button", "primary", "danger",
// "secondary"), with its caption on the child "Label".
Button& AddButton(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& caption, Vec2 anchor,
                  Vec2 size, const std::string& style = "button", bool active = true);
// A square icon button: the theme's look in `style` with the picture "ui/<icon>" on the child "Icon".
Button& AddIconButton(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& icon, Vec2 anchor,
                      float size, const std::string& style = "button", bool active = true);
// The picture "ui/<icon>" in a box.
SceneObject& AddIcon(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& icon, Vec2 anchor,
                     Vec2 size, bool active = true);

}  // namespace engine::ui
