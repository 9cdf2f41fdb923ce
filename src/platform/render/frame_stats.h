#pragma once

namespace engine::render {

// What one frame cost the renderer, every draw counted, shadow passes included; objects outside a camera's view
// (or the sun's shadow volume) are neither drawn nor counted. Shown by the diagnostics overlay.
struct FrameStats {
  int drawCalls = 0;
  int triangles = 0;
  float renderScale = 1;
};

}  // namespace engine::render
