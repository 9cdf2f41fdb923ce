#pragma once

#include <string>

#include "platform/component.h"
#include "platform/runtime.h"

namespace engine {
class Collider;
}

namespace taxi {

// What the danger and the out-of-sight managers share: they watch only the modes with ride-style levels (read on
// creation), learn the passenger's kind before their first frame, and look only at the second car's collider.
// Each is a component over this base (engine::ComponentOf<Manager, ThreatMonitor>).
class ThreatMonitor : public engine::Component {
 public:
  bool CheckMode = false;  // the stored mode plays ride-style levels, read on creation
  std::string temp;        // passenger kind, asked for before the first frame; empty when nobody answered

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  // True when the monitor watches this mode and `other` is the second car's collider.
  bool WatchesCar(const engine::Collider& other) const;
};
}  // namespace taxi
