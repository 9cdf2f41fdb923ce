#pragma once

#include <epoxy/gl.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/render/renderer.h"
#include "platform/runtime.h"

namespace rendertest {

// One pixel, 0..255 per channel.
struct Rgba {
  int c[4] = {0, 0, 0, 0};
  int operator[](int i) const { return c[i]; }
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// A hidden SDL window with a GL context of the asked profile, current for the test's life.
class GlWindow {
 public:
  GlWindow(int width, int height, bool core);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool Ok() const { return context_ != nullptr; }
  const std::string& Error() const { return error_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string error_;
};

// Triangles of a unit cube centred on its origin, one submesh with one material of `color`.
engine::graphics::MeshPtr Cube(const engine::Color& color, const std::string& texture = {});
// A flat square of side `size` metres on the xz plane, facing up.
engine::graphics::MeshPtr Ground(float size, const engine::Color& color);

// A 3.3 core window of 320x240, a runtime with a ready renderer, and helpers to place a scene and read its pixels.
class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  explicit RenderTest(engine::Runtime::Options options = {});
  void SetUp() override;

  engine::graphics::Camera& AddCamera(const engine::Vec3& position, const engine::Vec3& eulerDegrees,
                                      const std::string& name = "Camera");
  engine::SceneObject& AddMesh(const std::string& name, engine::graphics::MeshPtr mesh, const engine::Vec3& position);
  engine::graphics::DirectionalLight& AddSun(const engine::Vec3& eulerDegrees, float intensity = 1.0f);

  engine::render::FrameStats DrawFrame(const std::function<void()>& overlay = {});
  // The pixel at (x, y) from the top left of the last frame's read-back.
  Rgba Pixel(int x, int y) const;
  // The pixel where a world point lands for `camera`.
  Rgba PixelOf(const engine::graphics::Camera& camera, const engine::Vec3& world) const;

  GlWindow window{kWidth, kHeight, true};
  engine::Runtime rt;
  engine::render::Renderer renderer;
  std::vector<std::uint8_t> pixels;
};

// Sum of absolute channel differences (alpha left out).
int ColorDistance(const Rgba& a, const Rgba& b);
Rgba ToRgba(const engine::Color& c);

}  // namespace rendertest
