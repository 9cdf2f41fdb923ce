#pragma once

#include "platform/routine.h"
#include "platform/runtime.h"

namespace taxi {

// Lights the complete dialog's three stars one after another.
class StarEnabler : public engine::ComponentOf<StarEnabler> {
 public:
  static constexpr const char* kTypeName = "StarEnabler";
  // Stars a won level earns: the dialog lights all three.
  static constexpr int kStars = 3;

  engine::ObjectRef Star1, Star2, Star3;  // hidden at start
  float time = 0.5f;                      // seconds of game time before the first star

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Star1);
    v.Visit(Star2);
    v.Visit(Star3);
  }

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine Reveal();
};

}  // namespace taxi
