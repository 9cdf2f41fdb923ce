// The floor of the desktop's launch: a bare SDL2 program with the same window and OpenGL 3.3 core context as
// `taxi`, one shader and one lit triangle drawn, then a few frames more. It prints "first frame drawn N ms after
// launch" like taxi does, timed from the start of main, and exits 0.
#include <epoxy/gl.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>

namespace {

GLuint Compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  // The null length array makes GL read the single source string up to its terminating zero.
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

int main(int, char**) {
  // Read before SDL starts, so the figure includes the subsystems, window, context and shader
  // build; a steady clock can't jump if the system time is changed.
  const auto launched = std::chrono::steady_clock::now();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  // SDL applies these attributes when it creates the window and context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  // A failed window also leaves the context null, so the one check below covers both steps.
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER,
                                  "#version 330 core\n"
                                  "layout(location = 0) in vec2 p;\n"
                                  "void main() { gl_Position = vec4(p, 0, 1); }\n"));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER,
                                  "#version 330 core\n"
                                  "out vec4 c;\n"
                                  "void main() { c = vec4(1, 0.8, 0.2, 1); }\n"));
  glLinkProgram(program);
  // Corners are x, y pairs already in clip space: on a 1280 by 720 surface, x from -0.5 to 0.5
  // covers pixels 320 to 960.
  const float triangle[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
  GLuint vao = 0, vbo = 0;
  // A core profile has no default vertex array, so one must be bound before the attribute setup.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Stride 0 means tightly packed pairs, and the null pointer is offset 0 into the buffer bound
  // above.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  for (int frame = 0; frame < 4; ++frame) {
    SDL_Event event;
    // Events are drained and dropped, so a close request doesn't shorten the four frames.
    while (SDL_PollEvent(&event)) {
    }
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    if (frame == 0) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched);
      std::printf("first frame drawn %lld ms after launch\n", static_cast<long long>(ms.count()));
      // Flushing lets a program reading through a pipe see the line before exit.
      std::fflush(stdout);
    }
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
