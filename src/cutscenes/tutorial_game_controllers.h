#pragma once

#include "platform/runtime.h"

namespace taxi {

// On the tutorial overlay: shows it on the first activation after installation only. The stored flag is set the
// moment the overlay is shown, so a run that ends while it is up does not show it again.
class tutorialGameControllers : public engine::ComponentOf<tutorialGameControllers> {
 public:
  static constexpr const char* kTypeName = "tutorialGameControllers";

 protected:
  void OnActivated() override;
};

}  // namespace taxi
