#pragma once

#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

// Slides a menu's left button group in each time the menu is shown: the group jumps to LeftPos2's x, the bottom group
// to BottomPos1's y, and once that is done the left group slides to LeftPos1's x over `Speed` seconds. Moves use the
// anchored position of UI objects, the world position of others.
class ButttonAnimHandler : public engine::ComponentOf<ButttonAnimHandler> {
 public:
  static constexpr const char* kTypeName = "ButttonAnimHandler";
  static void DescribeOperations(engine::Operations<ButttonAnimHandler>& ops);

  engine::ObjectRef LeftButtons, BottomButtons;
  engine::ObjectRef LeftPos1, BottomPos1, LeftPos2, BottomPos2;  // markers; BottomPos2 is not used
  float Speed = 0.5f;                                            // seconds

  void Anim();
  // Opens the store page of the first promoted app.
  void AdGame();

  void VisitRefs(engine::RefVisitor& v) override {
    for (engine::ObjectRef* r : {&LeftButtons, &BottomButtons, &LeftPos1, &BottomPos1, &LeftPos2, &BottomPos2})
      v.Visit(*r);
  }

 protected:
  void OnActivated() override;
};

}  // namespace taxi
