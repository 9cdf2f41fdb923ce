#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"

namespace taxi {

// Keeps the menus' city picture alive: the picture drifts slowly from side to side and the cars' lights drive along
// its road, on real time so that they move on while the game is paused. Only the screen shown runs its own.
class BackdropMotion : public engine::ComponentOf<BackdropMotion>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "BackdropMotion";

  // Wider than the screen by this fraction of its width on each side, the picture drifts by up to that much, so that
  // no edge of it ever shows.
  static constexpr float kOverscan = 0.03f;
  // Seconds of one drift there and back.
  static constexpr double kDriftSeconds = 60;

  struct Car {
    engine::ObjectRef object;  // a box with a UiRect anchored at one point; its x anchor is driven
    float speed = 0;           // screen widths a second; negative drives to the left
  };

  engine::ObjectRef picture;  // the full-screen picture, anchored to the screen's corners
  std::vector<Car> cars;

  // Moves everything to where it stands `seconds` after the start.
  void Place(double seconds);
  double Elapsed() const { return elapsed_; }

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnFrame() override;

 private:
  double elapsed_ = 0;
  std::vector<float> startX_;  // each car's x anchor at the start, read on the first placing
};

}  // namespace taxi
