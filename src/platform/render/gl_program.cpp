/*
 * Turns GLSL text into linked GL programs and checks whether the current context can run them.
 * BuildProgram compiles both stages through Compile, which passes each text through ShaderSource,
 * and a failed step puts the driver's message from InfoLog into the caller's error string if there
 * is one. The failure paths delete the shaders and program made so far and return 0.
 */
#include "platform/render/gl_program.h"

#include <string_view>
#include <vector>

namespace engine::render {
namespace {

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminating zero in the length, so 1 is an empty log and 0 is no log at all.
  if (length <= 1) return "(no log)";
  std::vector<char> text(static_cast<std::size_t>(length));
  if (program)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  return std::string(text.data());
}

GLuint Compile(GLenum kind, const char* text, std::string* error) {
  const GLuint shader = glCreateShader(kind);
  const std::string converted = ShaderSource(text);
  // The pointer leads into converted, which has to live until glShaderSource has copied the text.
  const char* source = converted.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  if (error)
    *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
             " shader does not compile: " + InfoLog(shader, false);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

std::string ShaderSource(const char* source) {
#if defined(TAXI_GL_ES)
  std::string text(source);
  constexpr std::string_view kDesktop = "#version 330 core\n";
  // Only a source that begins with exactly this line is converted; any other passes through
  // unchanged. GLSL ES has no default precision for sampler2DShadow, so one is declared here.
  if (text.compare(0, kDesktop.size(), kDesktop) == 0)
    text.replace(0, kDesktop.size(),
                 "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n");
  return text;
#else
  return source;
#endif
}

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go when the program does, so both
  // outcomes below free them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  if (error) *error = "shader program does not link: " + InfoLog(program, true);
  glDeleteProgram(program);
  return 0;
}

std::string CoreProfileProblem() {
  // glGetString answers null when no context is current; asking epoxy for the version then would not.
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) return "no OpenGL context is current";
#if defined(TAXI_GL_ES)
  // The browser's WebGL 2 is OpenGL ES 3.0, which the shaders are converted for.
  const std::string text(reinterpret_cast<const char*>(version));
  if (text.find("WebGL 2") == std::string::npos && text.find("OpenGL ES 3") == std::string::npos)
    return "WebGL 2 (OpenGL ES 3.0) is needed; the context offers " + text;
  return {};
#else
  if (!epoxy_is_desktop_gl())
    return "the context is OpenGL ES (" + std::string(reinterpret_cast<const char*>(version)) + "), not desktop OpenGL";
  // epoxy gives the version as major * 10 + minor, so 3.3 is 33 and 4.1 is 41. The profile mask
  // asked for below exists from 3.2 on, which is why this check comes first.
  const int number = epoxy_gl_version();
  if (number < 33)
    return "OpenGL 3.3 core is needed; the context offers " + std::string(reinterpret_cast<const char*>(version));
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  if (!(mask & GL_CONTEXT_CORE_PROFILE_BIT))
    return "OpenGL 3.3 core is needed; the context is a compatibility profile (" +
           std::string(reinterpret_cast<const char*>(version)) + ")";
  return {};
#endif
}

}  // namespace engine::render
