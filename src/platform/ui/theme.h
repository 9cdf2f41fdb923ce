#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/color.h"

namespace engine {
class Runtime;
}

namespace engine::ui {

// How one kind of UI surface is drawn: a sprite stretched as a nine-slice (its corners `border` sprite pixels wide,
// drawn `border` layout units wide) or, with no sprite, a flat rectangle of the colour with corners rounded by
// `radius` layout units (drawn as shapes, so it batches with text).
struct Look {
  std::string sprite;  // resource name under content/, without ".png"
  float border = 0;    // sprite pixels kept unstretched at each edge
  float radius = 0;    // layout units; for looks without a sprite
  Color color;         // the tint when the screen gives none
};

// The UI skin every screen is drawn with: colours, corner looks, font sizes, spacing and the text fitting limits.
// Read from the theme document (content/ui/theme.json); every value has a built-in default so that a missing or
// broken document still draws a usable UI.
struct Theme {
  // UI font files, first readable one wins; the caller's own font is the last fall-back.
  std::vector<std::string> fonts;
  std::map<std::string, Color, std::less<>> colors;
  std::map<std::string, Look, std::less<>> looks;
  std::map<std::string, float, std::less<>> fontSizes;  // layout units
  std::map<std::string, float, std::less<>> spacing;    // layout units
  // Text shrinks to fit its box down to max(minTextScale x its size, minTextPixels), then wraps.
  float minTextScale = 0.6f;
  float minTextPixels = 11;
  // A held button is drawn this much smaller, easing over pressSeconds.
  float pressScale = 0.94f;
  float pressSeconds = 0.08f;
  // Hover lightens a button's colour towards white by this share.
  float hoverLighten = 0.12f;
  // Titles' shadow, in layout units down and right.
  float shadowOffset = 3;

  // The named colour, else `fallback`.
  Color ColorOr(std::string_view name, const Color& fallback) const;
  // The named colour; opaque magenta (loud on purpose) when the theme lacks it.
  Color ColorOf(std::string_view name) const { return ColorOr(name, {1, 0, 1, 1}); }
  const Look* FindLook(std::string_view name) const;
  float FontSize(std::string_view name, float fallback) const;
  float Spacing(std::string_view name, float fallback) const;

  // The theme with the built-in values only.
  static Theme Defaults();
};

// "#RRGGBB" or "#RRGGBBAA"; nullopt for anything else.
std::optional<Color> ParseHexColor(std::string_view text);

// Reads a theme document over the built-in defaults: nothing, with `error` saying where, when it is not a valid
// theme (unknown keys, wrong types, bad colours, looks naming an unknown colour).
std::optional<Theme> ReadTheme(std::string_view text, std::string* error);

// The runtime's theme: read from "ui/theme.json" under the content folder on first use; when that fails, the
// reason is logged once and the built-in defaults are used.
const Theme& ThemeOf(Runtime& rt);
// Replaces the runtime's theme (tests, tools).
void SetTheme(Runtime& rt, Theme theme);

}  // namespace engine::ui
