#pragma once

#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

// Shows the rate dialog laid out for the screen's orientation each time it is shown.
class RateUsOrientationManager : public engine::ComponentOf<RateUsOrientationManager> {
 public:
  static constexpr const char* kTypeName = "RateUsOrientationManager";

  engine::ObjectRef LandscapeDialog, PortraitDialog;

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(LandscapeDialog);
    v.Visit(PortraitDialog);
  }

 protected:
  void OnActivated() override;
};

}  // namespace taxi
