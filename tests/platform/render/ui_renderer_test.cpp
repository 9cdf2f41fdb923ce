#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/graphics/mini_map_item.h"
#include "platform/render/ui_renderer.h"
#include "platform/runtime.h"
#include "platform/ui/ui.h"

namespace {

using engine::Color;
using engine::Runtime;
using engine::SceneObject;
using engine::render::FrameStats;
using engine::render::UiRenderer;
using engine::ui::Button;
using engine::ui::FillMethod;
using engine::ui::Image;
using engine::ui::Label;
using engine::ui::ScreenLayer;
using engine::ui::ScrollView;
using engine::ui::TextAlignment;
using engine::ui::UiRect;
using engine::ui::Vec2;

constexpr int kWidth = 320, kHeight = 240;

struct Rgba {
  int r, g, b, a;
  int Luminance() const { return (r * 299 + g * 587 + b * 114) / 1000; }
  int Saturation() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

// One hidden window and context for the whole suite; every test starts from a white frame and a fresh runtime.
// Coordinates are window pixels from the bottom left, as the layout's, with layers authored at the window's size.
class UiDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Mesa unloads its driver at exit, and LeakSanitizer then cannot tell that the little the driver keeps is
    // the driver's: pinned, its allocations carry its name and the suppressions file matches them.
    if (*TAXI_TEST_DRI_DRIVER) dlopen(TAXI_TEST_DRI_DRIVER, RTLD_NOW | RTLD_NODELETE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      setupError = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("ui drawing", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      setupError = std::string("SDL_CreateWindow: ") + SDL_GetError();
      return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
      setupError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
      return;
    }
    renderer = new UiRenderer();
    if (!renderer->Init(TAXI_TEST_FONT, &setupError)) {
      delete renderer;
      renderer = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete renderer;
    renderer = nullptr;
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    SDL_Quit();
  }

  void SetUp() override {
    ASSERT_NE(renderer, nullptr) << setupError;
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  ScreenLayer& Layer(const std::string& name, int sortOrder = 0) {
    return rt.CreateObject(name).AddComponent<ScreenLayer>(sortOrder, Vec2{kWidth, kHeight});
  }
  SceneObject& Box(SceneObject& parent, const std::string& name, float x, float y, float w, float h) {
    SceneObject& o = rt.CreateObject(name, &parent);
    o.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{x, y}, Vec2{w, h});
    return o;
  }

  int Draw(const Button* pressed = nullptr) {
    const int calls = renderer->Draw(rt, kWidth, kHeight, pressed);
    ReadBack();
    return calls;
  }
  void ReadBack() {
    pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  Rgba At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  // Pixels darker than mid grey inside [x0, x1) x [y0, y1), and their mean position.
  struct Ink {
    int count = 0;
    double cx = 0, cy = 0;
  };
  Ink Dark(int x0, int y0, int x1, int y1) const {
    Ink ink;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y).Luminance() < 128) {
          ++ink.count;
          ink.cx += x;
          ink.cy += y;
        }
    if (ink.count) {
      ink.cx /= ink.count;
      ink.cy /= ink.count;
    }
    return ink;
  }

  static inline SDL_Window* window = nullptr;
  static inline SDL_GLContext context = nullptr;
  static inline UiRenderer* renderer = nullptr;
  static inline std::string setupError;

  Runtime rt;
  std::vector<std::uint8_t> pixels;
};

TEST_F(UiDrawing, ALabelDrawsDarkPixelsInsideItsRectangleAndNoneOutside) {
  SceneObject& hud = Layer("hud").Object();
  Box(hud, "fare", 40, 90, 240, 60).AddComponent<Label>("Fare 42", 32);
  Draw();
  EXPECT_GT(Dark(40, 90, 280, 150).count, 150);
  EXPECT_EQ(Dark(0, 0, kWidth, kHeight).count, Dark(40, 90, 280, 150).count);
}

TEST_F(UiDrawing, LabelTextSitsWhereItsAlignmentSays) {
  struct Case {
    TextAlignment alignment;
    int column, row;  // 0 left or bottom, 1 centre, 2 right or top
  };
  const Case cases[] = {
      {TextAlignment::TopLeft, 0, 2}, {TextAlignment::Center, 1, 1}, {TextAlignment::BottomRight, 2, 0},
      {TextAlignment::Left, 0, 1},    {TextAlignment::Top, 1, 2},    {TextAlignment::Bottom, 1, 0},
  };
  for (const Case& c : cases) {
    Runtime fresh;
    SceneObject& hud = fresh.CreateObject("hud");
    hud.AddComponent<ScreenLayer>(0, Vec2{kWidth, kHeight});
    SceneObject& box = fresh.CreateObject("box", &hud);
    box.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{10, 10}, Vec2{300, 220});
    box.AddComponent<Label>("Go", 24).SetAlignment(c.alignment);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->Draw(fresh, kWidth, kHeight, nullptr);
    ReadBack();
    const Ink ink = Dark(10, 10, 310, 230);
    ASSERT_GT(ink.count, 20) << static_cast<int>(c.alignment);
    // The ink's centre falls in the third of the box the alignment names.
    EXPECT_EQ(static_cast<int>((ink.cx - 10) / 100), c.column) << static_cast<int>(c.alignment);
    EXPECT_EQ(static_cast<int>((ink.cy - 10) / (220.0 / 3)), c.row) << static_cast<int>(c.alignment);
  }
}

TEST_F(UiDrawing, AnImageFilledHalfwayColoursHalfItsRectangle) {
  struct Case {
    FillMethod method;
    // Sample points as fractions of the rectangle, and whether each is coloured.
    std::vector<std::pair<Vec2, bool>> samples;
  };
  const Case cases[] = {
      {FillMethod::None, {{{0.1f, 0.5f}, true}, {{0.9f, 0.5f}, true}}},
      {FillMethod::Horizontal,
       {{{0.25f, 0.5f}, true}, {{0.45f, 0.9f}, true}, {{0.55f, 0.5f}, false}, {{0.9f, 0.1f}, false}}},
      {FillMethod::Vertical,
       {{{0.5f, 0.25f}, true}, {{0.9f, 0.45f}, true}, {{0.5f, 0.55f}, false}, {{0.1f, 0.9f}, false}}},
      // Clockwise from the top: half a turn is the right half.
      {FillMethod::Radial,
       {{{0.75f, 0.9f}, true}, {{0.75f, 0.1f}, true}, {{0.25f, 0.9f}, false}, {{0.25f, 0.1f}, false}}},
  };
  for (const Case& c : cases) {
    Runtime fresh;
    SceneObject& hud = fresh.CreateObject("hud");
    hud.AddComponent<ScreenLayer>(0, Vec2{kWidth, kHeight});
    SceneObject& bar = fresh.CreateObject("bar", &hud);
    bar.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{60, 40}, Vec2{200, 160});
    Image& image = bar.AddComponent<Image>("", Color{0.9f, 0.1f, 0.1f, 1});
    image.SetFillMethod(c.method);
    image.SetFillAmount(0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->Draw(fresh, kWidth, kHeight, nullptr);
    ReadBack();
    for (const auto& [where, coloured] : c.samples) {
      const Rgba p = At(60 + static_cast<int>(where.x * 200), 40 + static_cast<int>(where.y * 160));
      EXPECT_EQ(p.r > 200 && p.g < 60, coloured)
          << "method " << static_cast<int>(c.method) << " at " << where.x << "," << where.y;
      if (!coloured) {
        EXPECT_GT(p.g, 240);
      }
    }
    // Nothing outside the rectangle.
    EXPECT_GT(At(55, 120).g, 240);
    EXPECT_GT(At(265, 120).g, 240);
  }
}

TEST_F(UiDrawing, ASpriteIsDrawnUprightAndTinted) {
  int w = 0, h = 0, channels = 0;
  const std::string path = rt.Content().Dir().string() + "/meshes/textures/checker.png";
  stbi_uc* texels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(texels, nullptr) << path;
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  SceneObject& hud = Layer("hud").Object();
  Box(hud, "plain", 20, 20, 100, 100).AddComponent<Image>("meshes/textures/checker");
  Box(hud, "tinted", 160, 20, 100, 100).AddComponent<Image>("meshes/textures/checker", Color{1, 0, 0, 1});
  Draw();
  // Quadrant centres sample (nearly) the texel centres: the file's first row is the top.
  const struct { int dx, dy, texel; } quadrants[] = {{25, 75, 0}, {75, 75, 1}, {25, 25, 2}, {75, 25, 3}};
  for (const auto& q : quadrants) {
    const stbi_uc* t = texels + q.texel * 4;
    const Rgba plain = At(20 + q.dx, 20 + q.dy);
    EXPECT_NEAR(plain.r, t[0], 8) << q.texel;
    EXPECT_NEAR(plain.g, t[1], 8) << q.texel;
    EXPECT_NEAR(plain.b, t[2], 8) << q.texel;
    const Rgba tinted = At(160 + q.dx, 20 + q.dy);
    EXPECT_NEAR(tinted.r, t[0], 8) << q.texel;
    EXPECT_LE(tinted.g, 3) << q.texel;
  }
  stbi_image_free(texels);
  EXPECT_TRUE(renderer->Notes().empty());

  // A sprite that is not there draws as its colour and is noted once.
  Runtime fresh;
  SceneObject& other = fresh.CreateObject("hud");
  other.AddComponent<ScreenLayer>(0, Vec2{kWidth, kHeight});
  SceneObject& missing = fresh.CreateObject("missing", &other);
  missing.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{20, 20}, Vec2{50, 50});
  missing.AddComponent<Image>("no_such_sprite", Color{0, 0, 1, 1});
  renderer->Draw(fresh, kWidth, kHeight, nullptr);
  renderer->Draw(fresh, kWidth, kHeight, nullptr);
  ReadBack();
  EXPECT_GT(At(45, 45).b, 240);
  EXPECT_LT(At(45, 45).r, 10);
  EXPECT_EQ(renderer->Notes().size(), 1u);
}

TEST_F(UiDrawing, AButtonDrawsDarkerWhenPressedAndGreyerWhenDisabled) {
  SceneObject& menu = Layer("menu").Object();
  const Color blue{0.2f, 0.6f, 1.0f, 1};
  auto button = [&](const std::string& name, float x) -> Button& {
    SceneObject& o = Box(menu, name, x, 80, 80, 60);
    o.AddComponent<Image>("", blue);
    return o.AddComponent<Button>();
  };
  button("normal", 10);
  Button& pressed = button("pressed", 120);
  button("disabled", 230).SetInteractable(false);
  Draw(&pressed);
  const Rgba normal = At(50, 110), down = At(160, 110), off = At(270, 110);
  EXPECT_LT(down.Luminance() + 20, normal.Luminance());
  EXPECT_LT(off.Saturation() + 40, normal.Saturation());
  EXPECT_GT(off.Luminance(), down.Luminance());

  // Pressing is shown only while the button takes presses.
  pressed.SetInteractable(false);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(&pressed);
  const Rgba now = At(160, 110);
  EXPECT_NEAR(now.Saturation(), off.Saturation(), 2);
}

TEST_F(UiDrawing, AScrollViewClipsItsContentToTheViewport) {
  SceneObject& menu = Layer("menu").Object();
  SceneObject& viewport = Box(menu, "viewport", 100, 70, 120, 100);
  SceneObject& content = Box(viewport, "content", 0, -200, 120, 300);
  content.AddComponent<Image>("", Color{0.9f, 0.1f, 0.1f, 1});
  Box(content, "lastRow", 0, 0, 120, 50).AddComponent<Image>("", Color{0.1f, 0.1f, 0.9f, 1});
  auto& view = viewport.AddComponent<ScrollView>(content.Handle());

  Draw();
  EXPECT_GT(At(160, 120).r, 200);  // content inside the viewport
  EXPECT_GT(At(160, 60).g, 240);   // laid out below it, clipped
  EXPECT_GT(At(160, 20).g, 240);
  EXPECT_GT(At(160, 175).g, 240);  // nothing above it either
  EXPECT_GT(At(95, 120).g, 240);
  for (int y = 70; y < 170; ++y) ASSERT_LT(At(160, y).b, 128) << y;  // the last row is out of view

  view.SetVerticalPosition(0);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  EXPECT_GT(At(160, 90).b, 200);  // the last row at the viewport's bottom
  EXPECT_GT(At(160, 150).r, 200);
  EXPECT_GT(At(160, 60).g, 240);
  EXPECT_GT(At(160, 175).g, 240);
}

TEST_F(UiDrawing, TheLayerWithTheHigherSortOrderIsDrawnInFront) {
  ScreenLayer& front = Layer("front", 3);  // created first: creation order alone would put it behind
  ScreenLayer& back = Layer("back", 1);
  Box(front.Object(), "red", 40, 40, 140, 140).AddComponent<Image>("", Color{1, 0, 0, 1});
  Box(back.Object(), "blue", 120, 60, 160, 140).AddComponent<Image>("", Color{0, 0, 1, 1});
  Draw();
  EXPECT_GT(At(150, 100).r, 240);
  EXPECT_LT(At(150, 100).b, 10);
  EXPECT_GT(At(250, 100).b, 240);

  front.SetSortOrder(0);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  EXPECT_GT(At(150, 100).b, 240);
  EXPECT_GT(At(60, 60).r, 240);

  back.SetVisible(false);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  EXPECT_GT(At(150, 100).r, 240);
  EXPECT_GT(At(250, 100).g, 240);
}

TEST_F(UiDrawing, ALayerScalesItsLayoutFromItsReferenceResolution) {
  // Authored for half the window: a layout unit is two pixels, so the image covers x 20..120, y 20..80.
  SceneObject& hud = rt.CreateObject("hud");
  hud.AddComponent<ScreenLayer>(0, Vec2{kWidth / 2, kHeight / 2});
  Box(hud, "panel", 10, 10, 50, 30).AddComponent<Image>("", Color{0, 0.8f, 0, 1});
  Draw();
  struct Case {
    int x, y;
    bool inside;
  };
  const Case cases[] = {{21, 21, true},   {118, 78, true}, {70, 50, true}, {18, 50, false},
                        {122, 50, false}, {70, 82, false}, {60, 18, false}};
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y).r < 50, c.inside) << c.x << "," << c.y;
}

TEST_F(UiDrawing, PanelsAndLabelsOfAScreenShareOneDrawCall) {
  SceneObject& hud = Layer("hud").Object();
  for (int i = 0; i < 20; ++i) {
    SceneObject& row = Box(hud, "row" + std::to_string(i), 10, 10.0f + static_cast<float>(i) * 11, 300, 10);
    row.AddComponent<Image>("", Color{0.8f, 0.8f, 0.8f, 1});
    Box(row, "text", 0, 0, 300, 10).AddComponent<Label>("row " + std::to_string(i), 9);
  }
  EXPECT_EQ(Draw(), 1);
  EXPECT_GT(renderer->LastTriangles(), 20 * 2 + 20 * 4 * 2);
}

TEST_F(UiDrawing, TheDiagnosticsOverlayShowsItsPanelTextAndGraph) {
  std::vector<float> frames(200, 10.0f);
  renderer->DrawDiagnostics(frames, FrameStats{12, 3400, 0.85f}, kWidth, kHeight);
  ReadBack();
  // The panel sits at the top left; the rest of the frame is untouched.
  EXPECT_LT(At(12, kHeight - 12).Luminance(), 110);
  EXPECT_GT(At(kWidth - 5, 5).Luminance(), 250);
  int light = 0, red = 0;
  for (int y = kHeight - 70; y < kHeight - 8; ++y)
    for (int x = 8; x < 248; ++x) light += At(x, y).Luminance() > 180 ? 1 : 0;
  EXPECT_GT(light, 100);  // the three lines of text
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 256; ++x) red += (At(x, y).r > 200 && At(x, y).g < 100) ? 1 : 0;
  EXPECT_EQ(red, 0);  // no slow frame

  // A slow frame stands out as a red bar at the graph's right end (the newest frame).
  frames.back() = 45;
  glClear(GL_COLOR_BUFFER_BIT);
  renderer->DrawDiagnostics(frames, FrameStats{12, 3400, 0.85f}, kWidth, kHeight);
  ReadBack();
  int redX = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 256; ++x)
      if (At(x, y).r > 200 && At(x, y).g < 100) redX = std::max(redX, x);
  EXPECT_GE(redX, 250);  // the graph ends at x = 256
  EXPECT_LE(redX, 255);
  EXPECT_LE(renderer->LastDrawCalls(), 2);
}

}  // namespace

namespace {

// The renderer is shared by the suite: a test that changes its theme puts the built-in one back.
class SkinnedDrawing : public UiDrawing {
 protected:
  void TearDown() override { renderer->SetTheme(engine::ui::Theme::Defaults()); }
};

TEST_F(SkinnedDrawing, AButtonIsItsLooksRoundedNineSliceAndKeepsItsColourAtAnySize) {
  SceneObject& menu = Layer("menu").Object();
  for (const auto& [name, x, w, h] :
       {std::tuple{"small", 20.0f, 80.0f, 40.0f}, std::tuple{"wide", 120.0f, 180.0f, 90.0f}}) {
    SceneObject& b = Box(menu, name, x, 100, w, h);
    b.AddComponent<Image>("", Color{0.1f, 0.3f, 0.9f, 1});
    b.AddComponent<Button>();
  }
  Draw();
  for (const auto& [x0, x1] : {std::pair{20, 100}, std::pair{120, 300}}) {
    const Rgba middle = At((x0 + x1) / 2, 130);
    EXPECT_GT(middle.b, 150) << x0;
    EXPECT_LT(middle.r, 80) << x0;
    // Its corners are round: the white behind shows at the very corner, not a hand's breadth inside.
    EXPECT_GT(At(x0, 100).Luminance(), 230) << x0;
    EXPECT_GT(At(x1 - 1, 100).Luminance(), 230) << x0;
    EXPECT_LT(At(x0 + 10, 110).Luminance(), 200) << x0;
  }
}

TEST_F(SkinnedDrawing, AButtonUnderTheMouseIsLighterAndOneThatTakesNoPressIsNot) {
  SceneObject& menu = Layer("menu").Object();
  auto make = [&](const char* name, float x) -> Button& {
    SceneObject& b = Box(menu, name, x, 100, 120, 60);
    b.AddComponent<Image>("", Color{0.2f, 0.3f, 0.6f, 1}).SetLook("chip");
    return b.AddComponent<Button>();
  };
  make("plain", 20);
  Button& hovered = make("hovered", 180);
  renderer->Draw(rt, kWidth, kHeight, nullptr, &hovered);
  ReadBack();
  EXPECT_GT(At(240, 130).Luminance(), At(80, 130).Luminance() + 10);
  hovered.SetInteractable(false);
  glClear(GL_COLOR_BUFFER_BIT);
  renderer->Draw(rt, kWidth, kHeight, nullptr, &hovered);
  ReadBack();
  EXPECT_LT(At(240, 130).Saturation() + 20, At(80, 130).Saturation()) << "drawn disabled, not hovered";
}

TEST_F(SkinnedDrawing, APressedButtonShrinksAboutItsMiddle) {
  engine::ui::Theme theme = engine::ui::Theme::Defaults();
  theme.pressScale = 0.8f;
  theme.pressSeconds = 0;
  renderer->SetTheme(theme);
  SceneObject& menu = Layer("menu").Object();
  SceneObject& b = Box(menu, "play", 60, 60, 200, 100);
  b.AddComponent<Image>("", Color{0.1f, 0.1f, 0.1f, 1}).SetLook("chip");
  Button& button = b.AddComponent<Button>();
  Draw();
  EXPECT_LT(At(70, 110).Luminance(), 60) << "near the left edge, inside";
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(&button);
  // 0.8 of 200 x 100 about (160, 110): x 80..240, y 70..150.
  EXPECT_GT(At(70, 110).Luminance(), 230) << "the edge has moved in";
  EXPECT_LT(At(90, 110).Luminance(), 60);
  EXPECT_LT(At(160, 110).Luminance(), 60);
}

TEST_F(SkinnedDrawing, TextTooLongForItsBoxShrinksThenWrapsInsideIt) {
  SceneObject& hud = Layer("hud").Object();
  Box(hud, "one", 20, 170, 120, 60).AddComponent<Label>("S / Down / Space", 30);
  Box(hud, "two", 20, 40, 120, 100).AddComponent<Label>("Take your passenger to the drop-off", 30);
  Draw();
  EXPECT_GT(Dark(20, 170, 140, 230).count, 100);
  EXPECT_GT(Dark(20, 40, 140, 140).count, 150);
  EXPECT_EQ(Dark(0, 0, kWidth, kHeight).count, Dark(20, 170, 140, 230).count + Dark(20, 40, 140, 140).count)
      << "no ink outside the two boxes";
  // The long line took several lines of its box: ink in its top and bottom thirds.
  EXPECT_GT(Dark(20, 107, 140, 140).count, 30);
  EXPECT_GT(Dark(20, 40, 140, 73).count, 30);
}

TEST_F(SkinnedDrawing, ATitlesShadowFallsBelowAndRightOfItsText) {
  SceneObject& hud = Layer("hud").Object();
  Label& title = Box(hud, "title", 40, 100, 240, 60).AddComponent<Label>("Paused", 40);
  title.SetColor(Color{1, 1, 1, 1});  // white on white: only the shadow shows
  Draw();
  EXPECT_EQ(Dark(0, 0, kWidth, kHeight).count, 0);
  title.SetShadow(true);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  EXPECT_GT(Dark(40, 90, 290, 160).count, 50);
}

}  // namespace

namespace {

// A minimap whose camera looks straight down from 100 m over the origin, 50 m from the middle to the top edge, in a
// corner window of the lower-left quarter of the screen.
class MiniMapDrawing : public UiDrawing {
 protected:
  engine::graphics::MiniMap& Map() {
    SceneObject& eye = rt.CreateObject("MapEye");
    eye.SetWorldPosition({0, 100, 0});
    eye.SetLocalRotation(engine::Quat::FromEuler({90, 0, 0}));
    auto& camera = eye.AddComponent<engine::graphics::Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(50);
    camera.SetViewport({0, 0, 0.5f, 0.5f});
    auto& map = rt.CreateObject("MiniMap").AddComponent<engine::graphics::MiniMap>();
    map.SetCamera(&camera);
    return map;
  }
  SceneObject& Item(const char* name, engine::Vec3 at, const Color& color) {
    SceneObject& o = rt.CreateObject(name);
    o.SetWorldPosition(at);
    o.AddComponent<engine::graphics::MiniMapItem>("", color, 20.0f);
    return o;
  }
};

TEST_F(MiniMapDrawing, ItemsSitWhereTheyLieUnderTheMapCameraAFarOneOnItsEdgeAndNoneSpillsOutOfItsWindow) {
  Map();
  rt.Frame(1.0 / 60);  // items list themselves once active
  Item("middle", {0, 0, 0}, Color{1, 0, 0, 1});
  Item("north", {0, 0, 25}, Color{0, 0, 1, 1});     // half way to the top edge
  Item("outside", {0, 0, 200}, Color{0, 1, 0, 1});  // off the map: on its top edge, towards it
  rt.Frame(1.0 / 60);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  // The window is x 0..160, y 0..120: the middle at (80, 60); 25 m north is a quarter of its height up.
  EXPECT_GT(At(80, 60).r, 200);
  EXPECT_LT(At(80, 60).g, 80);
  EXPECT_GT(At(80, 90).b, 200);
  EXPECT_LT(At(80, 90).r, 80);
  int greenInside = 0, greenOutside = 0, greenOffTheLine = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!(At(x, y).g > 200 && At(x, y).r < 80)) continue;
      (x < 160 && y < 120 ? greenInside : greenOutside) += 1;
      // On the line north from the middle, at the top of the window.
      greenOffTheLine += std::abs(x - 80) > 6 || y < 100 ? 1 : 0;
    }
  EXPECT_GT(greenInside, 0);
  EXPECT_EQ(greenOutside, 0);
  EXPECT_EQ(greenOffTheLine, 0);
}

}  // namespace
