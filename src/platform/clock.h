#pragma once

#include <cstdint>

namespace engine {

// The frame's clocks, in seconds. Written by the runtime at frame step 1; read-only for everyone else.
struct Clock {
  double timeScale = 1.0;          // scaled time = unscaled time x timeScale; 0 freezes scaled time
  double deltaTime = 0.0;          // scaled length of the current frame
  double unscaledDeltaTime = 0.0;  // real length of the current frame
  double time = 0.0;               // scaled seconds since start
  double realTime = 0.0;           // real seconds since start
  double fixedStep = 0.02;         // scaled length of one physics step
  double fixedTime = 0.0;          // scaled time of the last physics step
  std::int64_t frame = 0;          // frames started so far; the first frame is 1
  int maxStepsPerFrame = 8;        // fixed steps beyond this in one frame are dropped
};

}  // namespace engine
