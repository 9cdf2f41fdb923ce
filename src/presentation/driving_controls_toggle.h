#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"

namespace taxi {

// The HUD's switch for the on-screen pedals and steering arrows: a desktop player who drives with the keys hides
// them, and the choice is kept in the stored settings ("HideDrivingControls", 1 hidden) for every later level. Only
// the pictures go: the keys and a script's `control` still drive through the on-screen controls.
class DrivingControlsToggle : public engine::ComponentOf<DrivingControlsToggle> {
 public:
  static constexpr const char* kTypeName = "DrivingControlsToggle";
  static void DescribeOperations(engine::Operations<DrivingControlsToggle>& ops);

  std::vector<engine::ObjectRef> controls;  // the pedal and arrow buttons

  // The button's operation: hides the controls when shown, shows them when hidden, and stores the choice.
  void Toggle();
  bool Hidden() const;

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(controls); }

 protected:
  void OnActivated() override;

 private:
  void Apply(bool hidden);
};

}  // namespace taxi
