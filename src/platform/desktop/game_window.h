#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

namespace engine::desktop {

// The game's window with its OpenGL 3.3 core context, current on the thread that opened it.
class GameWindow {
 public:
  enum class Status { Ok, NoDisplay, NoGl };
  struct Options {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool fullscreen = false;
    std::string title = "Taxi";
  };

  GameWindow() = default;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  ~GameWindow();

  // NoDisplay when SDL's video cannot start (no display to open a window on), NoGl when no OpenGL 3.3 core context
  // can be made; `error` says what SDL or GL reported.
  Status Open(const Options& options, std::string* error);
  // Borderless fullscreen at the desktop's size, or back to the window.
  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  // The drawable size in pixels (differs from the window's size on high-density screens).
  void DrawableSize(int* width, int* height) const;
  void Swap();
  void SetTitle(const std::string& title);
  SDL_Window* Handle() const { return window_; }
  std::uint32_t Id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool fullscreen_ = false;
  bool videoStarted_ = false;
};

}  // namespace engine::desktop
