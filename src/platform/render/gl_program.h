#pragma once

#include "platform/render/gl_api.h"

#include <string>

namespace engine::render {

// Compiles and links a vertex and a fragment shader (GLSL source) into a program. 0 with the driver's log in `error`
// when either does not compile or the pair does not link; nothing is left allocated then.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

// Empty when the current context offers OpenGL 3.3 or later with the core profile; otherwise why not.
std::string CoreProfileProblem();

}  // namespace engine::render
