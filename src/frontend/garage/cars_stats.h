#pragma once

#include "platform/component.h"

namespace taxi {

// One taxi of the garage: what its stat bars show, what it costs and how the garage camera frames it.
class CarsStats : public engine::ComponentOf<CarsStats> {
 public:
  static constexpr const char* kTypeName = "CarsStats";

  int FOV = 60;  // degrees, the garage camera's field of view while this taxi is shown
  // Fills of the stat bars, 0 to 1.
  float Acceleration = 0;
  float Control = 0;
  float Strength = 0;
  float Fuel = 0;  // kept with the taxi's data; nothing reads it
  int Price = 0;   // coins
};

}  // namespace taxi
