#pragma once

#include <string>

#include "platform/runtime.h"

namespace taxi {

// Kind and objective of one ride or offroad level; set in the scene on each level object. Exactly one kind flag is
// meant to be set.
class LevelModel : public engine::ComponentOf<LevelModel> {
 public:
  static constexpr const char* kTypeName = "LevelModel";

  bool isCustomer = false;   // an ordinary passenger
  bool isCriminal = false;   // a police car chases the taxi
  bool isSpy = false;        // a second car must be followed within sight
  bool isCop = false;        // the taxi must ram a second car
  int numOfCustomer = 1;     // deliveries that complete the level
  std::string levelText;     // the objective text
  float otherCruiseKmh = 0;  // the second car's pace on straights, km/h; 0: the car's own
};

}  // namespace taxi
