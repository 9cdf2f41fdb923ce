#pragma once

#include <deque>
#include <vector>

namespace engine::render {

// Picks the 3D render scale from the frame times: one step down when the mean of the recent frames runs over the
// budget, one step up after frames have stayed well under it for a while. Between the two thresholds nothing
// changes, every change starts a fresh window of frames, and a step up that has to be taken back soon makes the
// next step up wait twice as long, so the scale settles instead of flapping.
class RenderScaleReducer {
 public:
  struct Settings {
    float budgetMs = 1000.0f / 60.0f;
    std::vector<float> steps{1.0f, 0.85f, 0.7f, 0.5f};  // descending, each in (0, 1]
    int window = 30;                                    // frames in the mean
    float lowerAbove = 1.0f;                            // step down when the mean exceeds budget x this
    float raiseBelow = 0.7f;  // frames count towards a step up while the mean is under budget x this
    int raiseAfter = 180;     // frames in a row under `raiseBelow` before a step up
    int relapseWithin = 300;  // a step down this soon after a step up doubles the wait for the next step up
    int maxRaiseAfter = 3600;
  };

  RenderScaleReducer() : RenderScaleReducer(Settings{}) {}
  // Steps that are not finite or outside (0, 1] are dropped, the rest sorted descending; none left gives {1}.
  explicit RenderScaleReducer(Settings settings);

  // Takes one frame's time in milliseconds and returns the scale for the next frame. Non-finite or negative times
  // are ignored; one very long frame (a load, a hitch) counts as four budgets so that it alone does not step down.
  float AddFrame(float frameMs);

  float Scale() const { return settings_.steps[step_]; }
  int Step() const { return static_cast<int>(step_); }
  // Frames in a row under budget needed for the next step up (grows with relapses).
  int RaiseAfter() const { return raiseAfter_; }
  // Back to the first step with an empty window.
  void Reset();

 private:
  Settings settings_;
  std::deque<float> recent_;
  double sum_ = 0;
  std::size_t step_ = 0;
  int underFor_ = 0;
  int raiseAfter_ = 0;
  long long frame_ = 0;
  long long lastRaise_ = -1;
};

}  // namespace engine::render
