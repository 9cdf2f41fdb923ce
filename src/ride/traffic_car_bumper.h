#pragma once

#include <cstddef>

#include "platform/runtime.h"

namespace taxi {

// On a pool car: tells the traffic that the player's taxi ran into it.
class TrafficCarBumper : public engine::ComponentOf<TrafficCarBumper> {
 public:
  static constexpr const char* kTypeName = "TrafficCarBumper";

  engine::ObjectRef traffic;  // the object carrying the TrafficSystem
  std::size_t slot = 0;

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(traffic); }

 protected:
  void OnCollisionStarted(const engine::Collision& collision) override;
};

}  // namespace taxi
