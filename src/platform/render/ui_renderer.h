#pragma once

#include "platform/render/gl_api.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/frame_stats.h"
#include "platform/render/ui_batch.h"

namespace engine {
class Runtime;
}
namespace engine::ui {
class Button;
class Image;
class Label;
class Slider;
struct UiNode;
}  // namespace engine::ui

namespace engine::render {

// Draws the engine's screen-space UI into the current GL 3.3 core context. It reads the UI components and never
// changes them. Text comes from one font atlas, shapes from its solid texel and images from their sprite files, so a
// screen of plain panels and labels is one draw call per scroll-view clip. Make it, use it and destroy it with its
// context current.
class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Reads the font and makes the shader, buffers and atlas texture; false with `error` when the font cannot be read
  // or the context is not GL 3.3 core.
  bool Init(const std::string& fontPath, std::string* error);

  // Draws every showing screen layer back to front (see ui::LayersBackToFront), each scaled to the window from its
  // reference resolution: images (colour, sprite, fill), sliders, buttons tinted normal, pressed or disabled, labels,
  // with scroll-view content clipped to the viewport. `pressed` is the button under a held pointer, drawn pressed
  // while pressable. Returns the draw calls.
  int Draw(Runtime& rt, int windowWidth, int windowHeight, const ui::Button* pressed);

  // The diagnostics panel at the top left: frame rate and frame time (mean of the last kGraphFrames of `frameMs`,
  // oldest first), a graph of those frames against the 60 Hz budget, the draw calls and triangles of `stats` and
  // its render scale.
  void DrawDiagnostics(const std::vector<float>& frameMs, const FrameStats& stats, int windowWidth, int windowHeight);
  static constexpr std::size_t kGraphFrames = 120;

  // A full-window picture (RGBA rows, top first) over black, scaled to fit with its aspect kept: the full-screen
  // video's frame. The texture is refilled only when `revision` changes.
  void DrawPicture(const std::uint8_t* rgba, int width, int height, std::uint64_t revision, int windowWidth,
                   int windowHeight);

  // Draw calls and triangles of the last Draw or DrawDiagnostics.
  int LastDrawCalls() const { return lastDrawCalls_; }
  int LastTriangles() const { return batch_.Triangles(); }
  // Sprites that could not be loaded (each once), for the app's log.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  struct Surface {
    GLuint texture = 0;
    bool solid = true;  // the atlas's full-coverage texel: texture coordinates do not matter
  };

  GLuint pictureTexture_ = 0;
  std::uint64_t pictureRevision_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;

  void DrawNode(Runtime& rt, const ui::UiNode& node, const ui::Button* pressed);
  void DrawImage(const ui::Rect& r, const ui::Image& image, const Surface& surface, const Color& color);
  void DrawSlider(const ui::Rect& r, const ui::Slider& slider);
  void DrawText(const ui::Rect& r, const std::string& text, float pixels, int alignment, const Color& color);
  void SolidRect(const ui::Rect& r, const Color& color);
  Surface SpriteSurface(Runtime& rt, const std::string& sprite);
  void UploadAtlas();

  FontAtlas atlas_;
  UiBatch batch_;
  GLuint atlasTexture_ = 0;
  std::unordered_map<std::string, GLuint> sprites_;  // 0: could not be loaded
  std::vector<std::string> notes_;
  ui::Rect window_;  // of the Draw under way
  int lastDrawCalls_ = 0;
  bool ready_ = false;
};

// The tint a button's state lays over its image colour: pressed darker, disabled towards grey and fainter.
Color ButtonTint(const Color& color, bool pressed, bool disabled);

}  // namespace engine::render
