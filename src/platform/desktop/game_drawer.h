#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/frame_drawer.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_renderer.h"

namespace engine::desktop {

// Draws a frame as the player sees it: the 3D world of every camera through the renderer, then the screen layers
// through the UI drawing. Both are set up on the first frame, when the window's GL context is current; when either
// cannot be (no GL 3.3 core, no font), the reason is logged once and the frame is cleared to the camera's colour.
class GameDrawer : public FrameDrawer {
 public:
  explicit GameDrawer(std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
      : fontPath_(std::move(fontPath)) {}
  void Draw(Runtime& rt, int width, int height) override;
  std::vector<std::uint8_t> ReadPixels(int width, int height) const override;

 private:
  std::string fontPath_;
  bool tried_ = false;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<render::UiRenderer> ui_;
  ClearColorDrawer fallback_;
};

}  // namespace engine::desktop
