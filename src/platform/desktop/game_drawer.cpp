/*
 * Draws the game's frame with a 3D renderer and a UI renderer, both started on the first Draw. If
 * either cannot start, a plain clear stands in for every later frame. Frame times fed to FrameTook
 * set the render scale of the next world drawn and fill the diagnostics graph. A full-screen
 * picture replaces both the world and the UI while it is set.
 */
#include "platform/render/gl_api.h"  // before any other GL header

#include "platform/desktop/game_drawer.h"

#include <filesystem>

#include "platform/runtime.h"
#include "platform/ui/theme.h"

namespace engine::desktop {

// Tries the theme's fonts in order, then fontPath_, and stops at the first that loads. Files that
// don't exist are skipped; if none loads, the first load failure is reported, or the number of
// paths tried when no file was found.
bool GameDrawer::InitUi(Runtime& rt, render::UiRenderer& ui, std::string* error) {
  const ui::Theme& theme = ui::ThemeOf(rt);
  ui.SetTheme(theme);
  std::vector<std::string> fonts = theme.fonts;
  fonts.push_back(fontPath_);
  std::string firstError;
  for (const std::string& font : fonts) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(font, ec)) continue;
    std::string why;
    if (ui.Init(font, &why)) return true;
    if (firstError.empty()) firstError = why;
  }
  if (error)
    *error = firstError.empty() ? "no UI font found (tried " + std::to_string(fonts.size()) + " files)" : firstError;
  return false;
}

void GameDrawer::Draw(Runtime& rt, int width, int height) {
  if (!tried_) {
    // Set before the attempt, so a failed start is logged once and not repeated each frame.
    tried_ = true;
    std::string error;
    auto renderer = std::make_unique<render::Renderer>();
    renderer->SetOptions(options_);
    auto ui = std::make_unique<render::UiRenderer>();
    if (!renderer->Init(&error)) {
      rt.Log("GameDrawer: the renderer cannot start: " + error);
    } else if (!InitUi(rt, *ui, &error)) {
      rt.Log("GameDrawer: the UI drawing cannot start: " + error);
    } else {
      // Both are kept only once both have started, so a non-null renderer_ also means ui_ can be
      // used.
      renderer_ = std::move(renderer);
      ui_ = std::move(ui);
    }
  }
  if (!renderer_) {
    fallback_.Draw(rt, width, height);
    return;
  }
  if (picture_.rgba) {
    // The full-screen video covers the game; the world is not drawn under it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ui_->DrawPicture(picture_.rgba, picture_.width, picture_.height, picture_.revision, width, height);
    return;
  }
  renderer_->SetRenderScale(reducer_.Scale());
  const render::FrameStats drawn = renderer_->Draw(rt, width, height, [&] {
    const int uiCalls = ui_->Draw(rt, width, height, pressed_, hovered_, render::UiRenderer::Band::UnderAdBanners);
    if (!diagnostics_) return;
    // last_ still holds the previous frame's counts, since this frame's are stored only after the
    // renderer's Draw returns; the UI calls added are this frame's.
    render::FrameStats shown = last_;
    shown.drawCalls += uiCalls;
    ui_->DrawDiagnostics(std::vector<float>(frameMs_.begin(), frameMs_.end()), shown, width, height);
  });
  last_ = drawn;
}

void GameDrawer::DrawOverAdBanners(Runtime& rt, int width, int height) {
  // Nothing over the full-screen video, and nothing without the drawing.
  if (!renderer_ || picture_.rgba) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  ui_->Draw(rt, width, height, pressed_, hovered_, render::UiRenderer::Band::OverAdBanners);
}

void GameDrawer::FrameTook(float ms) {
  reducer_.AddFrame(ms);
  frameMs_.push_back(ms);
  while (frameMs_.size() > render::UiRenderer::kGraphFrames) frameMs_.pop_front();
}

std::vector<std::uint8_t> GameDrawer::ReadPixels(int width, int height) const {
  // Follows the same choice as Draw; before the first Draw there is no renderer, so the fallback
  // reads.
  return renderer_ ? renderer_->ReadPixels(width, height) : fallback_.ReadPixels(width, height);
}

}  // namespace engine::desktop
