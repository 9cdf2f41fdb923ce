#pragma once

#include "platform/render/gl_api.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/ui/ui_rect.h"

namespace engine::render {

struct UiVertex {
  float x, y;  // window pixels, origin bottom left
  float u, v;
  std::uint8_t r, g, b, a;
};

// Collects UI triangles and draws them in as few calls as the texture and clip changes allow: one draw call per run
// of triangles that share a texture and a scissor rectangle. Positions are window pixels with y up, as GL's own.
class UiBatch {
 public:
  UiBatch() = default;
  ~UiBatch();
  UiBatch(const UiBatch&) = delete;
  UiBatch& operator=(const UiBatch&) = delete;

  // Compiles the shader and makes the buffers in the current context; false with `error` when it cannot.
  bool Init(std::string* error);

  // Starts a pass over a window of that size: blending on, depth and culling off. End() puts those back.
  void Begin(int windowWidth, int windowHeight);
  void SetTexture(GLuint texture);
  // Pixels outside `clip` are left alone; nullopt draws everywhere.
  void SetClip(const std::optional<ui::Rect>& clip);
  // An axis-aligned quad from (x0, y0) to (x1, y1) with texture coordinates (u0, v0) at the first corner and
  // (u1, v1) at the second.
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& color);
  void Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c);
  // Draws what is left and restores the state Begin() changed. Returns the draw calls of the pass.
  int End();
  int Triangles() const { return triangles_; }

  static UiVertex Vertex(float x, float y, float u, float v, const Color& color);

 private:
  void Flush();

  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint screenUniform_ = -1;
  std::vector<UiVertex> vertices_;
  GLuint texture_ = 0;
  std::optional<ui::Rect> clip_;
  int drawCalls_ = 0, triangles_ = 0;
  std::size_t bufferCapacity_ = 0;

  struct Saved {
    GLboolean blend, depth, cull, scissor;
    GLint viewport[4];
    GLint program, vao, texture, activeTexture;
  } saved_{};
};

}  // namespace engine::render
