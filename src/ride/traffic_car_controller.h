#pragma once

#include "platform/runtime.h"

namespace taxi {

// Spins the four wheels of a traffic car, `speed` degrees per frame about their x axes.
class TrafficCarController : public engine::ComponentOf<TrafficCarController>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "TrafficCarController";

  engine::ObjectRef tyre_1, tyre_2, tyre_3, tyre_4;
  int speed = 5;    // degrees per frame
  int counter = 0;  // current wheel angle, degrees

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(tyre_1);
    v.Visit(tyre_2);
    v.Visit(tyre_3);
    v.Visit(tyre_4);
  }

 protected:
  void OnFrame() override;
};

}  // namespace taxi
