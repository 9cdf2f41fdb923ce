/*
 * Opens a hidden GL window, builds simple one-material meshes, and lets a render test place a
 * scene and read its pixels back. SetUp checks the window and starts the renderer; the Add helpers
 * then put objects into the runtime, and DrawFrame draws it and copies the result into `pixels`.
 * Pixel and PixelOf take colours from that copy alone, so a scene change shows in them after the
 * next DrawFrame and not before.
 */
#include "gl_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "platform/scene_object.h"

namespace rendertest {

using engine::Color;
using engine::Vec3;
using engine::graphics::Material;
using engine::graphics::Mesh;

GlWindow::GlWindow(int width, int height, bool core) : width_(width), height_(height) {
  // Video starts once and stays up for the process: quitting it unloads the GL driver, and what the driver keeps
  // would then be reported as leaks from an unknown module that no suppression can name.
  static const bool videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!videoUp) {
    error_ = std::string("SDL video cannot start: ") + SDL_GetError();
    return;
  }
  // SDL keeps these attributes globally, so what an earlier window asked for must be dropped
  // first. They are read when the window and context are made and have to be set before both.
  SDL_GL_ResetAttributes();
  if (core) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    error_ = std::string("no window: ") + SDL_GetError();
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) error_ = std::string("no GL context: ") + SDL_GetError();
}

GlWindow::~GlWindow() {
  // The context goes before the window it belongs to, and either may be null after a failed
  // constructor.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

namespace {

// Positions and indices must be filled in before the call: the submesh length (36 for a cube, 6
// for the ground) and the bounds are computed from them.
engine::graphics::MeshPtr OneMaterialMesh(std::shared_ptr<Mesh> mesh, const Color& color, const std::string& texture) {
  auto material = std::make_shared<Material>("Surface");
  material->SetBaseColor(color);
  material->SetTexture(texture);
  mesh->materials = {material};
  mesh->submeshes = {{0, static_cast<std::uint32_t>(mesh->indices.size()), 0}};
  for (const Vec3& p : mesh->positions) mesh->bounds.Encapsulate(p);
  return mesh;
}

}  // namespace

engine::graphics::MeshPtr Cube(const Color& color, const std::string& texture) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "cube";
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Each face gets four vertices of its own so that its normal stays flat across it, 24 in all.
  // For axis 0 and sign +1 the centre is (0.5, 0, 0), u is half of y and v half of z, so the first
  // corner is (0.5, -0.5, -0.5).
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      const Vec3 n = axes[axis] * sign;
      const Vec3 u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f;
      const auto base = static_cast<std::uint32_t>(mesh->positions.size());
      const Vec3 centre = n * 0.5f;
      mesh->positions.insert(mesh->positions.end(), {centre - u - v, centre + u - v, centre + u + v, centre - u + v});
      mesh->normals.insert(mesh->normals.end(), 4, n);
      mesh->uvs.insert(mesh->uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
      mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  return OneMaterialMesh(mesh, color, texture);
}

engine::graphics::MeshPtr Ground(float size, const Color& color) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "ground";
  const float h = size / 2;
  mesh->positions = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
  mesh->normals.assign(4, Vec3{0, 1, 0});
  mesh->uvs.assign(4, {});
  mesh->indices = {0, 1, 2, 0, 2, 3};
  return OneMaterialMesh(mesh, color, {});
}

RenderTest::RenderTest(engine::Runtime::Options options) : rt(std::move(options)) {
  rt.SetFixedStep(0);
  engine::graphics::GraphicsRegistry::Of(rt).SetScreenSize(kWidth, kHeight);
}

// The checks are here because ASSERT macros cannot be used in a constructor; a failure here keeps
// the test body from running.
void RenderTest::SetUp() {
  ASSERT_TRUE(window.Ok()) << window.Error();
  std::string error;
  ASSERT_TRUE(renderer.Init(&error)) << error;
}

engine::graphics::Camera& RenderTest::AddCamera(const Vec3& position, const Vec3& eulerDegrees,
                                                const std::string& name) {
  engine::SceneObject& o = rt.CreateObject(name);
  o.SetLocalPosition(position);
  o.SetLocalRotation(engine::Quat::FromEuler(eulerDegrees));
  return o.AddComponent<engine::graphics::Camera>();
}

engine::SceneObject& RenderTest::AddMesh(const std::string& name, engine::graphics::MeshPtr mesh,
                                         const Vec3& position) {
  engine::SceneObject& o = rt.CreateObject(name);
  o.SetLocalPosition(position);
  o.AddComponent<engine::graphics::MeshRenderer>(std::move(mesh));
  return o;
}

engine::graphics::DirectionalLight& RenderTest::AddSun(const Vec3& eulerDegrees, float intensity) {
  engine::SceneObject& o = rt.CreateObject("Sun");
  o.SetLocalRotation(engine::Quat::FromEuler(eulerDegrees));
  return o.AddComponent<engine::graphics::DirectionalLight>(Color::White(), intensity);
}

engine::render::FrameStats RenderTest::DrawFrame(const std::function<void()>& overlay) {
  const engine::render::FrameStats stats = renderer.Draw(rt, kWidth, kHeight, overlay);
  pixels = renderer.ReadPixels(kWidth, kHeight);
  // One check covers drawing, overlay and read-back, since GL keeps an error until it is asked
  // for.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return stats;
}

Rgba RenderTest::Pixel(int x, int y) const {
  // Four bytes a pixel, rows from the top: (160, 120) starts at (120 * 320 + 160) * 4 = 154240.
  // Before the first frame there are no bytes and the result is all -1, which no real pixel can
  // equal.
  const std::size_t at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
  if (at + 3 >= pixels.size()) return {{-1, -1, -1, -1}};
  return {{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}};
}

// Uses the camera as it stands now, so call it before moving the camera. The viewport counts y
// from the bottom and the read-back from the top, so yUp 0 becomes row 239. Clamping gives a point
// outside the window an edge pixel.
Rgba RenderTest::PixelOf(const engine::graphics::Camera& camera, const Vec3& world) const {
  const Vec3 v = camera.WorldToViewport(world);
  const engine::graphics::ViewportRect px = camera.PixelRect();
  const int x = static_cast<int>(px.x + v.x * px.width);
  const int yUp = static_cast<int>(px.y + v.y * px.height);
  return Pixel(std::clamp(x, 0, kWidth - 1), std::clamp(kHeight - 1 - yUp, 0, kHeight - 1));
}

int ColorDistance(const Rgba& a, const Rgba& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

Rgba ToRgba(const Color& c) {
  // Clamped before rounding: 0.55 gives 140 and 2.0 gives 255.
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {{channel(c.r), channel(c.g), channel(c.b), channel(c.a)}};
}

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "rgba(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ")";
}

}  // namespace rendertest
