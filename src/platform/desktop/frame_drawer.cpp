#include "platform/render/gl_api.h"  // before any other GL header

#include "platform/desktop/frame_drawer.h"

#include <stb_image_write.h>

#include "platform/graphics/camera.h"
#include "platform/runtime.h"

namespace engine::desktop {

void ClearColorDrawer::Draw(Runtime& rt, int width, int height) {
  Color c{0.12f, 0.12f, 0.14f, 1};
  if (const auto* camera = rt.FindFirstActive<graphics::Camera>()) c = camera->ClearColor();
  glViewport(0, 0, width, height);
  glClearColor(c.r, c.g, c.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<std::uint8_t> ClearColorDrawer::ReadPixels(int width, int height) const {
  return ReadBackBuffer(width, height);
}

std::vector<std::uint8_t> ReadBackBuffer(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomFirst(row * static_cast<std::size_t>(height));
  glReadBuffer(GL_BACK);
  // Rows must be packed without padding to fit the buffer: under an alignment of 8, a 3-pixel row
  // would take 16 bytes instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
  // GL's rows run bottom up; images run top down.
  std::vector<std::uint8_t> topFirst(bottomFirst.size());
  // With height 3, image row 0 is copied from GL row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomFirst.data() + row * static_cast<std::size_t>(height - 1 - y), row,
                topFirst.data() + row * static_cast<std::size_t>(y));
  return topFirst;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
  // The PNG writer gets only a bare pointer, so the size must match here or it would read past the
  // vector's end.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    if (error) *error = "no image to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "cannot be written";
    return false;
  }
  return true;
}

}  // namespace engine::desktop
