/*
 * Turns the UI tree into batched quads and triangles. Draw walks the layers from back to front and
 * DrawNode paints each visible node's images, sliders and labels through one UiBatch; DrawPicture
 * and DrawDiagnostics each run a whole pass of their own, so they cannot be called inside another.
 * Solid shapes sample a fully covered spot of the font atlas, which lets them share draw calls
 * with text. Sprites are loaded on first use and cached by name. Init must succeed first; until
 * then the drawing calls return at once.
 */
#include "platform/render/ui_renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "platform/render/font_texture.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_walk.h"

namespace engine::render {
namespace {

using ui::Rect;

constexpr float kSolidUv = 1.0f / FontAtlas::kSize;  // inside the atlas's full-coverage block
const Color kDefaultButton{0.85f, 0.85f, 0.85f, 1};
const Color kSliderTrack{0.25f, 0.25f, 0.25f, 0.9f};
const Color kSliderFill{0.2f, 0.55f, 0.95f, 1};
const Color kSliderHandle{0.95f, 0.95f, 0.95f, 1};

// Written as "not greater than" so that a NaN size counts as empty too.
bool Empty(const Rect& r) { return !(r.width > 0) || !(r.height > 0); }

}  // namespace

// Disabled wins over pressed. Disabled white becomes 1 + (0.5 - 1) * 0.7 = 0.65 per channel with
// alpha 0.6; pressed white becomes 0.7 and keeps its alpha.
Color ButtonTint(const Color& c, bool pressed, bool disabled) {
  if (disabled) {
    const float grey = 0.5f;
    constexpr float k = 0.7f;  // share of grey
    return {c.r + (grey - c.r) * k, c.g + (grey - c.g) * k, c.b + (grey - c.b) * k, c.a * 0.6f};
  }
  if (pressed) return {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
  return c;
}

UiRenderer::UiRenderer() = default;

// Deletes GL objects, as the batch does after it in its own destructor, so the context must still
// be current. A cached sprite of 0 is one that could not be loaded.
UiRenderer::~UiRenderer() {
  if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
  if (pictureTexture_) glDeleteTextures(1, &pictureTexture_);
  for (const auto& [name, texture] : sprites_)
    if (texture) glDeleteTextures(1, &texture);
}

bool UiRenderer::Init(const std::string& fontPath, std::string* error) {
  if (!atlas_.Load(fontPath, error)) return false;
  if (!batch_.Init(error)) return false;
  atlasTexture_ = MakeFontTexture(atlas_);
  if (!atlasTexture_) {
    if (error) *error = "the UI font atlas texture could not be made";
    return false;
  }
  // Set last, so a failure at any earlier step leaves the drawing calls doing nothing.
  ready_ = true;
  return true;
}

void UiRenderer::UploadAtlas() {
  // Rows only gain glyphs, so draws already queued with this texture see the same texels where they look.
  UpdateFontTexture(atlas_, atlasTexture_);
}

UiRenderer::Surface UiRenderer::SpriteSurface(Runtime& rt, const std::string& sprite) {
  if (sprite.empty()) return {atlasTexture_, true};
  // The entry goes in before the load is tried and stays 0 if that fails, so a missing sprite
  // costs one file lookup and one note, not one per frame.
  auto [it, added] = sprites_.try_emplace(sprite, 0);
  if (added) {
    const std::filesystem::path dir = rt.Content().Dir();
    // Normalising folds inner ".." parts, so a path that climbs out shows it in its first part:
    // "a/../../b" becomes "../b" and is refused below, while "a/../b" becomes "b".
    const std::filesystem::path base = std::filesystem::path(sprite).lexically_normal();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    // Names stay inside the content folder, as every other resource does.
    if (!base.is_absolute() && (base.empty() || *base.begin() != "..")) {
      // The exact name is tried first, then the name with ".png" added to the end, so "icon" can
      // find "icon.png". A file that exists but does not decode also moves on to the next
      // candidate.
      for (const std::filesystem::path& candidate : {dir / base, dir / (base.string() + ".png")}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        // The final 4 makes the decoder return RGBA whatever the file holds, which is the layout
        // glTexImage2D is told to expect.
        pixels = stbi_load(candidate.string().c_str(), &w, &h, &channels, 4);
        if (pixels) break;
      }
    }
    if (pixels) {
      GLuint texture = 0;
      glGenTextures(1, &texture);
      // This can happen in the middle of a pass. Queued triangles are not affected, because
      // Flush() binds the batch's own texture before drawing.
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      stbi_image_free(pixels);
      it->second = texture;
    } else {
      notes_.push_back("sprite \"" + sprite + "\" not found in " + dir.string() + "; drawn as its colour");
    }
  }
  if (!it->second) return {atlasTexture_, true};
  return {it->second, false};
}

int UiRenderer::Draw(Runtime& rt, int windowWidth, int windowHeight, const ui::Button* pressed) {
  if (!ready_ || windowWidth <= 0 || windowHeight <= 0) return 0;
  const ui::Vec2 window{static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
  // DrawNode compares each node's clip with this to tell whether it needs a scissor at all, so it
  // must be set before the walk.
  window_ = {0, 0, window.x, window.y};
  batch_.Begin(windowWidth, windowHeight);
  // Depth testing is off in the pass, so this order alone decides what covers what.
  for (const ui::ScreenLayer* layer : ui::LayersBackToFront(rt))
    ui::WalkLayer(*layer, window, [&](const ui::UiNode& node) { DrawNode(rt, node, pressed); });
  lastDrawCalls_ = batch_.End();
  return lastDrawCalls_;
}

void UiRenderer::DrawNode(Runtime& rt, const ui::UiNode& node, const ui::Button* pressed) {
  // A node that lies wholly outside its clip is skipped before any sprite is loaded or glyph asked
  // for.
  if (Empty(ui::Intersect(node.rect, node.clip))) return;
  // Inside a scroll view everything is scissored, text that runs past its rectangle included.
  batch_.SetClip(node.clip == window_ ? std::nullopt : std::optional<Rect>(node.clip));

  const SceneObject& object = *node.object;
  const ui::Button* button = object.GetComponent<ui::Button>();
  // A button that stops being pressable while held down is shown as disabled, not as pressed.
  const bool isPressed = button && button == pressed && button->Pressable();
  const bool disabled = button && !button->Pressable();

  bool drewImage = false;
  // Images come first, then sliders, then labels, so text ends up on top. On a button each image
  // takes the state's tint; labels keep their own colour.
  for (const ui::Image* image : object.GetComponents<ui::Image>()) {
    if (!image->IsActiveAndEnabled()) continue;
    const Surface surface = SpriteSurface(rt, image->Sprite());
    const Color color = button ? ButtonTint(image->GetColor(), isPressed, disabled) : image->GetColor();
    DrawImage(node.rect, *image, surface, color);
    drewImage = true;
  }
  // A button with no enabled image still needs something visible to press, so it gets a plain
  // rectangle.
  if (button && !drewImage) SolidRect(node.rect, ButtonTint(kDefaultButton, isPressed, disabled));
  for (const ui::Slider* slider : object.GetComponents<ui::Slider>())
    if (slider->IsActiveAndEnabled()) DrawSlider(node.rect, *slider);
  for (const ui::Label* label : object.GetComponents<ui::Label>())
    if (label->IsActiveAndEnabled() && !label->Text().empty())
      DrawText(node.rect, label->Text(), static_cast<float>(label->FontSize()) * node.scale,
               static_cast<int>(label->Alignment()), label->GetColor());
}

// The pixels are uploaded only when `revision` differs from the last one uploaded, so a caller
// must pass a new value whenever the pixels or their size change. Without a picture the window is
// just filled with black.
void UiRenderer::DrawPicture(const std::uint8_t* rgba, int width, int height, std::uint64_t revision, int windowWidth,
                             int windowHeight) {
  if (!ready_ || windowWidth <= 0 || windowHeight <= 0) return;
  batch_.Begin(windowWidth, windowHeight);
  // Covers the whole window first; what the picture leaves uncovered shows as the black bars.
  SolidRect({0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight)}, {0, 0, 0, 1});
  if (rgba && width > 0 && height > 0) {
    if (!pictureTexture_) {
      glGenTextures(1, &pictureTexture_);
      glBindTexture(GL_TEXTURE_2D, pictureTexture_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Any value other than `revision` would do: it makes the test below true, so a new texture
      // is filled at once.
      pictureRevision_ = revision + 1;
    }
    if (revision != pictureRevision_) {
      glBindTexture(GL_TEXTURE_2D, pictureTexture_);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // Storage is allocated again only for a new size; a picture of the same size overwrites the
      // texels in place.
      if (width != pictureWidth_ || height != pictureHeight_)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      glBindTexture(GL_TEXTURE_2D, 0);
      pictureWidth_ = width;
      pictureHeight_ = height;
      pictureRevision_ = revision;
    }
    // Fit inside the window, centred: bars above and below or at the sides.
    const float scale = std::min(static_cast<float>(windowWidth) / static_cast<float>(width),
                                 static_cast<float>(windowHeight) / static_cast<float>(height));
    // An 800x600 picture in a 1600x900 window scales by min(2, 1.5) = 1.5 to 1200x900, which puts
    // x at 200 and y at 0.
    const float w = static_cast<float>(width) * scale, h = static_cast<float>(height) * scale;
    const float x = (static_cast<float>(windowWidth) - w) / 2, y = (static_cast<float>(windowHeight) - h) / 2;
    batch_.SetTexture(pictureTexture_);
    // Rows are stored top first, so the top of the quad takes v = 0.
    batch_.Quad(x, y, x + w, y + h, 0, 1, 1, 0, Color::White());
  }
  lastDrawCalls_ = batch_.End();
}

void UiRenderer::SolidRect(const Rect& r, const Color& color) {
  if (Empty(r) || color.a <= 0) return;
  batch_.SetTexture(atlasTexture_);
  // All four corners use one texture coordinate, so the whole quad samples the same covered spot
  // and only `color` shows.
  batch_.Quad(r.x, r.y, r.x + r.width, r.y + r.height, kSolidUv, kSolidUv, kSolidUv, kSolidUv, color);
}

// A partial fill crops the sprite instead of squeezing it, because position and texture
// coordinates are cut by the same fraction. FillMethod::None and a full radial fill leave the
// switch and draw the whole rectangle.
void UiRenderer::DrawImage(const Rect& r, const ui::Image& image, const Surface& surface, const Color& color) {
  if (Empty(r) || color.a <= 0) return;
  batch_.SetTexture(surface.texture);
  // Sprite rows are stored top first.
  auto uv = [&](float fx, float fy) { return surface.solid ? ui::Vec2{kSolidUv, kSolidUv} : ui::Vec2{fx, 1 - fy}; };
  const float fill = image.FillAmount();
  switch (image.Fill()) {
    case ui::FillMethod::None:
      break;
    case ui::FillMethod::Horizontal: {
      if (fill <= 0) return;
      // Fills from the left: 0.25 of a rectangle 200 wide draws 50 pixels with u from 0 to 0.25.
      // The vertical case does the same upwards from the bottom edge.
      const ui::Vec2 a = uv(0, 0), b = uv(fill, 1);
      batch_.Quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, a.x, a.y, b.x, b.y, color);
      return;
    }
    case ui::FillMethod::Vertical: {
      if (fill <= 0) return;
      const ui::Vec2 a = uv(0, 0), b = uv(1, fill);
      batch_.Quad(r.x, r.y, r.x + r.width, r.y + r.height * fill, a.x, a.y, b.x, b.y, color);
      return;
    }
    case ui::FillMethod::Radial: {
      if (fill <= 0) return;
      if (fill >= 1) break;
      // A fan from the centre, clockwise from the top; the rectangle's corners are fan points so that every
      // triangle's outer edge lies on one side of the rectangle.
      const float hw = r.width * 0.5f, hh = r.height * 0.5f;
      const ui::Vec2 c = r.Center();
      const float end = fill * 2 * std::numbers::pi_v<float>;
      // Angle from straight up to the top right corner; the other three follow by symmetry. In a
      // square it is 45 degrees, so a fill of 0.5 ends at 180 and keeps the corners at 45 and 135,
      // giving the angles 0, 45, 135, 180 and three triangles.
      const float corner = std::atan2(hw, hh);
      std::vector<float> angles{0};
      for (float a : {corner, std::numbers::pi_v<float> - corner, std::numbers::pi_v<float> + corner,
                      2 * std::numbers::pi_v<float> - corner})
        if (a < end) angles.push_back(a);
      angles.push_back(end);
      auto edge = [&](float a) {
        // Sine goes to x and cosine to y because angles run clockwise from the top. The ray stops
        // at whichever side it meets first; a direction nearly parallel to a pair of sides never
        // meets them, so that distance is infinite and the division by almost zero is avoided.
        const float dx = std::sin(a), dy = std::cos(a);
        const float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : INFINITY;
        const float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : INFINITY;
        const float t = std::min(tx, ty);
        const ui::Vec2 p{c.x + dx * t, c.y + dy * t};
        const ui::Vec2 t2 = uv((p.x - r.x) / r.width, (p.y - r.y) / r.height);
        return UiBatch::Vertex(p.x, p.y, t2.x, t2.y, color);
      };
      const ui::Vec2 cuv = uv(0.5f, 0.5f);
      const UiVertex centre = UiBatch::Vertex(c.x, c.y, cuv.x, cuv.y, color);
      for (std::size_t i = 0; i + 1 < angles.size(); ++i) batch_.Triangle(centre, edge(angles[i]), edge(angles[i + 1]));
      return;
    }
  }
  const ui::Vec2 a = uv(0, 0), b = uv(1, 1);
  batch_.Quad(r.x, r.y, r.x + r.width, r.y + r.height, a.x, a.y, b.x, b.y, color);
}

void UiRenderer::DrawSlider(const Rect& r, const ui::Slider& slider) {
  const float t = slider.NormalizedValue();
  const float trackHeight = r.height * 0.4f;
  const Rect track{r.x, r.y + (r.height - trackHeight) * 0.5f, r.width, trackHeight};
  const bool off = !slider.Interactable();
  SolidRect(track, off ? ButtonTint(kSliderTrack, false, true) : kSliderTrack);
  SolidRect({track.x, track.y, track.width * t, track.height},
            off ? ButtonTint(kSliderFill, false, true) : kSliderFill);
  // The handle is a square that travels the width less its own size, so it stays inside at both
  // ends. With a 200x20 slider at 0.5 it starts at (200 - 20) * 0.5 = 90 and is centred on 100,
  // where the fill ends.
  const float handle = std::min(r.height, r.width);
  SolidRect({r.x + (r.width - handle) * t, r.y + (r.height - handle) * 0.5f, handle, handle},
            off ? ButtonTint(kSliderHandle, false, true) : kSliderHandle);
}

// Works in two passes: the first splits the text at newlines and measures each line, which
// alignment needs, and the second queues a quad per glyph. Text is neither wrapped nor cut to `r`,
// which only positions it.
void UiRenderer::DrawText(const Rect& r, const std::string& text, float pixels, int alignment, const Color& color) {
  // The negated test also turns away NaN, and 0.5 is the smallest size that still rounds to 1
  // pixel for FaceFor().
  if (!(pixels >= 0.5f) || color.a <= 0) return;
  FontAtlas::Face& face = atlas_.FaceFor(static_cast<int>(std::lround(pixels)));
  if (face.bakedPixels <= 0) return;
  // Face metrics are in pixels of the baked size, which can differ from the size asked for; `s`
  // converts them.
  const float s = pixels / static_cast<float>(face.bakedPixels);

  struct Line {
    std::size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  std::size_t i = 0, begin = 0;
  float width = 0;
  std::uint32_t prev = 0;
  // Runs one step past the last byte so that the end of the text closes its line too. "a\n"
  // therefore gives two lines, the second one empty.
  while (i <= text.size()) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back({begin, i, width * s});
      begin = ++i;
      width = 0;
      prev = 0;
      continue;
    }
    const std::uint32_t cp = NextCodepoint(text, i);
    if (prev) width += atlas_.Kerning(face, prev, cp);
    width += atlas_.GlyphOf(face, cp).advance;
    prev = cp;
  }
  // Measuring has asked for every glyph that the drawing pass will use, so glyphs added on the way
  // reach the texture before any quad that samples them is drawn.
  UploadAtlas();

  const float lineHeight = (face.ascent - face.descent + face.lineGap) * s;
  // The gap belongs between lines, so the last one is taken off: with ascent 12, descent -3, gap 2
  // and no scaling, two lines take 2 * 17 - 2 = 32.
  const float blockHeight = static_cast<float>(lines.size()) * lineHeight - face.lineGap * s;
  const int column = alignment % 3, row = alignment / 3;  // TopLeft, Top, TopRight, Left, ...
  float top = r.y + r.height;
  // Puts the block's middle on the rectangle's: in a rectangle 100 high at y = 0, a block of 40
  // starts at 70 and ends at 30. An alignment of 5 gets here with column 2, so it is centred in
  // height and set to the right.
  if (row == 1) top = r.y + (r.height + blockHeight) * 0.5f;
  if (row == 2) top = r.y + blockHeight;

  batch_.SetTexture(atlasTexture_);
  float baseline = top - face.ascent * s;
  for (const Line& line : lines) {
    float pen = r.x;
    if (column == 1) pen = r.x + (r.width - line.width) * 0.5f;
    if (column == 2) pen = r.x + r.width - line.width;
    // Each line starts on a whole pixel, and its baseline is rounded as well; advances within the
    // line stay fractional, so rounding errors do not add up.
    pen = std::round(pen);
    const float y = std::round(baseline);
    prev = 0;
    for (std::size_t k = line.begin; k < line.end;) {
      const std::uint32_t cp = NextCodepoint(text, k);
      if (prev) pen += atlas_.Kerning(face, prev, cp) * s;
      const Glyph& g = atlas_.GlyphOf(face, cp);
      // Glyph boxes measure y downwards from the baseline while the window's y goes up, hence the
      // subtraction and the swapped v values. A glyph without a picture still moves the pen.
      if (g.inAtlas)
        batch_.Quad(pen + g.x0 * s, y - g.y1 * s, pen + g.x1 * s, y - g.y0 * s, g.u0, g.v1, g.u1, g.v0, color);
      pen += g.advance * s;
      prev = cp;
    }
    baseline -= lineHeight;
  }
}

void UiRenderer::DrawDiagnostics(const std::vector<float>& frameMs, const FrameStats& stats, int windowWidth,
                                 int windowHeight) {
  if (!ready_ || windowWidth <= 0 || windowHeight <= 0) return;
  const std::size_t count = std::min(frameMs.size(), kGraphFrames);
  // The newest frames are at the end of the list, so this skips the older ones that do not fit the
  // graph.
  const float* frames = frameMs.data() + (frameMs.size() - count);
  double sum = 0;
  float worst = 0;
  for (std::size_t k = 0; k < count; ++k) {
    sum += frames[k];
    worst = std::max(worst, frames[k]);
  }
  const double mean = count ? sum / static_cast<double>(count) : 0;
  constexpr float budget = 1000.0f / 60.0f;

  batch_.Begin(windowWidth, windowHeight);
  // The graph gives each frame two pixels, with padding on both sides; the height holds three text
  // lines, the graph and three paddings, 24 + 54 + 60 = 138 pixels.
  constexpr float pad = 8, width = 2 * kGraphFrames + 2 * pad, lineHeight = 18, graphHeight = 60;
  const float height = pad * 3 + lineHeight * 3 + graphHeight;
  const float left = pad, top = static_cast<float>(windowHeight) - pad;
  SolidRect({left, top - height, width, height}, {0, 0, 0, 0.7f});

  char text[128];
  const Color white{1, 1, 1, 1};
  std::snprintf(text, sizeof text, "%.0f fps  %.1f ms (worst %.1f)", mean > 0 ? 1000.0 / mean : 0.0, mean,
                static_cast<double>(worst));
  // Alignment 3 is row 1, column 0 in DrawText: left, centred in height. The rectangle's y is its
  // bottom edge, so each line lies a further line height below the panel's top.
  DrawText({left + pad, top - pad - lineHeight, width, lineHeight}, text, 15, 3, white);
  std::snprintf(text, sizeof text, "draw calls %d  triangles %d", stats.drawCalls, stats.triangles);
  DrawText({left + pad, top - pad - 2 * lineHeight, width, lineHeight}, text, 15, 3, white);
  std::snprintf(text, sizeof text, "render scale %.2f", static_cast<double>(stats.renderScale));
  DrawText({left + pad, top - pad - 3 * lineHeight, width, lineHeight}, text, 15, 3, white);

  // Bars against a scale that holds two budgets, or the worst frame when longer.
  const Rect graph{left + pad, top - height + pad, 2.0f * kGraphFrames, graphHeight};
  SolidRect(graph, {0.15f, 0.15f, 0.15f, 0.8f});
  // With no frame over 33.3 ms the budget line sits at half height; a worst frame of 50 ms moves
  // it down to a third.
  const float range = std::max(2 * budget, worst);
  for (std::size_t k = 0; k < count; ++k) {
    // A frame time that is not finite or is negative gets a bar of no height, which SolidRect
    // skips.
    const float ms = std::isfinite(frames[k]) ? std::max(0.0f, frames[k]) : 0.0f;
    const Color bar = ms <= budget       ? Color{0.3f, 0.85f, 0.3f, 1}
                      : ms <= 2 * budget ? Color{0.95f, 0.8f, 0.2f, 1}
                                         : Color{0.95f, 0.25f, 0.2f, 1};
    // Counts back from the right edge, so the newest frame is always the last bar and a short
    // history leaves the left side empty.
    const float x = graph.x + graph.width - 2.0f * static_cast<float>(count - k);
    SolidRect({x, graph.y, 2, graph.height * std::min(1.0f, ms / range)}, bar);
  }
  SolidRect({graph.x, graph.y + graph.height * budget / range, graph.width, 1}, {1, 1, 1, 0.6f});
  lastDrawCalls_ = batch_.End();
}

}  // namespace engine::render
