#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}
namespace engine::ui {
class Button;
}

namespace engine::desktop {

// What draws one frame into the current GL context's back buffer. The desktop loop calls Draw once per frame before
// the swap; the 3D and UI renderers fill it in.
class FrameDrawer {
 public:
  virtual ~FrameDrawer() = default;
  // Draws the runtime's world for a window of that size in pixels; reads engine state only.
  virtual void Draw(Runtime& rt, int width, int height) = 0;
  // Draws the screen layers that lie over the ad banners (see ui::kOverAdBannersOrder), after Draw and the banners.
  // A drawer that draws no screen layers has none to draw here.
  virtual void DrawOverAdBanners(Runtime& rt, int width, int height) {}
  // The back buffer as RGBA rows, top row first (call before the swap).
  virtual std::vector<std::uint8_t> ReadPixels(int width, int height) const = 0;
  // The last frame's length in milliseconds: what a drawer that adapts its cost, or shows frame times, goes by.
  virtual void FrameTook(float ms) {}
  // The diagnostics overlay over every frame from now on, or not.
  virtual void SetDiagnostics(bool on) {}
  // A picture (RGBA rows, top first) that covers the window instead of the game from now on, over black: the
  // full-screen video's frame; null goes back to the game. `revision` changes whenever the pixels do.
  virtual void SetFullScreenPicture(const std::uint8_t* rgba, int width, int height, std::uint64_t revision) {}
  // The button held down by the pointer and the one under the free pointer, for the next Draw (null: none).
  virtual void SetPointer(const ui::Button* pressed, const ui::Button* hovered) {}
};

// Clears the window to the first active camera's background colour (a dark grey without one).
class ClearColorDrawer : public FrameDrawer {
 public:
  void Draw(Runtime& rt, int width, int height) override;
  std::vector<std::uint8_t> ReadPixels(int width, int height) const override;
};

// Reads the current GL back buffer, RGBA rows top first.
std::vector<std::uint8_t> ReadBackBuffer(int width, int height);

// Writes RGBA rows (top first) as a PNG file; false with `error` when it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error);

}  // namespace engine::desktop
