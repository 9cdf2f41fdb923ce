#pragma once

#include "platform/render/gl_api.h"

#include <string>

#include "platform/color.h"
#include "platform/desktop/ad_overlay.h"
#include "platform/render/font_atlas.h"
#include "platform/render/ui_batch.h"

namespace engine::desktop {

// Draws the ad overlay over a finished frame, into the current GL 3.3 core context's window: banners at their
// places, the full-screen test ad with its countdown and close button, then the inspector when it is up. Reads the
// overlay only. Made on first use with the context current; when it cannot be (no font, no GL 3.3 core) it says
// why once through Notes and draws nothing.
class AdOverlayDrawer {
 public:
  explicit AdOverlayDrawer(std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
      : fontPath_(std::move(fontPath)) {}
  ~AdOverlayDrawer();
  AdOverlayDrawer(const AdOverlayDrawer&) = delete;
  AdOverlayDrawer& operator=(const AdOverlayDrawer&) = delete;

  void Draw(const AdOverlay& overlay, int windowWidth, int windowHeight);
  // The same in two parts, for screen layers drawn between them (the dialogs over the banners): the banners, then the
  // full-screen ad and the inspector.
  void DrawBanners(const AdOverlay& overlay, int windowWidth, int windowHeight);
  void DrawFullScreenAd(const AdOverlay& overlay, int windowWidth, int windowHeight);
  // One line for the player over everything else (progress that could not be saved), on a dark box at the middle of
  // the window's top edge.
  void DrawNotice(const std::string& text, int windowWidth, int windowHeight);
  // Why it cannot draw, once; empty otherwise.
  std::string TakeNote();

 private:
  bool Ready();
  void DrawParts(const AdOverlay& overlay, int windowWidth, int windowHeight, bool banners, bool top);
  // Window pixels with y down, as the overlay lays them out.
  void Solid(const AdRect& r, const Color& color);
  void Text(float x, float baseline, const std::string& text, float pixels, const Color& color);
  float TextWidth(const std::string& text, float pixels);
  void UploadAtlas();
  void DrawFullScreen(const AdOverlay::View& view);
  void DrawInspector(const AdInspector& inspector, int width, int height);

  std::string fontPath_;
  bool tried_ = false, ready_ = false;
  std::string note_;
  render::FontAtlas atlas_;
  render::UiBatch batch_;
  GLuint atlasTexture_ = 0;
  int height_ = 0;
};

}  // namespace engine::desktop
