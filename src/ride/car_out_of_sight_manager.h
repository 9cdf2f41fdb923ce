#pragma once

#include <string>

#include "platform/runtime.h"

namespace taxi {

// Watches the sight zone around the taxi in ride and offroad levels: the second car out of it for 3 seconds of game
// time, with nothing entering meanwhile, reports "lost" (never with a criminal aboard).
class CarOutOfSightManager : public engine::ComponentOf<CarOutOfSightManager> {
 public:
  static constexpr const char* kTypeName = "CarOutOfSightManager";
  static void DescribeOperations(engine::Operations<CarOutOfSightManager>& ops) {
    ops.Add("CheckDelay", &CarOutOfSightManager::CheckDelay);
  }

  bool CheckMode = false;  // stored "CurrentMode" is ride or offroad, read on creation
  std::string temp;        // passenger kind, asked for before the first frame; empty when nobody answered

  // The second car stayed out of sight.
  void CheckDelay();

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
};

}  // namespace taxi
