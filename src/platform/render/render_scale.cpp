/*
 * Steers the 3D resolution by a sliding mean of frame times. Each accepted frame enters the
 * window; once that is full, its mean picks a lower scale, a higher one or the same, and a change
 * empties the window.
 */
#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine::render {

RenderScaleReducer::RenderScaleReducer(Settings settings) : settings_(std::move(settings)) {
  auto& steps = settings_.steps;
  std::erase_if(steps, [](float s) { return !std::isfinite(s) || s <= 0 || s > 1; });
  std::sort(steps.begin(), steps.end(), std::greater<>());
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  if (steps.empty()) steps.push_back(1.0f);
  settings_.window = std::max(1, settings_.window);
  settings_.raiseAfter = std::max(1, settings_.raiseAfter);
  settings_.maxRaiseAfter = std::max(settings_.raiseAfter, settings_.maxRaiseAfter);
  if (!(settings_.budgetMs > 0)) settings_.budgetMs = 1000.0f / 60.0f;
  raiseAfter_ = settings_.raiseAfter;
}

void RenderScaleReducer::Reset() {
  recent_.clear();
  sum_ = 0;
  step_ = 0;
  underFor_ = 0;
  raiseAfter_ = settings_.raiseAfter;
  lastRaise_ = -1;
}

float RenderScaleReducer::AddFrame(float frameMs) {
  if (!std::isfinite(frameMs) || frameMs < 0) return Scale();
  ++frame_;
  // With a 16.7 ms budget a 500 ms hitch counts as 66.7; beside 29 frames of 10 ms the mean is
  // 11.9, still under budget.
  const float sample = std::min(frameMs, settings_.budgetMs * 4);
  recent_.push_back(sample);
  sum_ += sample;
  if (recent_.size() > static_cast<std::size_t>(settings_.window)) {
    sum_ -= recent_.front();
    recent_.pop_front();
  }
  if (recent_.size() < static_cast<std::size_t>(settings_.window)) return Scale();

  const double mean = sum_ / static_cast<double>(recent_.size());
  auto changeTo = [&](std::size_t step) {
    step_ = step;
    recent_.clear();
    sum_ = 0;
    underFor_ = 0;
  };
  if (mean > settings_.budgetMs * settings_.lowerAbove) {
    underFor_ = 0;
    if (step_ + 1 < settings_.steps.size()) {
      // With the default settings the wait grows 180, 360, 720, 1440, 2880 and then stays at 3600.
      if (lastRaise_ >= 0 && frame_ - lastRaise_ <= settings_.relapseWithin)
        raiseAfter_ = std::min(raiseAfter_ * 2, settings_.maxRaiseAfter);
      changeTo(step_ + 1);
    }
  } else if (mean < settings_.budgetMs * settings_.raiseBelow) {
    // Counting starts once the window is full, so by default a step up takes at least 29 + 180 =
    // 209 frames.
    if (++underFor_ >= raiseAfter_ && step_ > 0) {
      lastRaise_ = frame_;
      changeTo(step_ - 1);
    }
  } else {
    underFor_ = 0;
  }
  return Scale();
}

}  // namespace engine::render
