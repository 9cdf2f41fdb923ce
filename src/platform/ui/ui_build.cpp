/*
 * Builds the common pieces of a screen from scene objects and their components. AddBox, AddFill
 * and AddSpan create an object with its UiRect, and the other functions put labels, images and
 * buttons on top of these. Colours and font sizes come from the runtime's theme as it is at the
 * time of the call, with literal values where the theme lacks a name.
 */
#include "platform/ui/ui_build.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/theme.h"

namespace engine::ui {

SceneObject& AddBox(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size, bool active,
                    Vec2 offset) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  // The pivot follows the anchor, so a box anchored at a corner of its parent hangs by its own
  // matching corner. An anchor outside the parent is clamped for the pivot only: (1.2, 0.5) gives
  // the pivot (1, 0.5).
  const Vec2 pivot{std::clamp(anchor.x, 0.0f, 1.0f), std::clamp(anchor.y, 0.0f, 1.0f)};
  o.AddComponent<UiRect>(anchor, anchor, pivot, offset, size);
  return o;
}

SceneObject& AddFill(Runtime& rt, SceneObject& parent, const std::string& name, bool active) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  // With the anchors at opposite corners the size is added to the parent's span, so 0 means
  // exactly as large as the parent.
  o.AddComponent<UiRect>(Vec2{0, 0}, Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{}, Vec2{0, 0});
  return o;
}

SceneObject& AddSpan(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 from, Vec2 to, Vec2 inset) {
  SceneObject& o = rt.CreateObject(name, &parent, true);
  // Where an axis spans (from != to) the inset comes off both ends; where it does not, `inset` is the plain size.
  const Vec2 size{from.x == to.x ? inset.x : -2 * inset.x, from.y == to.y ? inset.y : -2 * inset.y};
  // From (0, 1) to (1, 1) with an inset of (10, 40), x spans and gets -20, 10 off each end, while
  // y does not and gets a plain height of 40.
  o.AddComponent<UiRect>(from, to, Vec2{0.5f, 0.5f}, Vec2{}, size);
  return o;
}

Label& AddLabel(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
                Vec2 size, int fontSize, Vec2 offset) {
  return AddBox(rt, parent, name, anchor, size, true, offset).AddComponent<Label>(text, fontSize);
}

SceneObject& AddBackdrop(Runtime& rt, SceneObject& layer, const std::string& name, const std::string& look) {
  SceneObject& o = AddFill(rt, layer, name);
  o.GetComponent<UiRect>()->SetOutsideSafeArea(true);
  const Theme& theme = ThemeOf(rt);
  const Look* l = theme.FindLook(look);
  // A look the theme lacks falls back on the colour "backdrop", and on the literal only when that
  // is missing too.
  auto& image = o.AddComponent<Image>("", l ? l->color : theme.ColorOr("backdrop", {0, 0, 0, 0.65f}));
  image.SetLook(look);
  return o;
}

SceneObject& AddPanel(Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                      const std::string& look, bool active) {
  SceneObject& o = AddBox(rt, parent, name, anchor, size, active);
  const Theme& theme = ThemeOf(rt);
  const Look* l = theme.FindLook(look);
  o.AddComponent<Image>("", l ? l->color : theme.ColorOr("panel", {0.1f, 0.15f, 0.22f, 0.95f})).SetLook(look);
  return o;
}

SceneObject& AddDialog(Runtime& rt, SceneObject& layer, Vec2 size, const std::string& panelName) {
  // The backdrop is a sibling of the panel, not its parent. The caller gets only the panel, so
  // taking the dialog away means removing the backdrop from the layer as well.
  AddBackdrop(rt, layer);
  return AddPanel(rt, layer, panelName, {0.5f, 0.5f}, size);
}

Label& AddTitle(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
                Vec2 size, int fontSize) {
  const Theme& theme = ThemeOf(rt);
  // A font size of 0 or less asks for the theme's. Labels hold whole sizes, so that one is
  // rounded: 27.6 becomes 28.
  const int px = fontSize > 0 ? fontSize : static_cast<int>(std::lround(theme.FontSize("title", 64)));
  Label& label = AddLabel(rt, parent, name, text, anchor, size, px);
  label.SetColor(theme.ColorOr("title", Color::White()));
  label.SetShadow(true);
  return label;
}

Button& AddButton(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& caption, Vec2 anchor,
                  Vec2 size, const std::string& style, bool active) {
  const Theme& theme = ThemeOf(rt);
  SceneObject& o = AddBox(rt, parent, name, anchor, size, active);
  // The style chooses only the tint, while the look is "button" for every style. An unknown style
  // takes the theme's "button" colour, then the literal.
  o.AddComponent<Image>("", theme.ColorOr(style, theme.ColorOr("button", {0.2f, 0.4f, 0.85f, 1}))).SetLook("button");
  auto& button = o.AddComponent<Button>();
  // The caption keeps clear of the button's rounded edge.
  const float pad = theme.Spacing("padding", 16);
  // With a padding of 16 the caption gives up 16 units at the left and right and 8 at the top and
  // bottom, so a 200 x 60 button leaves it 168 x 44.
  SceneObject& text = AddSpan(rt, o, "Label", {0, 0}, {1, 1}, {pad, pad * 0.5f});
  Label& label = text.AddComponent<Label>(caption, static_cast<int>(std::lround(theme.FontSize("button", 34))));
  label.SetColor(theme.ColorOr("text", Color::White()));
  return button;
}

Button& AddIconButton(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& icon, Vec2 anchor,
                      float size, const std::string& style, bool active) {
  const Theme& theme = ThemeOf(rt);
  SceneObject& o = AddBox(rt, parent, name, anchor, {size, size}, active);
  o.AddComponent<Image>("", theme.ColorOr(style, theme.ColorOr("button", {0.2f, 0.4f, 0.85f, 1}))).SetLook("button");
  auto& button = o.AddComponent<Button>();
  // The icon takes 62% of the side, centred: a button of 100 units has a 62 unit icon with 19 free
  // on each side.
  AddIcon(rt, o, "Icon", icon, {0.5f, 0.5f}, {size * 0.62f, size * 0.62f});
  return button;
}

// The icon is named without its folder: "coin" becomes the sprite "ui/coin".
SceneObject& AddIcon(Runtime& rt, SceneObject& parent, const std::string& name, const std::string& icon, Vec2 anchor,
                     Vec2 size, bool active) {
  SceneObject& o = AddBox(rt, parent, name, anchor, size, active);
  // A picture on a button lets the press through to it.
  o.AddComponent<Image>("ui/" + icon).SetRaycastTarget(false);
  return o;
}

}  // namespace engine::ui
