#include "cutscenes/timer_utility.h"

#include <cmath>

#include "platform/runtime.h"

namespace taxi {

std::string TimerUtility::SecToMin(float numSec) {
  const engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return SecToMin(numSec, rt ? rt->Time().deltaTime : 0.0);
}

std::string TimerUtility::SecToMin(float numSec, double frameSeconds) {
  double t = static_cast<double>(numSec) - frameSeconds;
  // A countdown that overshoots zero by a frame would otherwise read as negative minutes and seconds.
  if (!(t > 0)) t = 0;
  const long long m = static_cast<long long>(t / 60);
  const long long s = static_cast<long long>(std::fmod(t, 60.0));
  const auto two = [](long long v) {
    std::string text = v <= 9 ? "0" : "";
    return text += std::to_string(v);
  };
  return two(m) + " : " + two(s);
}

}  // namespace taxi
