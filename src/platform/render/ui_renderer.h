#pragma once

#include "platform/render/gl_api.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/font_atlas.h"
#include "platform/render/frame_stats.h"
#include "platform/render/ui_batch.h"
#include "platform/ui/text_fit.h"
#include "platform/ui/theme.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine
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

  // The skin the UI is drawn with (the built-in theme until set).
  void SetTheme(const ui::Theme& theme) { theme_ = theme; }
  const ui::Theme& GetTheme() const { return theme_; }

  // Draws, over the minimap's corner window (the viewport of its map camera, while that camera runs), an arrow at
  // the followed target pointing its way and every listed minimap item: its icon sprite, or a round dot, in its
  // colour and size (pixels at 720 lines), and the theme's "frame" look round the window. Then, as below, the screen
  // layers.
  //
  // Draws every showing screen layer back to front (see ui::LayersBackToFront), each scaled to the window from its
  // reference resolution, in the theme's skin: images (colour, sprite, fill; plain ones as their look's nine-slice),
  // sliders, buttons normal, hovered, pressed (lighter, darker and shrunk about their centre with their contents)
  // or disabled, labels fitted to their boxes (shrunk, then wrapped), titles with their shadow, with scroll-view
  // content clipped to the viewport. `pressed` is the button under a held pointer, `hovered` the one under a free
  // pointer. Returns the draw calls.
  //
  // `band` picks the layers: all of them, those under the ad banners (with the minimap), or those over them (see
  // ui::kOverAdBannersOrder).
  enum class Band { All, UnderAdBanners, OverAdBanners };
  int Draw(Runtime& rt, int windowWidth, int windowHeight, const ui::Button* pressed,
           const ui::Button* hovered = nullptr, Band band = Band::All);

  // The text fitting the drawing uses, measured with its font (valid after Init).
  ui::TextMeasure& Measure() { return measure_; }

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

  struct Sprite {
    GLuint texture = 0;  // 0: could not be loaded
    int width = 0, height = 0;
  };

  void DrawNode(Runtime& rt, const ui::UiNode& node, const ui::Button* pressed, const ui::Button* hovered);
  void DrawMiniMap(Runtime& rt);
  // A sprite `size` pixels square centred on `centre`, turned `radians` clockwise.
  void TurnedSprite(const Sprite& sprite, ui::Vec2 centre, float size, float radians, const Color& color);
  void DrawImage(const ui::Rect& r, const ui::Image& image, const Surface& surface, const Color& color);
  // The sprite stretched with its `border` sprite pixels kept at each edge, drawn `borderPixels` wide.
  void NineSlice(const ui::Rect& r, const Sprite& sprite, float border, float borderPixels, const Color& color);
  // A flat rectangle with corners rounded by `radius` pixels, from the atlas's solid texel.
  void RoundedRect(const ui::Rect& r, float radius, const Color& color);
  void DrawLines(const ui::Rect& r, const std::vector<std::string>& lines, float pixels, int alignment,
                 const Color& color);
  const ui::FittedText& FitCached(const ui::Label& label, const ui::Rect& box, float scale);
  // How far the button's press has shrunk it, 1 to the theme's press scale.
  float PressScale(const ui::Button* pressed);
  void DrawSlider(const ui::Rect& r, const ui::Slider& slider);
  void DrawText(const ui::Rect& r, const std::string& text, float pixels, int alignment, const Color& color);
  const Sprite& LoadSprite(Runtime& rt, const std::string& sprite);
  void SolidRect(const ui::Rect& r, const Color& color);
  Surface SpriteSurface(Runtime& rt, const std::string& sprite);
  void UploadAtlas();

  FontAtlas atlas_;
  UiBatch batch_;
  GLuint atlasTexture_ = 0;
  std::unordered_map<std::string, Sprite> sprites_;
  ui::Theme theme_ = ui::Theme::Defaults();
  AtlasTextMeasure measure_{atlas_};
  std::unordered_map<std::string, ui::FittedText> fits_;
  // The press under way: its button, when it began, and the subtree drawn shrunk.
  const ui::Button* pressStarted_ = nullptr;
  double pressBegan_ = 0;
  const SceneObject* shrunk_ = nullptr;
  ui::Rect shrunkRect_;
  float shrink_ = 1;
  std::vector<std::string> notes_;
  ui::Rect window_;  // of the Draw under way
  int lastDrawCalls_ = 0;
  bool ready_ = false;
};

// The tint a button's state lays over its image colour: pressed darker, disabled towards grey and fainter, hovered
// (when neither) lightened towards white by `hoverLighten`.
Color ButtonTint(const Color& color, bool pressed, bool disabled, float hoverLighten = 0);

}  // namespace engine::render
