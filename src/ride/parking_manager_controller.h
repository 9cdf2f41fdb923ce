#pragma once

#include "platform/runtime.h"

namespace taxi {

// The point trigger on every pickup and drop-off point: reports the taxi's arrival to the level flow. A point with a
// PointModel is a pickup point, one without is a drop-off point.
class ParkingManagerController : public engine::ComponentOf<ParkingManagerController> {
 public:
  static constexpr const char* kTypeName = "ParkingManagerController";

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
};

}  // namespace taxi
