#include <epoxy/gl.h>  // before any other GL header

#include "platform/desktop/game_window.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

namespace engine::desktop {

namespace {

// Keeps every library loaded so far (the GL driver and its compiler among them) mapped until the process ends. The
// driver holds allocations until exit; a leak checker can tell they are the driver's only while its code is mapped,
// and the process is about to end when it would unload them anyway.
void KeepLoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

GameWindow::~GameWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GameWindow::Status GameWindow::Open(const Options& options, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return Status::NoDisplay;
  }
  videoStarted_ = true;
  // With no display SDL falls back to drawing offscreen, where nobody would see the game; that counts as no display
  // unless it was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    if (error) *error = "no X11 or Wayland display found, $DISPLAY and $WAYLAND_DISPLAY being unset or unreachable";
    return Status::NoDisplay;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (!window_) {
    // A display that offers no GL visual at all fails here, not at the context.
    if (error) *error = SDL_GetError();
    return Status::NoGl;
  }
  fullscreen_ = options.fullscreen;
  context_ = SDL_GL_CreateContext(window_);
  KeepLoadedLibraries();
  if (!context_) {
    if (error) *error = SDL_GetError();
    return Status::NoGl;
  }
  int profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33 || profile != SDL_GL_CONTEXT_PROFILE_CORE) {
    if (error)
      *error = "the context offered is OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
               std::to_string(epoxy_gl_version() % 10) + (profile == SDL_GL_CONTEXT_PROFILE_CORE ? " core" : "");
    return Status::NoGl;
  }
  // Adaptive sync first, plain vsync when the driver has no adaptive mode.
  if (options.vsync) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  return Status::Ok;
}

void GameWindow::ToggleFullscreen() {
  if (!window_) return;
  const bool on = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void GameWindow::DrawableSize(int* width, int* height) const { SDL_GL_GetDrawableSize(window_, width, height); }

void GameWindow::Swap() { SDL_GL_SwapWindow(window_); }

void GameWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

}  // namespace engine::desktop
