#pragma once

#include "platform/runtime.h"

namespace taxi {

// On the taxi's trigger volume: raises CarHit when the second car's collision volume ("OtherCar_Col") enters it.
class CarCollisionManager : public engine::ComponentOf<CarCollisionManager> {
 public:
  static constexpr const char* kTypeName = "CarCollisionManager";

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
};

}  // namespace taxi
