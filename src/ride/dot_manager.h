#pragma once

#include "platform/runtime.h"

namespace taxi {

// On the dot that marks the destination: 3 seconds of game time after its check starts, tells the vehicle manager
// whether the dot is on screen (visible to any camera), so that the taxi's arrow hides while it is. The scene starts
// the check (operation "StartDestionation"), for example when the dot is shown.
class DotManager : public engine::ComponentOf<DotManager> {
 public:
  static constexpr const char* kTypeName = "DotManager";
  static void DescribeOperations(engine::Operations<DotManager>& ops) {
    ops.Add("StartDestionation", &DotManager::StartDestionation);
  }

  void StartDestionation();
  engine::Routine Destionation();
};

}  // namespace taxi
