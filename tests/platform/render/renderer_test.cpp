/*
 * Draws small scenes through the real renderer and checks the pixels read back, the draw counts
 * and the upload counters. Fixtures build their scene in the constructor, but the renderer is
 * started in SetUp, so the test body is the first place to draw a frame. A test changes the scene
 * or the renderer, calls DrawFrame, and compares the result with values worked out from colours
 * and light. The RendererInitTest cases open their own windows, as they are about a start and a
 * shader that fail.
 */
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/render/gl_program.h"
#include "platform/scene_object.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;
using engine::graphics::Camera;
using engine::graphics::Environment;
using engine::graphics::FogMode;
using engine::graphics::Material;
using engine::graphics::MeshRenderer;
using rendertest::ColorDistance;
using rendertest::Cube;
using rendertest::Ground;
using rendertest::Rgba;
using rendertest::ToRgba;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr Color kSky{0.55f, 0.7f, 0.9f, 1};  // a camera's default clear colour

// A red cube standing on a grey ground, seen from 5 m in front of it and 2 m up, the cube at the view's centre. Lit
// by ambient light alone unless a test adds the sun.
class CubeSceneTest : public rendertest::RenderTest {
 protected:
  CubeSceneTest() {
    Environment::Of(rt).ambientColor = {0.6f, 0.6f, 0.6f, 1};
    // The cube's middle is 5 m ahead of the camera and 1.5 m below it, and atan(1.5 / 5) is 16.7
    // degrees, so this pitch centres it.
    camera = &AddCamera({0, 2, -5}, {16.7f, 0, 0});
    cube = &AddMesh("Cube", Cube(kRed), {0, 0.5f, 0});
    AddMesh("Ground", Ground(60, kGrey), {0, 0, 0});
  }

  Rgba Centre() const { return Pixel(kWidth / 2, kHeight / 2); }
  Rgba BottomCentre() const { return Pixel(kWidth / 2, kHeight - 8); }

  Camera* camera = nullptr;
  SceneObject* cube = nullptr;
};

TEST_F(CubeSceneTest, ARedCubeBeforeTheGroundFillsTheCentreWithTheGroundBelow) {
  const engine::render::FrameStats stats = DrawFrame();
  // Ambient 0.6 of each surface's colour.
  EXPECT_LE(ColorDistance(Centre(), {153, 0, 0, 255}), 9) << Centre();
  // 0.6 * 0.5 * 255 is 76.5, rounded to 77; the tolerance of 9 is shared by the three channels.
  EXPECT_LE(ColorDistance(BottomCentre(), {77, 77, 77, 255}), 9) << BottomCentre();
  EXPECT_LE(ColorDistance(Pixel(kWidth / 2, 2), ToRgba(kSky)), 6) << Pixel(kWidth / 2, 2);
  EXPECT_EQ(stats.drawCalls, 2);
  EXPECT_EQ(stats.triangles, 12 + 2);
}

TEST_F(CubeSceneTest, TheSunsShadowDarkensTheGroundBehindTheCube) {
  Environment::Of(rt).ambientColor = {0.3f, 0.3f, 0.3f, 1};
  // Light travelling towards +x and down at 45 degrees: the cube's shadow falls on the ground at its +x side.
  AddSun({45, 90, 0});
  DrawFrame();
  // The cube's top edge at x 0.5 and height 1 throws its shadow to x 1.5, so x 1 lies in the
  // middle of the strip from 0.5 to 1.5. The point at x -1 is on the sunward side, and z 4 is well
  // past the cube's half metre of depth.
  const Rgba shadowed = PixelOf(*camera, {1.0f, 0, 0});
  const Rgba lit = PixelOf(*camera, {-1.0f, 0, 0});
  const Rgba farLit = PixelOf(*camera, {1.0f, 0, 4.0f});
  // Lit ground: 0.5 * (0.3 + cos 45) ~ 128; in shadow only the ambient part, 0.5 * 0.3 ~ 38.
  EXPECT_LE(ColorDistance(lit, {128, 128, 128, 255}), 15) << lit;
  EXPECT_LE(ColorDistance(shadowed, {38, 38, 38, 255}), 15) << shadowed;
  EXPECT_LE(ColorDistance(farLit, lit), 9) << farLit << " against " << lit;

  cube->SetActive(false);
  DrawFrame();
  EXPECT_LE(ColorDistance(PixelOf(*camera, {1.0f, 0, 0}), lit), 9) << "no cube, no shadow";
}

TEST_F(CubeSceneTest, FogTintsFarPixelsMoreThanNearOnes) {
  // The line from the camera to the far point crosses the cube at a height of about 1.67, clear of
  // its top at 1, so that pixel shows ground.
  const Vec3 far{0, 0, 25}, near{0, 0, -3.5f};
  DrawFrame();
  const Rgba farClear = PixelOf(*camera, far), nearClear = PixelOf(*camera, near);

  const Color fogColor{0.2f, 0.4f, 0.9f, 1};
  engine::graphics::FogSettings& fog = Environment::Of(rt).fog;
  fog.enabled = true;
  fog.mode = FogMode::Exponential;
  fog.color = fogColor;
  fog.density = 0.08f;
  DrawFrame();
  const Rgba farFogged = PixelOf(*camera, far), nearFogged = PixelOf(*camera, near);
  // About 30 m away: 1 - e^-2.4 = 91% fog; 2.5 m away: 18%.
  EXPECT_GT(ColorDistance(farClear, ToRgba(fogColor)), 150) << farClear;
  // The clear grey of 77 is some 204 away from the fog colour; with 9% of it left the distance
  // falls to about 18.
  EXPECT_LE(ColorDistance(farFogged, ToRgba(fogColor)), 40) << farFogged;
  EXPECT_LT(ColorDistance(nearFogged, nearClear), ColorDistance(nearFogged, ToRgba(fogColor))) << nearFogged;
  EXPECT_GT(ColorDistance(nearFogged, nearClear), 10) << "near ground is fogged a little too";
}

TEST_F(CubeSceneTest, CamerasDrawInDepthOrderEachIntoItsOwnViewport) {
  // A top-down orthographic map camera over a green cube far away, drawn in the top right quarter.
  AddMesh("Far cube", Cube({0, 1, 0, 1}), {100, 0.5f, 0});
  Camera& map = AddCamera({100, 50, 0}, {90, 0, 0}, "Map");
  map.SetOrthographic(true);
  map.SetOrthographicSize(3);
  map.SetViewport({0.75f, 0.75f, 0.25f, 0.25f});
  map.SetClearColor({1, 1, 0, 1});
  map.SetDepth(1);
  // The viewport's y counts from the bottom, so the map fills columns 240 to 319 and rows 0 to 59
  // from the top, and its middle is (280, 30).
  const int mapX = kWidth * 7 / 8, mapY = kHeight / 8;
  const int mapEdgeX = kWidth * 3 / 4 + 3, mapEdgeY = 3;  // corner of the map, off the cube: its clear colour

  DrawFrame();
  EXPECT_LE(ColorDistance(Centre(), {153, 0, 0, 255}), 9) << "the main view: " << Centre();
  const Rgba mapCentre = Pixel(mapX, mapY);
  EXPECT_GT(mapCentre[1], 100) << mapCentre;
  EXPECT_LT(mapCentre[0] + mapCentre[2], 20) << mapCentre;
  EXPECT_LE(ColorDistance(Pixel(mapEdgeX, mapEdgeY), {255, 255, 0, 255}), 6) << Pixel(mapEdgeX, mapEdgeY);
  // Just outside the map the main view goes on.
  EXPECT_LE(ColorDistance(Pixel(kWidth * 3 / 4 - 3, mapEdgeY), ToRgba(kSky)), 6);

  // Drawn first, the map is covered by the main camera.
  map.SetDepth(-1);
  DrawFrame();
  EXPECT_LE(ColorDistance(Pixel(mapX, mapY), ToRgba(kSky)), 6) << Pixel(mapX, mapY);
  EXPECT_LE(ColorDistance(Centre(), {153, 0, 0, 255}), 9);
}

TEST_F(CubeSceneTest, ACameraNotRunningDrawsNothing) {
  camera->SetEnabled(false);
  engine::render::FrameStats stats = DrawFrame();
  EXPECT_EQ(stats.drawCalls, 0);
  // The window must come out opaque black even when no camera draws, not with whatever it held
  // before.
  for (const auto& [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight - 8}, {2, 2}})
    EXPECT_EQ(Pixel(x, y), (Rgba{0, 0, 0, 255})) << x << "," << y;

  // Switching off the camera's object must work like switching off the component, so the component
  // is turned on again first.
  camera->SetEnabled(true);
  camera->Object().SetActive(false);
  stats = DrawFrame();
  EXPECT_EQ(stats.drawCalls, 0);
  EXPECT_EQ(Centre(), (Rgba{0, 0, 0, 255}));

  camera->Object().SetActive(true);
  stats = DrawFrame();
  EXPECT_EQ(stats.drawCalls, 2);
}

TEST_F(CubeSceneTest, TheRenderScaleShrinksTheOffscreenTargetButTheFrameFillsTheWindow) {
  struct Case {
    float asked, kept;
    int width, height;
  };
  // Scales are held between 0.25 and 1: 0.1 is kept as 0.25, giving 80x60, and 3 as 1. The order
  // makes the target both shrink and grow within one renderer.
  for (const Case& c :
       {Case{0.5f, 0.5f, 160, 120}, Case{0.1f, 0.25f, 80, 60}, Case{1, 1, 320, 240}, Case{3, 1, 320, 240}}) {
    SCOPED_TRACE(c.asked);
    renderer.SetRenderScale(c.asked);
    const engine::render::FrameStats stats = DrawFrame();
    EXPECT_FLOAT_EQ(stats.renderScale, c.kept);
    EXPECT_EQ(renderer.OffscreenWidth(), c.width);
    EXPECT_EQ(renderer.OffscreenHeight(), c.height);
    EXPECT_LE(ColorDistance(Centre(), {153, 0, 0, 255}), 12) << Centre();
    // The corners catch an image that is not stretched over the whole window, such as 160x120
    // pixels left in one quarter.
    EXPECT_LE(ColorDistance(Pixel(kWidth - 1, 0), ToRgba(kSky)), 6) << Pixel(kWidth - 1, 0);
    EXPECT_LE(ColorDistance(Pixel(kWidth - 1, kHeight - 1), {77, 77, 77, 255}), 9) << Pixel(kWidth - 1, kHeight - 1);
  }
}

TEST_F(CubeSceneTest, EmissionShowsOnlyWhileItsKeywordIsOn) {
  // With black ambient and no sun the base colour adds nothing, so the centre shows emission
  // alone: 0.8 * 255 = 204. The emission colour stays set in both passes and just the keyword
  // changes.
  Environment::Of(rt).ambientColor = Color::Black();
  std::shared_ptr<Material> material = cube->GetComponent<MeshRenderer>()->OwnMaterial(0);
  material->SetEmissionColor({0, 0.8f, 0, 1});
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    if (on)
      material->EnableKeyword(Material::kEmissionKeyword);
    else
      material->DisableKeyword(Material::kEmissionKeyword);
    DrawFrame();
    EXPECT_LE(ColorDistance(Centre(), on ? Rgba{0, 204, 0, 255} : Rgba{0, 0, 0, 255}), 6) << Centre();
  }
}

TEST_F(CubeSceneTest, TheOverlayDrawsLastOverTheWholeWindow) {
  renderer.SetRenderScale(0.5f);
  GLint viewport[4] = {};
  // Starts at -1 so that an overlay that never ran cannot pass for the window's framebuffer, 0.
  GLint framebuffer = -1;
  DrawFrame([&] {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor box. GL counts from the bottom left, so
    // the white square covers rows 230 to 239 of the read-back, and row 237 checked below lies in
    // it.
    glScissor(0, 0, 10, 10);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  EXPECT_EQ(framebuffer, 0);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_EQ(viewport[3], kHeight);
  EXPECT_EQ(Pixel(2, kHeight - 3), (Rgba{255, 255, 255, 255}));
  EXPECT_LE(ColorDistance(Centre(), {153, 0, 0, 255}), 12);
}

// Cubes in front of a camera at the origin looking along +z, behind it and beyond its far plane.
class CullingTest : public rendertest::RenderTest {
 protected:
  // Nine cubes, each with a mesh of its own: four ahead, three behind, one at 150 m with the far
  // plane at 100, and one 60 m to the side at a depth of 10. The counts in the tests depend on
  // these numbers.
  CullingTest() {
    camera = &AddCamera({0, 0, 0}, {0, 0, 0});
    camera->SetFarClipPlane(100);
    for (float x : {-3.0f, -1.0f, 1.0f, 3.0f}) seen.push_back(&AddMesh("Seen", Cube(kRed), {x, 0, 10}));
    for (float x : {-2.0f, 0.0f, 2.0f}) AddMesh("Behind", Cube(kRed), {x, 0, -10});
    AddMesh("Beyond", Cube(kRed), {0, 0, 150});
    AddMesh("Aside", Cube(kRed), {60, 0, 10});
  }
  Camera* camera = nullptr;
  std::vector<SceneObject*> seen;
};

TEST_F(CullingTest, DrawCallsLeaveOutWhatNoCameraSees) {
  engine::render::FrameStats stats = DrawFrame();
  EXPECT_EQ(stats.drawCalls, 4);
  EXPECT_EQ(stats.triangles, 4 * 12);

  // One cube is dropped by its layer and one by its disabled renderer, so four become two.
  seen[0]->SetLayer(5);
  camera->SetCullingMask(~(1u << 5));
  seen[1]->GetComponent<MeshRenderer>()->SetEnabled(false);
  stats = DrawFrame();
  EXPECT_EQ(stats.drawCalls, 2);

  // Turned round, it sees the three behind.
  camera->Object().SetLocalRotation(engine::Quat::FromEuler({0, 180, 0}));
  stats = DrawFrame();
  EXPECT_EQ(stats.drawCalls, 3);
}

TEST_F(CullingTest, ShadowCastersCountAsDrawsOnlyNearTheView) {
  AddSun({60, 30, 0});
  const engine::render::FrameStats stats = DrawFrame();
  // Four drawn, and the same four cast shadows; nothing far behind or beyond the shadow reach casts.
  EXPECT_GE(stats.drawCalls, 8);
  // 4 + 9 would mean that every cube was drawn into the shadow map.
  EXPECT_LT(stats.drawCalls, 4 + 9);
}

TEST_F(CullingTest, MeshBuffersAreMadeOnceAndFreedWithTheirMesh) {
  DrawFrame();
  DrawFrame();
  // Every cube has its own mesh, seen or not: buffers are made for what may be drawn, once.
  EXPECT_EQ(renderer.CacheStats().meshesHeld, 9u);
  EXPECT_EQ(renderer.CacheStats().meshUploads, 9u);

  // The pointers in `seen` to these two must not be used from here on.
  rt.Destroy(*seen[0]);
  rt.Destroy(*seen[1]);
  rt.Frame(1.0 / 60);
  DrawFrame();
  // Their meshes had no other owner, so two entries go; uploads count all made so far and stay at
  // 9 because the others are reused.
  EXPECT_EQ(renderer.CacheStats().meshesHeld, 7u);
  EXPECT_EQ(renderer.CacheStats().meshUploads, 9u);
}

TEST_F(CubeSceneTest, OneMeshSharedByManyRenderersIsUploadedOnce) {
  engine::graphics::MeshPtr shared = Cube(kRed);
  for (float x : {-2.0f, 2.0f, 4.0f}) AddMesh("Copy", shared, {x, 0.5f, 2});
  DrawFrame();
  DrawFrame();
  EXPECT_EQ(renderer.CacheStats().meshUploads, 3u);  // the cube, the ground and the shared one
}

// A content folder with one 2x2 blue PNG.
class TextureTest : public rendertest::RenderTest {
 protected:
  // Static because it runs for the base constructor's argument, before the fixture's own members
  // exist.
  static engine::Runtime::Options InFolder() {
    engine::Runtime::Options options;
    options.contentDir = Folder();
    return options;
  }
  static std::filesystem::path Folder() {
    // The process id keeps test processes running at the same time apart, while every call in one
    // process gives the same folder.
    return std::filesystem::temp_directory_path() / ("render_texture_test_" + std::to_string(::getpid()));
  }
  TextureTest() : RenderTest(InFolder()) {
    std::filesystem::create_directories(Folder() / "textures");
    const std::uint8_t blue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // Rows are 2 * 4 = 8 bytes apart. The result is kept for the test to assert on, as a
    // constructor cannot use ASSERT.
    written = stbi_write_png((Folder() / "textures/blue.png").string().c_str(), 2, 2, 4, blue, 8) != 0;
    Environment::Of(rt).ambientColor = Color::White();
    AddCamera({0, 0, -3}, {0, 0, 0});
  }
  ~TextureTest() override { std::filesystem::remove_all(Folder()); }
  bool written = false;
};

TEST_F(TextureTest, ATextureIsReadOnceAndTintedByTheMaterial) {
  ASSERT_TRUE(written);
  SceneObject& box = AddMesh("Box", Cube({1, 1, 1, 1}, "textures/blue.png"), {0, 0, 0});
  // Hidden behind the box but inside the view, so its texture is still asked for.
  AddMesh("Missing", Cube({1, 1, 1, 1}, "textures/none.png"), {0, 0, 40});
  DrawFrame();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), (Rgba{0, 0, 255, 255}));
  box.GetComponent<MeshRenderer>()->OwnMaterial(0)->SetBaseColor({0.5f, 0.5f, 0.5f, 1});
  DrawFrame();
  EXPECT_LE(ColorDistance(Pixel(kWidth / 2, kHeight / 2), {0, 0, 128, 255}), 3);
  // The unreadable one is drawn white and not retried.
  EXPECT_EQ(renderer.CacheStats().texturesHeld, 2u);
  EXPECT_EQ(renderer.CacheStats().textureUploads, 2u);
}

TEST_F(CubeSceneTest, WritePngWritesTheFrameTopRowFirst) {
  DrawFrame();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()) + ".png")).string();
  std::string error;
  ASSERT_TRUE(renderer.WritePng(path, kWidth, kHeight, &error)) << error;
  int w = 0, h = 0, channels = 0;
  stbi_uc* read = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(read, nullptr) << stbi_failure_reason();
  // Asking stb for four channels makes the buffer w * h * 4 bytes whatever the file holds. The
  // copy lets it be freed before the checks.
  const std::vector<std::uint8_t> back(read, read + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(read);
  std::filesystem::remove(path);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_TRUE(back == pixels) << "the file's pixels differ from the read-back";
  // Sky on top, ground at the bottom.
  EXPECT_LE(ColorDistance({{back[0], back[1], back[2], back[3]}}, ToRgba(kSky)), 6);
  // Start of the bottom right pixel; with the rows written upside down it would be sky.
  const std::size_t last = back.size() - 4;
  EXPECT_LE(ColorDistance({{back[last], back[last + 1], back[last + 2], back[last + 3]}}, {77, 77, 77, 255}), 9);

  EXPECT_FALSE(renderer.WritePng("/nonexistent-folder/shot.png", kWidth, kHeight, &error));
  EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos) << error;
}

TEST(RendererInitTest, RefusesAContextThatIsNotThreePointThreeCore) {
  // A context exists here, but a 2.1 compatibility one was asked for, so Ok passes and the refusal
  // has to come from Init.
  rendertest::GlWindow legacy(64, 64, false);
  ASSERT_TRUE(legacy.Ok()) << legacy.Error();
  engine::render::Renderer renderer;
  std::string error;
  EXPECT_FALSE(renderer.Init(&error));
  EXPECT_NE(error.find("3.3 core"), std::string::npos) << error;
  engine::Runtime rt;
  EXPECT_EQ(renderer.Draw(rt, 64, 64, {}).drawCalls, 0);
}

TEST(RendererInitTest, AShaderThatDoesNotCompileIsReportedWithTheDriversLog) {
  rendertest::GlWindow window(64, 64, true);
  ASSERT_TRUE(window.Ok()) << window.Error();
  std::string error;
  const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  const char* broken = "#version 330 core\nout vec4 c;\nvoid main() { c = undeclared; }\n";
  EXPECT_EQ(engine::render::BuildProgram(vertex, broken, &error), 0u);
  EXPECT_NE(error.find("fragment shader does not compile"), std::string::npos) << error;
  EXPECT_NE(error.find("undeclared"), std::string::npos) << error;
  const char* fine = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const GLuint program = engine::render::BuildProgram(vertex, fine, &error);
  EXPECT_NE(program, 0u) << error;
  // The caller owns the program, and it is deleted while the window's context still exists.
  glDeleteProgram(program);
}

}  // namespace
