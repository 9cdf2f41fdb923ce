/*
 * Turns the theme document into a Theme and keeps the result with the runtime. ThemeOf loads the
 * text on first use and passes it to ReadTheme, which has Read lay the document's values over
 * Theme::Defaults. Values that break a rule go to jd::Fail, and when reading yields no theme
 * ThemeOf takes the defaults as a whole, not a mix of both. The theme sits in a ThemeSlot, which
 * SetTheme can also fill or replace.
 */
#include "platform/ui/theme.h"

#include <cmath>
#include <memory>

#include "platform/json_document.h"
#include "platform/runtime.h"

namespace engine::ui {
namespace {

namespace jd = json_document;

constexpr int kMaxDepth = 8;

// Only for literals that are known to parse: the result is dereferenced without a check.
Color Hex(const char* text) { return *ParseHexColor(text); }

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which
// ParseHexColor tests before it combines two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Color ReadColor(const nlohmann::json& value, const std::string& where) {
  if (!value.is_string()) jd::Fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
  std::optional<Color> c = ParseHexColor(value.get<std::string>());
  // The code after a jd::Fail call counts on it not returning: here the next line dereferences the
  // optional.
  if (!c) jd::Fail(where, "\"" + value.get<std::string>() + "\" is not a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
  return *c;
}

// Both bounds are allowed values, so a range of 0 to 256 accepts 0 and 256 themselves.
float ReadSize(const nlohmann::json& value, const std::string& where, float min, float max) {
  const float v = jd::Number(value, where);
  if (v < min || v > max) jd::Fail(where, "out of range");
  return v;
}

// Names of sprites stay inside the content folder.
std::string ReadSprite(const nlohmann::json& value, const std::string& where) {
  if (!value.is_string()) jd::Fail(where, "expected a sprite name");
  std::string s = value.get<std::string>();
  // The test for ".." looks at the whole name, not at path parts, so "a..b" is refused as well.
  if (s.empty() || s.front() == '/' || s.find("..") != std::string::npos)
    jd::Fail(where, "a sprite is a relative name inside the content folder");
  return s;
}

Theme Read(const nlohmann::json& root) {
  Theme t = Theme::Defaults();
  jd::OnlyKeys(root,
               {"fonts", "text", "press", "hoverLighten", "shadowOffset", "colors", "looks", "fontSizes", "spacing"},
               "theme");
  if (auto it = root.find("fonts"); it != root.end()) {
    if (!it->is_array() || it->empty()) jd::Fail("fonts", "expected a list of font files");
    // A font list in the document replaces the built-in one. The maps below work by key instead:
    // entries the document does not name keep their defaults.
    t.fonts.clear();
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string()) jd::Fail("fonts[" + std::to_string(i) + "]", "expected a file name");
      t.fonts.push_back((*it)[i].get<std::string>());
    }
  }
  if (auto it = root.find("text"); it != root.end()) {
    jd::OnlyKeys(*it, {"minScale", "minPixels"}, "text");
    t.minTextScale = ReadSize(jd::Member(*it, "minScale", "text"), "text.minScale", 0.1f, 1);
    t.minTextPixels = ReadSize(jd::Member(*it, "minPixels", "text"), "text.minPixels", 1, 200);
  }
  if (auto it = root.find("press"); it != root.end()) {
    jd::OnlyKeys(*it, {"scale", "seconds"}, "press");
    t.pressScale = ReadSize(jd::Member(*it, "scale", "press"), "press.scale", 0.5f, 1);
    t.pressSeconds = ReadSize(jd::Member(*it, "seconds", "press"), "press.seconds", 0, 2);
  }
  if (auto it = root.find("hoverLighten"); it != root.end()) t.hoverLighten = ReadSize(*it, "hoverLighten", 0, 1);
  if (auto it = root.find("shadowOffset"); it != root.end()) t.shadowOffset = ReadSize(*it, "shadowOffset", 0, 50);
  // Colours have to be read before the looks, because a look may name a colour that only this
  // document defines.
  if (auto it = root.find("colors"); it != root.end()) {
    if (!it->is_object()) jd::Fail("colors", "expected an object");
    for (auto c = it->begin(); c != it->end(); ++c) t.colors[c.key()] = ReadColor(c.value(), "colors." + c.key());
  }
  for (const char* group : {"fontSizes", "spacing"}) {
    auto it = root.find(group);
    if (it == root.end()) continue;
    if (!it->is_object()) jd::Fail(group, "expected an object");
    // Must stay a reference, so that the loop below writes into the theme and not into a copy of
    // the map.
    auto& into = std::string_view(group) == "fontSizes" ? t.fontSizes : t.spacing;
    for (auto v = it->begin(); v != it->end(); ++v)
      into[v.key()] = ReadSize(v.value(), std::string(group) + "." + v.key(), 0, 1000);
  }
  if (auto it = root.find("looks"); it != root.end()) {
    if (!it->is_object()) jd::Fail("looks", "expected an object");
    for (auto l = it->begin(); l != it->end(); ++l) {
      const std::string where = "looks." + l.key();
      jd::OnlyKeys(l.value(), {"sprite", "border", "radius", "color"}, where);
      // Starts empty, not from the built-in look of the same name: a "button" look that gives only
      // a colour loses the default sprite and border.
      Look look;
      if (auto s = l->find("sprite"); s != l->end()) look.sprite = ReadSprite(*s, where + ".sprite");
      if (auto b = l->find("border"); b != l->end()) look.border = ReadSize(*b, where + ".border", 0, 256);
      if (auto r = l->find("radius"); r != l->end()) look.radius = ReadSize(*r, where + ".radius", 0, 256);
      const nlohmann::json& color = jd::Member(l.value(), "color", where);
      if (!color.is_string()) jd::Fail(where + ".color", "expected a colour name or \"#RRGGBB\"");
      const std::string name = color.get<std::string>();
      if (!name.empty() && name.front() == '#') {
        look.color = ReadColor(color, where + ".color");
      } else {
        auto known = t.colors.find(name);
        if (known == t.colors.end()) jd::Fail(where + ".color", "no colour named \"" + name + "\"");
        // The colour is copied, so a look keeps no link to the name. For the same reason a
        // document that changes the colour "button" but gives no "button" look leaves the built-in
        // look with its default colour.
        look.color = known->second;
      }
      t.looks[l.key()] = look;
    }
  }
  return t;
}

struct ThemeSlot {
  std::unique_ptr<Theme> theme;
};

}  // namespace

std::optional<Color> ParseHexColor(std::string_view text) {
  // The size is tested first, so front() is not reached on an empty text. Lengths 7 and 9 leave an
  // even number of digits after the '#', which keeps text[i + 1] in range below.
  if ((text.size() != 7 && text.size() != 9) || text.front() != '#') return std::nullopt;
  // Alpha starts at 1 and stays there when the text has only six digits.
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two digits make one byte: in "#FFCB2E" the pair "CB" is 12 * 16 + 11 = 203, which gives a
    // green of about 0.796.
    channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

Color Theme::ColorOr(std::string_view name, const Color& fallback) const {
  auto it = colors.find(name);
  return it == colors.end() ? fallback : it->second;
}

// Null when the theme has no such look, so callers need a fall-back. The pointer leads into this
// theme's map and must not outlive the theme.
const Look* Theme::FindLook(std::string_view name) const {
  auto it = looks.find(name);
  return it == looks.end() ? nullptr : &it->second;
}

float Theme::FontSize(std::string_view name, float fallback) const {
  auto it = fontSizes.find(name);
  return it == fontSizes.end() ? fallback : it->second;
}

float Theme::Spacing(std::string_view name, float fallback) const {
  auto it = spacing.find(name);
  return it == spacing.end() ? fallback : it->second;
}

Theme Theme::Defaults() {
  Theme t;
  t.fonts = {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf",
             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  t.colors = {{"text", Hex("#FFFFFF")},      {"textDark", Hex("#1D2330")},   {"title", Hex("#FFCB2E")},
              {"panel", Hex("#1C2637FF")},   {"backdrop", Hex("#000000A8")}, {"button", Hex("#2F6FDE")},
              {"primary", Hex("#2FA95A")},   {"danger", Hex("#D64545")},     {"secondary", Hex("#3B4A60")},
              {"disabled", Hex("#6B7380")},  {"shadow", Hex("#000000B0")},   {"coin", Hex("#FFC928")},
              {"card", Hex("#26344AF0")},    {"chip", Hex("#101826C8")},     {"bar", Hex("#FFCB2E")},
              {"barTrack", Hex("#0B1220C0")}};
  // Copies from t.colors, so the colours must be filled in before this runs. The name must be one
  // of those above: operator[] adds a new entry for a name it does not find.
  auto look = [&](const char* sprite, float border, const char* color) {
    return Look{sprite, border, 0, t.colors[color]};
  };
  // No "plain" look: without the document, images a screen gives no look stay flat rectangles.
  t.looks = {{"button", look("ui/button", 20, "button")},
             {"panel", look("ui/panel", 28, "panel")},
             {"card", look("ui/panel", 28, "card")},
             {"chip", Look{"", 0, 14, t.colors["chip"]}},
             {"frame", Look{"ui/frame", 24, 0, Color{1, 1, 1, 0.88f}}},
             {"backdrop", look("", 0, "backdrop")}};
  t.fontSizes = {{"title", 64}, {"heading", 44}, {"button", 34}, {"body", 30}, {"small", 24}};
  t.spacing = {{"margin", 28}, {"gap", 18}, {"padding", 16}};
  return t;
}

std::optional<Theme> ReadTheme(std::string_view text, std::string* error) {
  return jd::ReadDocument<Theme>(text, "ui/theme.json", kMaxDepth, error, Read);
}

const Theme& ThemeOf(Runtime& rt) {
  ThemeSlot& slot = rt.Statics<ThemeSlot>();
  // The slot is filled whether reading succeeds or fails, so later calls neither load the document
  // nor log again. If SetTheme came first, the document is not read at all.
  if (!slot.theme) {
    std::string error;
    std::optional<Theme> read;
    if (std::optional<std::string> text = rt.Content().LoadText("ui/theme.json"))
      read = ReadTheme(*text, &error);
    else
      error = "ui/theme.json not found in " + rt.Content().Dir().string();
    if (!read) rt.Log("Theme: " + error + "; the built-in skin is used");
    slot.theme = std::make_unique<Theme>(read ? std::move(*read) : Theme::Defaults());
  }
  return *slot.theme;
}

// Destroys the theme held before, so references from ThemeOf and pointers from FindLook taken
// earlier are no longer valid. Fetch the theme again after this call instead of keeping it.
void SetTheme(Runtime& rt, Theme theme) { rt.Statics<ThemeSlot>().theme = std::make_unique<Theme>(std::move(theme)); }

}  // namespace engine::ui
