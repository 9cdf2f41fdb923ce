#include "ride/taxi_door.h"

#include <algorithm>

namespace taxi {

void TaxiDoor::OpenFor(double seconds) {
  opening_ = true;
  holdLeft_ = std::max(0.0, seconds);
}

void TaxiDoor::OnFrame() {
  const float step = kDegreesPerSecond * static_cast<float>(RT().Time().deltaTime);
  if (opening_) {
    angle_ = std::min(kOpenDegrees, angle_ + step);
    if (angle_ >= kOpenDegrees) {
      holdLeft_ -= RT().Time().deltaTime;
      if (holdLeft_ <= 0) opening_ = false;
    }
  } else if (angle_ > 0) {
    angle_ = std::max(0.0f, angle_ - step);
  } else {
    return;
  }
  Apply();
}

// A taxi put away (the level's end hides it) comes back with its door shut.
void TaxiDoor::OnDeactivated() {
  opening_ = false;
  holdLeft_ = 0;
  angle_ = 0;
  Apply();
}

void TaxiDoor::Apply() { Object().SetLocalRotation(engine::Quat::FromEuler({0, side * angle_, 0})); }

}  // namespace taxi
