#pragma once

namespace engine::render {

// What the last frame cost the renderer; shown by the diagnostics overlay.
struct FrameStats {
  int drawCalls = 0;
  int triangles = 0;
  float renderScale = 1;
};

}  // namespace engine::render
