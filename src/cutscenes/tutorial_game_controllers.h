#pragma once

#include "platform/math.h"
#include "platform/runtime.h"

namespace taxi {

// On the tutorial overlay: shows it on the first activation after installation only. The stored flag is set the
// moment the overlay is shown, so a run that ends while it is up does not show it again. Once shown, the hint goes
// when the player has driven the taxi a few metres and turned it (the hint has been understood), or after it has
// been on screen for `showSeconds`, so that it never covers the road and the direction marker for long.
class tutorialGameControllers : public engine::ComponentOf<tutorialGameControllers>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "tutorialGameControllers";

  float showSeconds = 6;   // seconds of real time on screen, at most
  float driveMetres = 5;   // ground distance the taxi must cover...
  float turnDegrees = 15;  // ...and the total turn of its heading, in degrees

 protected:
  void OnActivated() override;
  void OnFrame() override;

 private:
  void Hide(const char* why);

  bool showing_ = false;
  double shownFor_ = 0;
  float travelled_ = 0, turned_ = 0;
  bool tracking_ = false;  // lastAt_ and lastHeading_ hold the taxi's pose of the previous frame
  engine::Vec3 lastAt_;
  float lastHeading_ = 0;
};

}  // namespace taxi
