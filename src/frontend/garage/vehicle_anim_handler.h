#pragma once

#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

// Slides the garage's left and right buttons into place along x shortly after the screen starts. The buttons and the
// four markers are UI objects (their anchored x is used) or plain scene objects (their world x).
class VehicleAnimHandler : public engine::ComponentOf<VehicleAnimHandler> {
 public:
  static constexpr const char* kTypeName = "VehicleAnimHandler";
  static void DescribeOperations(engine::Operations<VehicleAnimHandler>& ops);

  static constexpr double kStartDelaySeconds = 0.2;  // game time after the first frame
  static constexpr double kMoveBackDelaySeconds = 1.0;

  engine::ObjectRef LeftButton, RightButton;
  engine::ObjectRef RightButtonPos, LeftButtonPos;  // where the buttons slide to
  engine::ObjectRef L1, R1;                         // where MoveBack puts them first
  float speed = 0.5f;                               // seconds per slide

  // Each button to its marker's x over `speed` seconds.
  void ButtonMovement();
  // Both buttons at once to the x of L1 and R1, then ButtonMovement one second (game time) later.
  void MoveBack();

  void VisitRefs(engine::RefVisitor& v) override {
    for (engine::ObjectRef* r : {&LeftButton, &RightButton, &RightButtonPos, &LeftButtonPos, &L1, &R1}) v.Visit(*r);
  }

 protected:
  void OnFirstFrame() override;
};

}  // namespace taxi
