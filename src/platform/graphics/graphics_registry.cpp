/*
 * Clamps the stored screen size and builds the sorted camera list anew on each call.
 */
#include "platform/graphics/graphics_registry.h"

#include <algorithm>

#include "platform/graphics/camera.h"
#include "platform/runtime.h"

namespace engine::graphics {

GraphicsRegistry& GraphicsRegistry::Of(Runtime& rt) { return rt.Statics<GraphicsRegistry>(); }

void GraphicsRegistry::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(width, 1);
  screenHeight_ = std::max(height, 1);
}

std::vector<Camera*> GraphicsRegistry::CamerasInDrawOrder() const {
  std::vector<Camera*> out;
  cameras_.ForEach([&](Camera& c) {
    if (!c.IsDestroyed()) out.push_back(&c);
  });
  // The sort has to be stable: ForEach yields activation order, and cameras of equal depth must
  // keep it.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
  return out;
}

}  // namespace engine::graphics
