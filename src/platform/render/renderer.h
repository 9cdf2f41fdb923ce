#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/frame_stats.h"

namespace engine {
class Runtime;
}

namespace engine::render {

// What the renderer keeps on the GPU: buffers per live mesh, textures per image path (a path that cannot be read
// counts too, drawn white). Uploads count every copy ever made, so a mesh drawn for many frames counts once.
struct GpuCacheStats {
  std::size_t meshesHeld = 0;
  std::size_t meshUploads = 0;
  std::size_t texturesHeld = 0;
  std::size_t textureUploads = 0;
};

// What the renderer may leave out where drawing costs more than it shows, as on a CPU rasteriser in a browser.
struct RenderOptions {
  // Sun shadows in the views of orthographic cameras (the minimap seen from above): a second shadow pass over a wide
  // area, whose shadows are a few pixels on a small map.
  bool orthographicShadows = true;
  // Beyond this many metres from a perspective camera nothing is drawn for it, shadows included (0: no limit):
  // the far props' triangles cost as much as the near ones' for a few pixels each.
  float drawDistance = 0;
};

// Draws the engine's graphics state (cameras, mesh renderers, the sun, ambient light and fog) with OpenGL 3.3 core
// into the context that is current. Every call, the destructor included, needs that same context current. GPU
// copies of meshes and textures are made on first sight and kept until their mesh is gone (or for the renderer's
// life, for textures).
class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles shaders, makes the shadow map; false with `error` when the context cannot (no GL 3.3 core).
  bool Init(std::string* error);
  // Draws every enabled camera of the runtime's loaded scenes in depth order into its viewport rectangle, the 3D
  // world at `renderScale` of the window (an offscreen target blitted up), then calls `overlay` (the UI pass) at
  // full resolution. Reads engine state only. Before a successful Init it draws nothing and returns empty stats.
  FrameStats Draw(Runtime& rt, int windowWidth, int windowHeight, const std::function<void()>& overlay);
  // Fraction of the window's size the 3D world is drawn at; kept within 0.25..1 (NaN is stored as 1).
  void SetRenderScale(float scale);
  float RenderScale() const { return renderScale_; }
  void SetOptions(const RenderOptions& options) { options_ = options; }
  const RenderOptions& Options() const { return options_; }
  // The offscreen target's size in pixels as of the last Draw (0 before one).
  int OffscreenWidth() const;
  int OffscreenHeight() const;
  GpuCacheStats CacheStats() const;

  // The back buffer as RGBA rows top first (call before the swap); and written as PNG.
  std::vector<std::uint8_t> ReadPixels(int width, int height) const;
  bool WritePng(const std::string& path, int width, int height, std::string* error) const;

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
  float renderScale_ = 1;
  RenderOptions options_;
};

}  // namespace engine::render
