#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/frame_drawer.h"
#include "platform/render/render_scale.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_renderer.h"

namespace engine::desktop {

// Draws a frame as the player sees it: the 3D world of every camera through the renderer, then the screen layers
// through the UI drawing, in the content's UI theme and the first of its fonts that can be read (`fontPath` when
// none can). Both are set up on the first frame, when the window's GL context is current; when either
// cannot be (no GL 3.3 core, no font), the reason is logged once and the frame is cleared to the camera's colour.
// Frames that run long lower the 3D render scale, frames that recover raise it again; the diagnostics overlay
// shows the frame times, the draw calls and that scale.
class GameDrawer : public FrameDrawer {
 public:
  explicit GameDrawer(std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      render::RenderOptions options = {})
      : fontPath_(std::move(fontPath)), options_(options) {}
  void Draw(Runtime& rt, int width, int height) override;
  void DrawOverAdBanners(Runtime& rt, int width, int height) override;
  std::vector<std::uint8_t> ReadPixels(int width, int height) const override;
  void FrameTook(float ms) override;
  void SetDiagnostics(bool on) override { diagnostics_ = on; }
  void SetFullScreenPicture(const std::uint8_t* rgba, int width, int height, std::uint64_t revision) override {
    picture_ = {rgba, width, height, revision};
  }
  void SetPointer(const ui::Button* pressed, const ui::Button* hovered) override {
    pressed_ = pressed;
    hovered_ = hovered;
  }
  float RenderScale() const { return reducer_.Scale(); }

 private:
  bool InitUi(Runtime& rt, render::UiRenderer& ui, std::string* error);

  std::string fontPath_;
  render::RenderOptions options_;
  bool tried_ = false;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<render::UiRenderer> ui_;
  ClearColorDrawer fallback_;
  // A vsync'd frame lasts the budget to within its jitter: only frames clearly over it step the scale down.
  render::RenderScaleReducer reducer_{[] {
    render::RenderScaleReducer::Settings s;
    s.lowerAbove = 1.15f;
    return s;
  }()};
  std::deque<float> frameMs_;
  render::FrameStats last_;
  bool diagnostics_ = false;
  const ui::Button* pressed_ = nullptr;
  const ui::Button* hovered_ = nullptr;
  struct Picture {
    const std::uint8_t* rgba = nullptr;
    int width = 0, height = 0;
    std::uint64_t revision = 0;
  } picture_;
};

}  // namespace engine::desktop
