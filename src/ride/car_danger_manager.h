#pragma once

#include "ride/threat_monitor.h"

namespace taxi {

// Watches the danger zone around the taxi in ride and offroad levels: the second car staying in it for 5 seconds of
// game time, or leaving it for the fourth time, reports "criminal".
class CarDangerManager : public engine::ComponentOf<CarDangerManager, ThreatMonitor> {
 public:
  static constexpr const char* kTypeName = "CarDangerManager";
  static void DescribeOperations(engine::Operations<CarDangerManager>& ops) {
    ops.Add("CheckDelay", &CarDangerManager::CheckDelay);
  }

  int count = 0;  // entries of the second car so far

  // The second car stayed in the zone: it escapes.
  void CheckDelay();

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
};

}  // namespace taxi
