/*
 * Batches coloured, textured triangles in window pixels and streams them to OpenGL through one
 * shader and one vertex buffer. Init must succeed first; a pass then runs from Begin, which saves
 * GL state and binds the program and buffers, to End, which draws the rest and puts the saved
 * state back. Quads and triangles pile up in a CPU-side vector until the texture or clip changes,
 * and Flush then turns them into a draw call. Order of submission is kept, so later shapes cover
 * earlier ones.
 */
#include "platform/render/ui_batch.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// Pixels map straight to clip space: x = 640 on a 1280 wide screen gives 640 / 1280 * 2 - 1 = 0.
// Since y already points up, no flip is needed.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Coverage textures (the font atlas) are swizzled to (1, 1, 1, coverage), so text, solid shapes and images share
// one shader.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// Returns a shader the caller must delete, or 0 with the driver's log in `error`, the failed
// object already deleted.
GLuint Compile(GLenum kind, const char* text, std::string* error) {
  const GLuint shader = glCreateShader(kind);
  // The converted text needs a named string, because `source` points into it until glShaderSource
  // has copied it.
  const std::string converted = ShaderSource(text);
  const char* source = converted.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("UI shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

std::uint8_t Channel(float c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

UiBatch::~UiBatch() {
  // Only with a context still current: the owner destroys the renderer before the context.
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool UiBatch::Init(std::string* error) {
#if !defined(TAXI_GL_ES)
  if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
    if (error) *error = "the UI drawing needs OpenGL 3.3 core";
    return false;
  }
#endif
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Deleting an attached shader merely marks it; it goes when the program does, so there is
  // nothing more to clean up later.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    if (error) *error = std::string("UI shader does not link: ") + log;
    glDeleteProgram(program_);
    // Zeroed so that the destructor does not delete the program a second time.
    program_ = 0;
    return false;
  }
  screenUniform_ = glGetUniformLocation(program_, "uScreen");
  // glUniform1i acts on the program in use. The sampler's unit 0 is stored in the program, so
  // Begin has only to select that unit.
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
  glUseProgram(0);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  // The attribute pointer records the buffer bound at this moment, which is why vbo_ is bound
  // before it.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, r)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

UiVertex UiBatch::Vertex(float x, float y, float u, float v, const Color& c) {
  return {x, y, u, v, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

void UiBatch::Begin(int windowWidth, int windowHeight) {
  saved_.blend = glIsEnabled(GL_BLEND);
  saved_.depth = glIsEnabled(GL_DEPTH_TEST);
  saved_.cull = glIsEnabled(GL_CULL_FACE);
  saved_.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_VIEWPORT, saved_.viewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &saved_.program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_.vao);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &saved_.activeTexture);
  // The previous unit is read before this switch, and the texture query below reads the binding of
  // unit 0, the one Flush will overwrite.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved_.texture);

  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, windowWidth, windowHeight);
  glUseProgram(program_);
  // At least 1, since the vertex shader divides by the screen size.
  glUniform2f(screenUniform_, static_cast<float>(std::max(1, windowWidth)),
              static_cast<float>(std::max(1, windowHeight)));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  texture_ = 0;
  clip_.reset();
  drawCalls_ = 0;
  triangles_ = 0;
  vertices_.clear();
}

void UiBatch::SetTexture(GLuint texture) {
  if (texture == texture_) return;
  // Queued triangles belong to the old texture, so they must be drawn before texture_ changes.
  Flush();
  texture_ = texture;
}

void UiBatch::SetClip(const std::optional<ui::Rect>& clip) {
  if (clip == clip_) return;
  // As with textures, the queue is drawn under the old clip first.
  Flush();
  clip_ = clip;
}

void UiBatch::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& color) {
  const UiVertex a = Vertex(x0, y0, u0, v0, color), b = Vertex(x1, y0, u1, v0, color);
  const UiVertex c = Vertex(x1, y1, u1, v1, color), d = Vertex(x0, y1, u0, v1, color);
  // Two triangles sharing the diagonal from a to c; there is no index buffer, so both corners are
  // repeated.
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void UiBatch::Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
  vertices_.insert(vertices_.end(), {a, b, c});
}

// Relies on the program, vertex array and buffer that Begin bound. The texture is bound here at
// draw time, so loading another texture while triangles wait does not disturb them.
void UiBatch::Flush() {
  if (vertices_.empty()) return;
  if (clip_) {
    const ui::Rect& r = *clip_;
    const GLint x0 = static_cast<GLint>(std::lround(r.x)), y0 = static_cast<GLint>(std::lround(r.y));
    // The far edges are rounded rather than the size, so neighbouring clips meet without a gap: x
    // = 10.4 with width 20.4 covers 10 to 31, which is 21 pixels.
    const GLint x1 = static_cast<GLint>(std::lround(r.x + r.width)),
                y1 = static_cast<GLint>(std::lround(r.y + r.height));
    glEnable(GL_SCISSOR_TEST);
    // glScissor rejects negative sizes, so an inverted rectangle becomes an empty one.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  const std::size_t bytes = vertices_.size() * sizeof(UiVertex);
  if (bytes > bufferCapacity_) {
    // At least doubling keeps reallocations rare: with 1000 bytes held and 1200 needed, 2000 are
    // reserved.
    bufferCapacity_ = std::max(bytes, bufferCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  ++drawCalls_;
  triangles_ += static_cast<int>(vertices_.size() / 3);
  vertices_.clear();
}

int UiBatch::End() {
  Flush();
  auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
  restore(GL_BLEND, saved_.blend);
  restore(GL_DEPTH_TEST, saved_.depth);
  restore(GL_CULL_FACE, saved_.cull);
  restore(GL_SCISSOR_TEST, saved_.scissor);
  glViewport(saved_.viewport[0], saved_.viewport[1], saved_.viewport[2], saved_.viewport[3]);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(static_cast<GLuint>(saved_.vao));
  glUseProgram(static_cast<GLuint>(saved_.program));
  // The texture goes back while unit 0 is still active; restoring the active unit first would bind
  // it to the wrong one.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_.texture));
  glActiveTexture(static_cast<GLenum>(saved_.activeTexture));
  return drawCalls_;
}

}  // namespace engine::render
