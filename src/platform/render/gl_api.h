#pragma once

// The GL the drawing code speaks: OpenGL 3.3 core through libepoxy on the desktop, OpenGL ES 3.0 (WebGL 2) in the
// browser. Comes before any other GL header.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define TAXI_GL_ES 1
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace engine::render {

// A shader written in GLSL 3.30 core, as the current GL takes it: unchanged on the desktop; GLSL ES 3.00 wants its
// own version line and default precisions.
std::string ShaderSource(const char* source);

}  // namespace engine::render
