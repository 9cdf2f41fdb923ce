/*
 * Paints what AdOverlay laid out, in window pixels, as coloured quads and text over the finished
 * frame, sharing one batch and one font texture. A draw call with nothing to show returns before
 * touching GL; otherwise Ready builds the GL objects on first use, height_ is set and the batch is
 * begun, filled and ended. Solid and Text depend on that order, since they flip y with height_ and
 * append to the open batch. Glyphs are baked into the atlas as text asks for them, and a failed
 * setup leaves its reason in note_ for the caller to fetch.
 */
#include "platform/desktop/ad_overlay_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render/font_texture.h"

namespace engine::desktop {
namespace {

// All four corners of a solid quad take this one texture point, so fills and text can share the
// font texture. The atlas must stay fully covered around it, or the fills turn translucent.
constexpr float kSolidUv = 1.0f / render::FontAtlas::kSize;
const Color kAdBackdrop{0.08f, 0.1f, 0.16f, 1};
const Color kBannerFill{0.95f, 0.8f, 0.2f, 0.95f};
const Color kMedRectFill{0.3f, 0.65f, 0.95f, 0.95f};
const Color kInk{0.05f, 0.05f, 0.08f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kAccent{0.3f, 0.85f, 0.45f, 1};
const Color kCloseFill{0.9f, 0.25f, 0.25f, 1};
const Color kPanel{0, 0, 0, 0.78f};

}  // namespace

// The GL context that made the texture must still be current here, so a drawer has to go before
// its window.
AdOverlayDrawer::~AdOverlayDrawer() {
  if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
}

// Swapping with an empty string hands the note over and clears it in one step, so a caller that
// asks after each frame gets a failure once.
std::string AdOverlayDrawer::TakeNote() {
  std::string note;
  note.swap(note_);
  return note;
}

bool AdOverlayDrawer::Ready() {
  // The first outcome stands for the drawer's lifetime: a missing font is not looked for again on
  // the next frame.
  if (tried_) return ready_;
  tried_ = true;
  std::string error;
  // The batch is set up only once the font has loaded, so `error` holds the reason of whichever
  // step failed first.
  if (!atlas_.Load(fontPath_, &error) || !batch_.Init(&error)) {
    note_ = "the ad overlay cannot be drawn: " + error;
    return false;
  }
  atlasTexture_ = render::MakeFontTexture(atlas_);
  if (!atlasTexture_) {
    note_ = "the ad overlay cannot be drawn: its font texture could not be made";
    return false;
  }
  ready_ = true;
  return true;
}

void AdOverlayDrawer::UploadAtlas() { render::UpdateFontTexture(atlas_, atlasTexture_); }

void AdOverlayDrawer::Solid(const AdRect& r, const Color& color) {
  // Written as negations so that NaN sizes are dropped too. The countdown bar at progress 0 has no
  // width and ends here.
  if (!(r.width > 0) || !(r.height > 0)) return;
  // The batch has y up. In a 720 pixel window a rectangle at y 10, 20 high, spans 690 to 710
  // there.
  const float top = static_cast<float>(height_) - r.y;
  batch_.SetTexture(atlasTexture_);
  batch_.Quad(r.x, top - r.height, r.x + r.width, top, kSolidUv, kSolidUv, kSolidUv, kSolidUv, color);
}

// Sums advances and kerning at the face's baked size and scales the total once. A sum of 100 in a
// face baked at 32 comes to 87.5 for 28 pixel text. Measuring may bake new glyphs; Text uploads
// them later.
float AdOverlayDrawer::TextWidth(const std::string& text, float pixels) {
  render::FontAtlas::Face& face = atlas_.FaceFor(static_cast<int>(std::lround(pixels)));
  // Without a baked size the scale would divide by zero; such text measures 0 and Text skips it.
  if (face.bakedPixels <= 0) return 0;
  float width = 0;
  std::uint32_t prev = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t cp = render::NextCodepoint(text, i);
    if (prev) width += atlas_.Kerning(face, prev, cp);
    width += atlas_.GlyphOf(face, cp).advance;
    prev = cp;
  }
  return width * pixels / static_cast<float>(face.bakedPixels);
}

// The pen moves by the same kerning and advances that TextWidth adds up; change both together or
// centred lines drift.
void AdOverlayDrawer::Text(float x, float baseline, const std::string& text, float pixels, const Color& color) {
  render::FontAtlas::Face& face = atlas_.FaceFor(static_cast<int>(std::lround(pixels)));
  if (face.bakedPixels <= 0) return;
  const float s = pixels / static_cast<float>(face.bakedPixels);
  // Bake every glyph first, so that one upload serves the whole line.
  for (std::size_t i = 0; i < text.size();) atlas_.GlyphOf(face, render::NextCodepoint(text, i));
  // The texture must hold the newly baked glyphs by the time the batch draws the quads queued
  // below.
  UploadAtlas();
  batch_.SetTexture(atlasTexture_);
  const float base = static_cast<float>(height_) - baseline;
  float pen = x;
  std::uint32_t prev = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t cp = render::NextCodepoint(text, i);
    if (prev) pen += atlas_.Kerning(face, prev, cp) * s;
    const render::Glyph& g = atlas_.GlyphOf(face, cp);
    // A glyph without a picture in the atlas queues no quad but still moves the pen.
    if (g.inAtlas)
      batch_.Quad(pen + g.x0 * s, base - g.y1 * s, pen + g.x1 * s, base - g.y0 * s, g.u0, g.v1, g.u1, g.v0, color);
    pen += g.advance * s;
    prev = cp;
  }
}

void AdOverlayDrawer::Draw(const AdOverlay& overlay, int windowWidth, int windowHeight) {
  DrawParts(overlay, windowWidth, windowHeight, true, true);
}

void AdOverlayDrawer::DrawBanners(const AdOverlay& overlay, int windowWidth, int windowHeight) {
  DrawParts(overlay, windowWidth, windowHeight, true, false);
}

void AdOverlayDrawer::DrawFullScreenAd(const AdOverlay& overlay, int windowWidth, int windowHeight) {
  DrawParts(overlay, windowWidth, windowHeight, false, true);
}

// Adds the chosen parts back to front in one batch, so the full-screen ad covers the banners and
// the inspector covers both. `top` stands for the ad and the inspector together.
void AdOverlayDrawer::DrawParts(const AdOverlay& overlay, int windowWidth, int windowHeight, bool banners, bool top) {
  const AdOverlay::View& view = overlay.Current();
  // Tested before Ready, so a frame with nothing to show does not load the font.
  const bool anything = (banners && !view.banners.empty()) || (top && (view.ad || overlay.Inspector().visible));
  if (!anything || windowWidth <= 0 || windowHeight <= 0 || !Ready()) return;
  height_ = windowHeight;
  // Earlier passes may have left another framebuffer bound; 0 is the window's own.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  batch_.Begin(windowWidth, windowHeight);
  const float ppd = AdPixelsPerDp(windowWidth, windowHeight);
  for (const AdOverlay::ShownBanner& shown : view.banners) {
    if (!banners) break;
    const bool medRect = shown.banner.format == "mediumRectangle";
    Solid(shown.rect, medRect ? kMedRectFill : kBannerFill);
    // At 2 pixels per dp a 100 pixel high banner gets min(28, 35) = 28 pixel text; one squeezed to
    // 60 gets 21.
    const float pixels = std::min(14.0f * ppd, shown.rect.height * 0.35f);
    const std::string label =
        "Test " + std::string(medRect ? "medium rectangle" : "banner") + " - network " + shown.banner.network;
    Text(shown.rect.x + 6 * ppd, shown.rect.y + shown.rect.height * 0.5f + pixels * 0.35f, label, pixels, kInk);
  }
  if (top && view.ad) DrawFullScreen(view);
  if (top && overlay.Inspector().visible) DrawInspector(overlay.Inspector(), windowWidth, windowHeight);
  batch_.End();
}

void AdOverlayDrawer::DrawNotice(const std::string& text, int windowWidth, int windowHeight) {
  if (text.empty() || windowWidth <= 0 || windowHeight <= 0 || !Ready()) return;
  height_ = windowHeight;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  batch_.Begin(windowWidth, windowHeight);
  const float ppd = AdPixelsPerDp(windowWidth, windowHeight);
  const float pixels = 16 * ppd;
  const float w = static_cast<float>(windowWidth);
  // As wide as its text, so that the buttons in the screen's top corners stay in sight.
  const float textWidth = TextWidth(text, pixels);
  // With 32 pixel text that measures 500 the box is 564 wide. Text wider than the window stays
  // centred and runs out at both sides.
  const float boxWidth = std::min(w, textWidth + 2 * pixels);
  Solid({(w - boxWidth) * 0.5f, 0, boxWidth, pixels * 2.2f}, Color{0.55f, 0.08f, 0.08f, 0.92f});
  Text((w - textWidth) * 0.5f, pixels * 1.45f, text, pixels, kWhite);
  batch_.End();
}

// Needs view.ad to be set. The layout uses the size stored by AdOverlay::Update, not the draw
// call's, so Update must have run for this window size.
void AdOverlayDrawer::DrawFullScreen(const AdOverlay::View& view) {
  const services::ScreenAd& ad = *view.ad;
  const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
  const float ppd = AdPixelsPerDp(view.width, view.height);
  Solid({0, 0, w, h}, kAdBackdrop);
  const float title = 28 * ppd;
  const std::string heading = "Test " + ad.format + " ad";
  Text((w - TextWidth(heading, title)) * 0.5f, h * 0.38f, heading, title, kWhite);
  const std::string source = "network " + ad.network + "  " + ad.unit;
  const float small = 11 * ppd;
  Text((w - TextWidth(source, small)) * 0.5f, h * 0.38f + 18 * ppd, source, small, kWhite);

  const bool done = view.countdown.Done(view.now);
  char line[96];
  // Both formats must keep exactly one %d for the seconds. These are rounded up, so 4.2 seconds
  // left reads 5.
  if (!done)
    std::snprintf(line, sizeof line, ad.rewarded ? "Reward in %d s - closing now forfeits it" : "Ad ends in %d s",
                  view.countdown.SecondsLeft(view.now));
  else
    std::snprintf(line, sizeof line, "%s", ad.rewarded ? "Reward earned - click to collect" : "Click to continue");
  const float body = 14 * ppd;
  Text((w - TextWidth(line, body)) * 0.5f, h * 0.6f, line, body, done ? kAccent : kWhite);
  // Once the countdown has ended a click on the body collects the reward instead of visiting the
  // advertiser, so the hint goes.
  if (!done) {
    const std::string hint = "Click the ad to visit the advertiser";
    Text((w - TextWidth(hint, small)) * 0.5f, h * 0.6f + 18 * ppd, hint, small, kWhite);
  }
  // The countdown's bar along the bottom edge.
  const float bar = 4 * ppd;
  // Grows from the left: progress 0.25 in a 1280 pixel window fills 320 pixels.
  Solid({0, h - bar, w * view.countdown.Progress(view.now), bar}, kAccent);

  const AdRect close = CloseButtonRect(view.width, view.height);
  Solid(close, done ? kAccent : kCloseFill);
  const float glyph = close.height * 0.6f;
  Text(close.x + (close.width - TextWidth("X", glyph)) * 0.5f, close.y + close.height * 0.5f + glyph * 0.36f, "X",
       glyph, kWhite);
}

void AdOverlayDrawer::DrawInspector(const AdInspector& inspector, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // One sixtieth of the height within 10 to 16 pixels: 720 gives 12, 480 is raised to 10, 1080 is
  // held at 16.
  const float pixels = std::clamp(h / 60.0f, 10.0f, 16.0f);
  const float lineHeight = pixels * 1.3f;
  const AdRect panel{0, h * 0.45f, w, h * 0.55f};
  Solid(panel, kPanel);
  char heading[128];
  std::snprintf(heading, sizeof heading, "Ad inspector (F4) - %zu records%s", inspector.Lines().size(),
                inspector.Dropped() ? ", older ones dropped" : "");
  Text(8, panel.y + lineHeight, heading, pixels, kAccent);
  // The newest records at the bottom, as many as fit.
  const int rows = std::max(0, static_cast<int>((panel.height - lineHeight * 1.5f) / lineHeight));
  const auto& lines = inspector.Lines();
  // A 720 pixel window has a 396 pixel panel and 15.6 pixel lines; with a line and a half kept for
  // the heading, 23 records fit.
  const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(rows));
  float baseline = panel.y + panel.height - lineHeight * 0.4f;
  for (std::size_t i = 0; i < shown; ++i) {
    // Counts back from the newest record, which takes the bottom row; the baseline then climbs one
    // line at a time.
    const InspectorLine& l = lines[lines.size() - 1 - i];
    char prefix[48];
    // Pads the kind to nine characters, and snprintf cuts an overlong one to the buffer.
    std::snprintf(prefix, sizeof prefix, "%8.3f %-9s ", l.time, l.kind.c_str());
    Text(8, baseline, prefix + l.text, pixels, l.kind == "ad" ? kWhite : Color{0.75f, 0.85f, 1, 1});
    baseline -= lineHeight;
  }
}

}  // namespace engine::desktop
