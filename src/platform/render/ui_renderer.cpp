/*
 * Draws the engine's UI with OpenGL: minimap markers, then the screen layers from back to front,
 * and separately a full-window picture or a frame-time panel. Init loads the font atlas and
 * prepares the batch, and until it succeeds the public drawing calls return without drawing. Draw
 * stores the window and the press animation's state in members, then walks the layers and hands
 * each visited node to DrawNode, which picks looks, sprites and text. The shape helpers end in
 * quads or triangles queued on one shared batch, so they must run between its Begin and End. Solid
 * shapes sample the font atlas too, which lets them share draw calls with text.
 */
#include "platform/render/ui_renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/graphics/mini_map_item.h"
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

// One texel in from the corner, used for both u and v, so a solid shape reads full coverage at
// each vertex.
constexpr float kSolidUv = 1.0f / FontAtlas::kSize;  // inside the atlas's full-coverage block
const Color kDefaultButton{0.85f, 0.85f, 0.85f, 1};
const Color kSliderTrack{0.25f, 0.25f, 0.25f, 0.9f};
const Color kSliderFill{0.2f, 0.55f, 0.95f, 1};
const Color kSliderHandle{0.95f, 0.95f, 0.95f, 1};

// Written as negated comparisons so that a NaN size counts as empty too.
bool Empty(const Rect& r) { return !(r.width > 0) || !(r.height > 0); }

// The 5% slack lets nearly full covers count: in a 1280x720 window, from 1216x684 up.
bool CoversWindow(const Rect& r, const Rect& window) {
  return r.width >= window.width * 0.95f && r.height >= window.height * 0.95f;
}

}  // namespace

// Disabled wins over pressed, and pressed over hover. A channel of 1 becomes 1 + (0.5 - 1) * 0.7 =
// 0.65 when disabled and 0.7 when pressed; a channel of 0.5 with hoverLighten 0.2 rises to 0.6.
// Alpha changes in the disabled case alone.
Color ButtonTint(const Color& c, bool pressed, bool disabled, float hoverLighten) {
  if (disabled) {
    const float grey = 0.5f;
    constexpr float k = 0.7f;  // share of grey
    return {c.r + (grey - c.r) * k, c.g + (grey - c.g) * k, c.b + (grey - c.b) * k, c.a * 0.6f};
  }
  if (pressed) return {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
  if (hoverLighten > 0) {
    const float k = std::min(hoverLighten, 1.0f);
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
  }
  return c;
}

UiRenderer::UiRenderer() = default;

// Needs the GL context current. Sprites that failed to load hold texture 0 and are skipped.
UiRenderer::~UiRenderer() {
  if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
  if (pictureTexture_) glDeleteTextures(1, &pictureTexture_);
  for (const auto& [name, sprite] : sprites_)
    if (sprite.texture) glDeleteTextures(1, &sprite.texture);
}

// The atlas must load before its texture can be made from it. ready_ is set last, so a failure at
// any step leaves the drawing calls switched off.
bool UiRenderer::Init(const std::string& fontPath, std::string* error) {
  if (!atlas_.Load(fontPath, error)) return false;
  if (!batch_.Init(error)) return false;
  atlasTexture_ = MakeFontTexture(atlas_);
  if (!atlasTexture_) {
    if (error) *error = "the UI font atlas texture could not be made";
    return false;
  }
  ready_ = true;
  return true;
}

void UiRenderer::UploadAtlas() {
  // Rows only gain glyphs, so draws already queued with this texture see the same texels where they look.
  UpdateFontTexture(atlas_, atlasTexture_);
}

// Loads a sprite on first request and caches the outcome, failures included, so a missing file
// costs one search and one note rather than one a frame. DrawMiniMap keeps a returned reference
// while loading further sprites, so sprites_ has to be a container that does not move its elements
// on insertion.
const UiRenderer::Sprite& UiRenderer::LoadSprite(Runtime& rt, const std::string& sprite) {
  auto [it, added] = sprites_.try_emplace(sprite);
  if (added) {
    const std::filesystem::path dir = rt.Content().Dir();
    // Normalising folds inner steps, so "a/../../b" becomes "../b" and the test of the first
    // component below sees it. An absolute name is refused because joining it to `dir` would
    // discard `dir`.
    const std::filesystem::path base = std::filesystem::path(sprite).lexically_normal();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    // Names stay inside the content folder, as every other resource does.
    if (!base.is_absolute() && (base.empty() || *base.begin() != "..")) {
      // The name is tried as given, then with ".png" added: "ui/circle" finds ui/circle.png.
      for (const std::filesystem::path& candidate : {dir / base, dir / (base.string() + ".png")}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        // Asking for 4 channels makes stb_image expand any format to RGBA, which the upload below
        // expects.
        pixels = stbi_load(candidate.string().c_str(), &w, &h, &channels, 4);
        if (pixels) break;
      }
    }
    if (pixels) {
      GLuint texture = 0;
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      // The default minifying filter wants mipmaps, and none are made here; without this line the
      // texture would be incomplete and sample as black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Clamping stops linear filtering from mixing in texels of the opposite edge along the
      // sprite's border.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
      stbi_image_free(pixels);
      it->second = {texture, w, h};
    } else {
      notes_.push_back("sprite \"" + sprite + "\" not found in " + dir.string() + "; drawn as its colour");
    }
  }
  return it->second;
}

// Falls back to the atlas with the solid flag when there is no sprite or it failed to load, so the
// image still shows as a plain rectangle of its colour.
UiRenderer::Surface UiRenderer::SpriteSurface(Runtime& rt, const std::string& sprite) {
  if (sprite.empty()) return {atlasTexture_, true};
  const Sprite& loaded = LoadSprite(rt, sprite);
  if (!loaded.texture) return {atlasTexture_, true};
  return {loaded.texture, false};
}

// Gives the current scale of the pressed button. The clock restarts when the pointer differs from
// the last call's, release included, so pressing the same button again animates afresh. With
// pressScale 0.9 and pressSeconds 0.1, 0.05 s after the press gives 1 + (0.9 - 1) * 0.5 = 0.95; a
// duration of zero jumps to the end.
float UiRenderer::PressScale(const ui::Button* pressed) {
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (pressed != pressStarted_) {
    pressStarted_ = pressed;
    pressBegan_ = now;
  }
  if (!pressed) return 1;
  const float t = theme_.pressSeconds > 0
                      ? static_cast<float>(std::clamp((now - pressBegan_) / theme_.pressSeconds, 0.0, 1.0))
                      : 1.0f;
  return 1 + (theme_.pressScale - 1) * t;
}

int UiRenderer::Draw(Runtime& rt, int windowWidth, int windowHeight, const ui::Button* pressed,
                     const ui::Button* hovered, Band band) {
  if (!ready_ || windowWidth <= 0 || windowHeight <= 0) return 0;
  const ui::Vec2 window{static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
  window_ = {0, 0, window.x, window.y};
  // A button that cannot be pressed right now gets neither the tint nor the shrinking, even if the
  // caller still reports it.
  if (pressed && !pressed->Pressable()) pressed = nullptr;
  shrink_ = PressScale(pressed);
  // Cleared for each pass; DrawNode sets it when the walk reaches the pressed button.
  shrunk_ = nullptr;
  batch_.Begin(windowWidth, windowHeight);
  // Comes before the layers so that they cover the markers, and is left out of the over-banner
  // band, so drawing the two bands separately shows the map's markers once.
  if (band != Band::OverAdBanners) DrawMiniMap(rt);
  for (const ui::ScreenLayer* layer : ui::LayersBackToFront(rt)) {
    // The threshold itself belongs to the upper band. A band value other than the two tested below
    // lets both groups through.
    const bool over = layer->SortOrder() >= ui::kOverAdBannersOrder;
    if ((band == Band::UnderAdBanners && over) || (band == Band::OverAdBanners && !over)) continue;
    ui::WalkLayer(*layer, window, [&](const ui::UiNode& node) { DrawNode(rt, node, pressed, hovered); });
  }
  lastDrawCalls_ = batch_.End();
  return lastDrawCalls_;
}

// Draws a square sprite of side `size` centred on `c`, turned clockwise by `radians`.
void UiRenderer::TurnedSprite(const Sprite& sprite, ui::Vec2 c, float size, float radians, const Color& color) {
  const float h = size * 0.5f, cs = std::cos(radians), sn = std::sin(radians);
  // Corners from the top left, clockwise; y up, so clockwise on screen turns +y towards +x.
  auto corner = [&](float dx, float dy, float u, float v) {
    // At a quarter turn cs is 0 and sn is 1, so an offset of (0, h) becomes (h, 0): what pointed
    // up now points right.
    return UiBatch::Vertex(c.x + dx * cs + dy * sn, c.y - dx * sn + dy * cs, u, v, color);
  };
  const UiVertex tl = corner(-h, h, 0, 0), tr = corner(h, h, 1, 0), br = corner(h, -h, 1, 1), bl = corner(-h, -h, 0, 1);
  batch_.SetTexture(sprite.texture);
  batch_.Triangle(tl, tr, br);
  batch_.Triangle(tl, br, bl);
}

namespace {

// A marker beyond the map is drawn on its edge (inset by `inset`), on the line from the map's centre towards it, so
// that a far destination still shows which way to drive.
ui::Vec2 OnMapEdge(ui::Vec2 p, const Rect& view, float inset) {
  const ui::Vec2 c = view.Center();
  // The floor of 1 keeps the divisions below valid when the inset is larger than half the view.
  const float halfW = std::max(view.width * 0.5f - inset, 1.0f), halfH = std::max(view.height * 0.5f - inset, 1.0f);
  const float dx = p.x - c.x, dy = p.y - c.y;
  // k says how many times too far out the point is on its worse axis. With half sizes of 90, an
  // offset of (180, 45) gives k = 2 and lands at (90, 22.5), keeping its direction.
  const float k = std::max(std::fabs(dx) / halfW, std::fabs(dy) / halfH);
  if (!(k > 1)) return p;
  return {c.x + dx / k, c.y + dy / k};
}

}  // namespace

// Draws the markers over the minimap camera's viewport; the map picture itself is not drawn here.
// It needs an active orthographic camera, since onMap uses a plain linear projection without
// perspective.
void UiRenderer::DrawMiniMap(Runtime& rt) {
  const graphics::MiniMap* map = rt.FindFirstActive<graphics::MiniMap>();
  const graphics::Camera* camera = map ? map->MapCamera() : nullptr;
  if (!camera || !camera->IsActiveAndEnabled() || !camera->Object().ActiveInHierarchy() || !camera->Orthographic())
    return;
  const graphics::ViewportRect vp = camera->Viewport();
  const Rect view{vp.x * window_.width, vp.y * window_.height, vp.width * window_.width, vp.height * window_.height};
  if (Empty(view) || CoversWindow(view, window_)) return;  // the full-screen map view carries no markers
  const SceneObject& eye = camera->Object();
  const Vec3 at = eye.WorldPosition(), right = eye.Right(), up = eye.Up();
  const float halfHeight = camera->OrthographicSize();
  // Guards the divisions in onMap against zero and NaN.
  if (!(halfHeight > 0)) return;
  const float halfWidth = halfHeight * view.width / view.height;
  // Projects a world point onto the camera's right and up axes, ignoring its distance along the
  // view. With a half width of 50 and a view 200 pixels wide, a point 25 to the right gives u =
  // 0.5 and lands 150 pixels from the view's left edge.
  auto onMap = [&](const Vec3& p) {
    const Vec3 d{p.x - at.x, p.y - at.y, p.z - at.z};
    const float u = (d.x * right.x + d.y * right.y + d.z * right.z) / halfWidth;
    const float v = (d.x * up.x + d.y * up.y + d.z * up.z) / halfHeight;
    return ui::Vec2{view.x + view.width * (0.5f + u * 0.5f), view.y + view.height * (0.5f + v * 0.5f)};
  };
  const float pixels = window_.height / 720.0f;  // icon sizes are given at 720 lines
  // Icons near the border are cut at the map's edge instead of spilling over the rest of the
  // screen.
  batch_.SetClip(view);
  const Sprite& dot = LoadSprite(rt, "ui/circle");
  for (const graphics::MiniMapItem* item : map->Items()) {
    const Sprite& icon = item->Icon().empty() ? dot : LoadSprite(rt, item->Icon());
    const float size = item->IconSize() * pixels;
    // Insetting by half the icon's size keeps the whole icon visible when its position is pulled
    // to the edge.
    const ui::Vec2 p = OnMapEdge(onMap(item->Object().WorldPosition()), view, size * 0.5f);
    if (icon.texture)
      TurnedSprite(icon, p, size, 0, item->IconColor());
    else
      SolidRect({p.x - size / 2, p.y - size / 2, size, size}, item->IconColor());
  }
  // The target comes after the items, so its arrow lies on top of them. It is not pulled to the
  // edge: outside the view the clip cuts it off.
  if (const SceneObject* target = map->Target()) {
    const Sprite& arrow = LoadSprite(rt, "ui/taxi_marker");
    // With the heading's parts along the map's right (x) and up (y), atan2(x, y) is 0 when the
    // target faces up the map and a quarter turn when it faces right, which matches TurnedSprite's
    // clockwise angle.
    const Vec3 f = target->Forward();
    // The heading on the map: the target's forward against the map's up, clockwise.
    const float x = f.x * right.x + f.y * right.y + f.z * right.z, y = f.x * up.x + f.y * up.y + f.z * up.z;
    if (arrow.texture)
      TurnedSprite(arrow, onMap(target->WorldPosition()), 26 * pixels, std::atan2(x, y),
                   theme_.ColorOr("title", Color::White()));
  }
  // Lifted before the frame, which reaches past the map's own rectangle and would lose its outer
  // part.
  batch_.SetClip(std::nullopt);
  // The window's frame, in the theme's "frame" look, a little outside the picture.
  if (const ui::Look* frame = theme_.FindLook("frame"); frame && !frame->sprite.empty())
    if (const Sprite& sprite = LoadSprite(rt, frame->sprite); sprite.texture) {
      const float out = 4 * pixels;
      NineSlice({view.x - out, view.y - out, view.width + 2 * out, view.height + 2 * out}, sprite, frame->border,
                frame->border * 0.5f * pixels, frame->color);
    }
}

namespace {

// The object itself counts as inside, so the pressed button shrinks along with its descendants.
bool Inside(const SceneObject* object, const SceneObject* ancestor) {
  for (const SceneObject* o = object; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

// A rectangle scaled by `k` about the centre of `about`.
Rect ScaledAbout(const Rect& r, const Rect& about, float k) {
  const ui::Vec2 c = about.Center();
  return {c.x + (r.x - c.x) * k, c.y + (r.y - c.y) * k, r.width * k, r.height * k};
}

}  // namespace

// Draws one node: its images, a default face for a button without one, then sliders and finally
// labels, so text ends up on top. Shrinking depends on the pressed button being visited before its
// descendants, because shrunk_ is filled in on that visit.
void UiRenderer::DrawNode(Runtime& rt, const ui::UiNode& node, const ui::Button* pressed, const ui::Button* hovered) {
  // Nodes with nothing visible inside their clip are dropped before any component is looked up.
  if (Empty(ui::Intersect(node.rect, node.clip))) return;
  // Inside a scroll view everything is scissored, text that runs past its rectangle included.
  batch_.SetClip(node.clip == window_ ? std::nullopt : std::optional<Rect>(node.clip));

  const SceneObject& object = *node.object;
  const ui::Button* button = object.GetComponent<ui::Button>();
  const bool isPressed = button && button == pressed;
  const bool disabled = button && !button->Pressable();
  const bool isHovered = button && !isPressed && button == hovered && !disabled;
  // The unshrunk rectangle is kept because descendants scale about the button's centre, not their
  // own, and so stay in place relative to it.
  if (isPressed) {
    shrunk_ = &object;
    shrunkRect_ = node.rect;
  }
  // A pressed button shrinks with everything drawn on it.
  const bool shrinks = shrunk_ && shrink_ < 1 && Inside(&object, shrunk_);
  const Rect rect = shrinks ? ScaledAbout(node.rect, shrunkRect_, shrink_) : node.rect;
  const float scale = shrinks ? node.scale * shrink_ : node.scale;
  auto tint = [&](const Color& c) {
    return button ? ButtonTint(c, isPressed, disabled, isHovered ? theme_.hoverLighten : 0) : c;
  };

  bool drewImage = false;
  // Disabled images are passed over without setting drewImage, so a button whose images are all
  // disabled still gets the default face below.
  for (const ui::Image* image : object.GetComponents<ui::Image>()) {
    if (!image->IsActiveAndEnabled()) continue;
    drewImage = true;
    const Color color = tint(image->GetColor());
    // Plain images take their look's nine-slice: a button's the "button" look, a panel's the "plain" one; screen
    // covers stay flat rectangles, and so do partly filled images (bars).
    std::string_view lookName = image->Look();
    // The fallback look is chosen only when the image names neither a look nor a sprite. The
    // unshrunk rectangle is tested, so a press cannot change the choice.
    if (lookName.empty() && image->Sprite().empty())
      lookName = button ? "button" : (CoversWindow(node.rect, window_) ? "" : "plain");
    // An image with its own sprite gets no look, even if it names one.
    const ui::Look* look = image->Sprite().empty() && !lookName.empty() ? theme_.FindLook(lookName) : nullptr;
    const bool filled = image->Fill() == ui::FillMethod::None || image->FillAmount() >= 1;
    if (look && filled) {
      // A look with a sprite that failed to load does not try its radius; it falls through to
      // DrawImage and becomes a flat rectangle.
      if (!look->sprite.empty()) {
        const Sprite& sprite = LoadSprite(rt, look->sprite);
        if (sprite.texture) {
          NineSlice(rect, sprite, look->border, look->border * scale, color);
          continue;
        }
      } else if (look->radius > 0) {
        RoundedRect(rect, look->radius * scale, color);
        continue;
      }
    }
    DrawImage(rect, *image, SpriteSurface(rt, image->Sprite()), color);
  }
  // Without an enabled image the button would be invisible, so it takes the theme's "button"
  // sprite, or else a solid rectangle. Here the colour comes from the look, as there is no image
  // to supply one.
  if (button && !drewImage) {
    const ui::Look* look = theme_.FindLook("button");
    const Color base = look ? look->color : kDefaultButton;
    const Sprite* sprite = look && !look->sprite.empty() ? &LoadSprite(rt, look->sprite) : nullptr;
    if (sprite && sprite->texture)
      NineSlice(rect, *sprite, look->border, look->border * scale, tint(base));
    else
      SolidRect(rect, tint(base));
  }
  for (const ui::Slider* slider : object.GetComponents<ui::Slider>())
    if (slider->IsActiveAndEnabled()) DrawSlider(rect, *slider);
  for (const ui::Label* label : object.GetComponents<ui::Label>()) {
    if (!label->IsActiveAndEnabled() || label->Text().empty()) continue;
    const ui::FittedText& fit = FitCached(*label, rect, scale);
    // DrawLines splits this number into row and column, so the enum's order matters to it.
    const int alignment = static_cast<int>(label->Alignment());
    if (label->Shadow()) {
      // At least one pixel, so the shadow does not vanish behind the text at small scales.
      const float d = std::max(1.0f, theme_.shadowOffset * scale);
      const Color shadow = theme_.ColorOr("shadow", {0, 0, 0, 0.7f});
      // The shadow is moved right and down and drawn first. Its alpha is multiplied by the
      // label's, so the two fade together: 0.7 under a label at 0.5 gives 0.35.
      DrawLines({rect.x + d, rect.y - d, rect.width, rect.height}, fit.lines, fit.pixels, alignment,
                shadow.WithAlpha(shadow.a * label->GetColor().a));
    }
    DrawLines(rect, fit.lines, fit.pixels, alignment, label->GetColor());
  }
}

// Returns a cached fit. The reference is good until a later call empties the cache, so it should
// be used at once, as DrawNode does.
const ui::FittedText& UiRenderer::FitCached(const ui::Label& label, const ui::Rect& box, float scale) {
  // Labels change rarely between frames; fitting each anew would measure every glyph every frame.
  char key[96];
  // Whatever changes the fit must be part of the key. Rounding the box to 0.01 pixel lets tiny
  // layout jitter hit the same entry. The free text is added last, after a separator, so it cannot
  // be confused with the numbers.
  std::snprintf(key, sizeof key, "%d|%d|%.2f|%.2f|%.4f|", label.FontSize(), label.MinFontSize(),
                static_cast<double>(box.width), static_cast<double>(box.height), static_cast<double>(scale));
  std::string full = key + label.Text();
  auto it = fits_.find(full);
  if (it != fits_.end()) return it->second;
  // Changing texts, such as counters, and shrinking buttons add new keys continually; emptying the
  // map past 4096 entries bounds its growth.
  if (fits_.size() > 4096) fits_.clear();
  return fits_.emplace(std::move(full), ui::FitLabel(measure_, theme_, label, box, scale)).first->second;
}

// Builds the shape from pieces that do not overlap, since a translucent colour would show darker
// wherever two of them covered the same pixels.
void UiRenderer::RoundedRect(const Rect& r, float radius, const Color& color) {
  if (Empty(r) || color.a <= 0) return;
  // The radius is held to half the shorter side, so an oversized one gives a pill or a circle
  // instead of crossing corners.
  const float k = std::min({radius, r.width * 0.5f, r.height * 0.5f});
  if (k < 1) {
    SolidRect(r, color);
    return;
  }
  // The middle column and the two side columns between the corners, then a fan for each corner.
  SolidRect({r.x + k, r.y, r.width - 2 * k, r.height}, color);
  SolidRect({r.x, r.y + k, k, r.height - 2 * k}, color);
  SolidRect({r.x + r.width - k, r.y + k, k, r.height - 2 * k}, color);
  constexpr int kSegments = 6;
  // The centres run counter-clockwise from the top right, so corner c spans the angles from c to c
  // + 1 quarter turns: c = 1 is the top left, 90 to 180 degrees.
  const ui::Vec2 centres[4] = {{r.x + r.width - k, r.y + r.height - k},
                               {r.x + k, r.y + r.height - k},
                               {r.x + k, r.y + k},
                               {r.x + r.width - k, r.y + k}};
  batch_.SetTexture(atlasTexture_);
  for (int c = 0; c < 4; ++c) {
    const UiVertex centre = UiBatch::Vertex(centres[c].x, centres[c].y, kSolidUv, kSolidUv, color);
    for (int i = 0; i < kSegments; ++i) {
      // Six segments to a quarter turn, 15 degrees apiece; dividing by 2 turns quarters of pi's
      // half into radians.
      const float a0 = (static_cast<float>(c) + static_cast<float>(i) / kSegments) * std::numbers::pi_v<float> / 2;
      const float a1 = (static_cast<float>(c) + static_cast<float>(i + 1) / kSegments) * std::numbers::pi_v<float> / 2;
      batch_.Triangle(
          centre,
          UiBatch::Vertex(centres[c].x + k * std::cos(a0), centres[c].y + k * std::sin(a0), kSolidUv, kSolidUv, color),
          UiBatch::Vertex(centres[c].x + k * std::cos(a1), centres[c].y + k * std::sin(a1), kSolidUv, kSolidUv, color));
    }
  }
}

// Stretches a sprite over `r` while its corners keep their shape. `border` is measured in the
// sprite's texels and `borderPixels` on screen, so the two can differ. The sprite must have
// loaded, because its size is a divisor here.
void UiRenderer::NineSlice(const Rect& r, const Sprite& sprite, float border, float borderPixels, const Color& color) {
  if (Empty(r) || color.a <= 0) return;
  const float w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
  // Half the sprite's smaller side at most, so opposite borders do not cross. For a 64 texel
  // sprite and a border of 16, the u cuts are 0, 0.25, 0.75 and 1.
  border = std::clamp(border, 0.0f, std::min(w, h) * 0.5f);
  // Corners never grow past half the rectangle, so small boxes stay rounded rather than overlapping.
  const float b = std::min({borderPixels, r.width * 0.5f, r.height * 0.5f});
  const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
  const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
  // Sprite rows are stored top first: the rectangle's bottom takes v = 1.
  const float us[4] = {0, border / w, 1 - border / w, 1};
  const float vs[4] = {1, 1 - border / h, border / h, 0};
  batch_.SetTexture(sprite.texture);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Skips cells without area: the middle ones when the corners already fill the rectangle, the
      // outer ones when the border is zero.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      batch_.Quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], color);
    }
}

// Shows a caller-supplied RGBA picture over a black window, keeping its proportions. Pixels are
// uploaded when `revision` changes, so a caller that alters them must pass a new number. With no
// picture, just the black is drawn.
void UiRenderer::DrawPicture(const std::uint8_t* rgba, int width, int height, std::uint64_t revision, int windowWidth,
                             int windowHeight) {
  if (!ready_ || windowWidth <= 0 || windowHeight <= 0) return;
  batch_.Begin(windowWidth, windowHeight);
  SolidRect({0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight)}, {0, 0, 0, 1});
  if (rgba && width > 0 && height > 0) {
    if (!pictureTexture_) {
      glGenTextures(1, &pictureTexture_);
      glBindTexture(GL_TEXTURE_2D, pictureTexture_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Any value unlike `revision` will do: it forces the first upload into the new texture.
      pictureRevision_ = revision + 1;
    }
    if (revision != pictureRevision_) {
      glBindTexture(GL_TEXTURE_2D, pictureTexture_);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // New storage is needed just when the size changes; otherwise the existing storage is
      // overwritten in place.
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
  batch_.Quad(r.x, r.y, r.x + r.width, r.y + r.height, kSolidUv, kSolidUv, kSolidUv, kSolidUv, color);
}

// Draws an image flat or partly filled. A partial fill crops the sprite instead of squeezing it,
// because the texture coordinates are cut by the same fraction as the rectangle.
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
      // A fill of 0.25 covers the left quarter and shows u from 0 to 0.25.
      if (fill <= 0) return;
      const ui::Vec2 a = uv(0, 0), b = uv(fill, 1);
      batch_.Quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, a.x, a.y, b.x, b.y, color);
      return;
    }
    case ui::FillMethod::Vertical: {
      // Grows from the bottom: uv(1, fill) yields v = 1 - fill, so 0.25 shows the sprite's lowest
      // quarter.
      if (fill <= 0) return;
      const ui::Vec2 a = uv(0, 0), b = uv(1, fill);
      batch_.Quad(r.x, r.y, r.x + r.width, r.y + r.height * fill, a.x, a.y, b.x, b.y, color);
      return;
    }
    case ui::FillMethod::Radial: {
      if (fill <= 0) return;
      // A full circle needs no fan, so it leaves the switch for the plain quad at the end.
      if (fill >= 1) break;
      // A fan from the centre, clockwise from the top; the rectangle's corners are fan points so that every
      // triangle's outer edge lies on one side of the rectangle.
      const float hw = r.width * 0.5f, hh = r.height * 0.5f;
      const ui::Vec2 c = r.Center();
      const float end = fill * 2 * std::numbers::pi_v<float>;
      // The angle from straight up to the top right corner; the other three follow by symmetry.
      // For a square with fill 0.5 the angles become 0, 45, 135 and 180 degrees, which makes three
      // triangles.
      const float corner = std::atan2(hw, hh);
      std::vector<float> angles{0};
      for (float a : {corner, std::numbers::pi_v<float> - corner, std::numbers::pi_v<float> + corner,
                      2 * std::numbers::pi_v<float> - corner})
        if (a < end) angles.push_back(a);
      angles.push_back(end);
      auto edge = [&](float a) {
        const float dx = std::sin(a), dy = std::cos(a);
        // Distance along the ray to the left or right side. A ray running nearly parallel to a
        // side takes infinity, so the other side decides and nothing divides by zero.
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

// Draws the track over the full width, then the filled part from the left, then the handle if the
// slider takes input.
void UiRenderer::DrawSlider(const Rect& r, const ui::Slider& slider) {
  const float t = slider.NormalizedValue();
  const bool off = !slider.Interactable();
  // A slider that takes no drag is a progress bar: a rounded track filled in the theme's bar colour, no handle.
  const float trackHeight = off ? r.height : r.height * 0.4f;
  const Rect track{r.x, r.y + (r.height - trackHeight) * 0.5f, r.width, trackHeight};
  const Color trackColor = theme_.ColorOr("barTrack", kSliderTrack);
  const Color fillColor = off ? theme_.ColorOr("bar", kSliderFill) : theme_.ColorOr("button", kSliderFill);
  RoundedRect(track, track.height * 0.5f, trackColor);
  if (t > 0) RoundedRect({track.x, track.y, track.width * t, track.height}, track.height * 0.5f, fillColor);
  if (off) return;
  // A square handle travels over the width less its own, so it stays inside the rectangle at both
  // ends: width 200 with handle 20 puts its left edge at 0 to 180.
  const float handle = std::min(r.height, r.width);
  RoundedRect({r.x + (r.width - handle) * t, r.y + (r.height - handle) * 0.5f, handle, handle}, handle * 0.5f,
              kSliderHandle);
}

// Splits on newlines without any wrapping or fitting. Empty lines are kept, so "a\n" takes up two
// lines.
void UiRenderer::DrawText(const Rect& r, const std::string& text, float pixels, int alignment, const Color& color) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  DrawLines(r, lines, pixels, alignment, color);
}

// Lays out lines already split by the caller. Glyphs are baked and uploaded first and queued as
// quads after that, so the texture holds them by the time they are drawn.
void UiRenderer::DrawLines(const Rect& r, const std::vector<std::string>& lines, float pixels, int alignment,
                           const Color& color) {
  // The negated comparison also turns away a NaN size.
  if (!(pixels >= 0.5f) || color.a <= 0 || lines.empty()) return;
  FontAtlas::Face& face = atlas_.FaceFor(static_cast<int>(std::lround(pixels)));
  if (face.bakedPixels <= 0) return;
  // Bridges the asked size and the baked one: 15.4 pixels on a face baked at 15 scales by about
  // 1.027.
  const float s = pixels / static_cast<float>(face.bakedPixels);
  // This pass is for GlyphOf's effect on the atlas; its results are read again in the layout loop
  // below.
  for (const std::string& line : lines)
    for (std::size_t i = 0; i < line.size();) atlas_.GlyphOf(face, NextCodepoint(line, i));
  UploadAtlas();

  const float lineHeight = (face.ascent - face.descent + face.lineGap) * s;
  // No gap follows the last line. With ascent 12, descent -3, gap 2 and s = 1, two lines take 2 *
  // 17 - 2 = 32.
  const float blockHeight = static_cast<float>(lines.size()) * lineHeight - face.lineGap * s;
  const int column = alignment % 3, row = alignment / 3;  // TopLeft, Top, TopRight, Left, ...
  float top = r.y + r.height;
  // Centres the block: height 100 and block 32 put the top at 66, leaving 34 above and below.
  if (row == 1) top = r.y + (r.height + blockHeight) * 0.5f;
  if (row == 2) top = r.y + blockHeight;

  batch_.SetTexture(atlasTexture_);
  float baseline = top - face.ascent * s;
  for (const std::string& line : lines) {
    const float width = atlas_.TextWidth(line, pixels);
    float pen = r.x;
    if (column == 1) pen = r.x + (r.width - width) * 0.5f;
    if (column == 2) pen = r.x + r.width - width;
    // Starting on whole pixels, here and for the baseline, keeps filtering from blurring the text
    // unevenly between lines.
    pen = std::round(pen);
    const float y = std::round(baseline);
    std::uint32_t prev = 0;
    for (std::size_t k = 0; k < line.size();) {
      const std::uint32_t cp = NextCodepoint(line, k);
      // Kerning applies between two characters, so the first of a line has none.
      if (prev) pen += atlas_.Kerning(face, prev, cp) * s;
      const Glyph& g = atlas_.GlyphOf(face, cp);
      // Glyph offsets count downwards while the window's y points up, so y1 gives the lower edge
      // and takes v1. A glyph without a picture in the atlas still moves the pen below.
      if (g.inAtlas)
        batch_.Quad(pen + g.x0 * s, y - g.y1 * s, pen + g.x1 * s, y - g.y0 * s, g.u0, g.v1, g.u1, g.v0, color);
      pen += g.advance * s;
      prev = cp;
    }
    baseline -= lineHeight;
  }
}

// Draws a panel in the top left corner with figures and a bar for each recent frame, in a batch
// pass of its own; lastDrawCalls_ afterwards counts that pass.
void UiRenderer::DrawDiagnostics(const std::vector<float>& frameMs, const FrameStats& stats, int windowWidth,
                                 int windowHeight) {
  if (!ready_ || windowWidth <= 0 || windowHeight <= 0) return;
  const std::size_t count = std::min(frameMs.size(), kGraphFrames);
  // Points at the newest `count` entries, so `frameMs` must be ordered oldest first.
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
  constexpr float pad = 8, width = 2 * kGraphFrames + 2 * pad, lineHeight = 18, graphHeight = 60;
  // Text is placed from the top and the graph from the bottom, so another line of text needs this
  // height raised as well.
  const float height = pad * 3 + lineHeight * 3 + graphHeight;
  const float left = pad, top = static_cast<float>(windowHeight) - pad;
  SolidRect({left, top - height, width, height}, {0, 0, 0, 0.7f});

  char text[128];
  const Color white{1, 1, 1, 1};
  std::snprintf(text, sizeof text, "%.0f fps  %.1f ms (worst %.1f)", mean > 0 ? 1000.0 / mean : 0.0, mean,
                static_cast<double>(worst));
  // Alignment 3 is row 1, column 0: centred vertically, at the left.
  DrawText({left + pad, top - pad - lineHeight, width, lineHeight}, text, 15, 3, white);
  std::snprintf(text, sizeof text, "draw calls %d  triangles %d", stats.drawCalls, stats.triangles);
  DrawText({left + pad, top - pad - 2 * lineHeight, width, lineHeight}, text, 15, 3, white);
  std::snprintf(text, sizeof text, "render scale %.2f", static_cast<double>(stats.renderScale));
  DrawText({left + pad, top - pad - 3 * lineHeight, width, lineHeight}, text, 15, 3, white);

  // Bars against a scale that holds two budgets, or the worst frame when longer.
  const Rect graph{left + pad, top - height + pad, 2.0f * kGraphFrames, graphHeight};
  SolidRect(graph, {0.15f, 0.15f, 0.15f, 0.8f});
  const float range = std::max(2 * budget, worst);
  for (std::size_t k = 0; k < count; ++k) {
    // Negative or non-finite times count as zero, and SolidRect then draws nothing for them.
    const float ms = std::isfinite(frames[k]) ? std::max(0.0f, frames[k]) : 0.0f;
    const Color bar = ms <= budget       ? Color{0.3f, 0.85f, 0.3f, 1}
                      : ms <= 2 * budget ? Color{0.95f, 0.8f, 0.2f, 1}
                                         : Color{0.95f, 0.25f, 0.2f, 1};
    // Counted from the right edge, so the newest bar sits there and a short history leaves its gap
    // on the left. At a range of 33.3 ms, a 20 ms frame is 36 of the 60 pixels high.
    const float x = graph.x + graph.width - 2.0f * static_cast<float>(count - k);
    SolidRect({x, graph.y, 2, graph.height * std::min(1.0f, ms / range)}, bar);
  }
  // Marks the 60 fps budget across the bars, about 16.7 ms; it comes last so the bars do not hide
  // it.
  SolidRect({graph.x, graph.y + graph.height * budget / range, graph.width, 1}, {1, 1, 1, 0.6f});
  lastDrawCalls_ = batch_.End();
}

}  // namespace engine::render
