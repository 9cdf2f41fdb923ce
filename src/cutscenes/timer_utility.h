#pragma once

#include <string>

namespace taxi {

class TimerUtility {
 public:
  // `numSec` less the current frame's scaled length, as two-digit minutes, " : " and two-digit seconds, both
  // truncated: 65.4 s (after the frame) reads "01 : 05". A time below zero reads "00 : 00". Without a current
  // runtime the frame's length is taken as 0.
  static std::string SecToMin(float numSec);
  // The same with the frame's length given.
  static std::string SecToMin(float numSec, double frameSeconds);
};

}  // namespace taxi
