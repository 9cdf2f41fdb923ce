#pragma once

#include "ride/threat_monitor.h"

namespace taxi {

// Watches the sight zone around the taxi in ride and offroad levels: the second car out of it for 3 seconds of game
// time, with nothing entering meanwhile, reports "lost" (never with a criminal aboard).
class CarOutOfSightManager : public engine::ComponentOf<CarOutOfSightManager, ThreatMonitor> {
 public:
  static constexpr const char* kTypeName = "CarOutOfSightManager";
  static void DescribeOperations(engine::Operations<CarOutOfSightManager>& ops) {
    ops.Add("CheckDelay", &CarOutOfSightManager::CheckDelay);
  }

  // The second car stayed out of sight.
  void CheckDelay();

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
};

}  // namespace taxi
