#pragma once

#include "platform/runtime.h"

namespace taxi {

// A taxi's passenger door, on its hinge object (the door's front edge, the panel a child reaching backwards): a
// passenger getting in or out has it swing open, outwards, and it closes behind them. It turns at kDegreesPerSecond
// on game time, so a paused game holds it where it is.
class TaxiDoor : public engine::ComponentOf<TaxiDoor>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "TaxiDoor";
  static constexpr float kOpenDegrees = 70;
  static constexpr float kDegreesPerSecond = 160;

  float side = 1;  // +1 for a door on the car's left, -1 for one on its right: either swings outwards

  // Opens the door, holds it open for `seconds` of game time once fully open, then closes it. A call while it is
  // open or opening starts the hold again.
  void OpenFor(double seconds);
  // How far open it is: 0 shut, kOpenDegrees wide open.
  float Angle() const { return angle_; }
  bool IsShut() const { return angle_ <= 0 && !opening_; }

 protected:
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  void Apply();

  float angle_ = 0;
  bool opening_ = false;
  double holdLeft_ = 0;
};

}  // namespace taxi
