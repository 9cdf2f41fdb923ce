#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace engine {

// Moves its object (the camera rig; the camera itself sits below it) after the player's car, in one of four views
// that NextView cycles through in this order:
//
// | view      | where the rig is                                          | looks at                         |
// |-----------|-----------------------------------------------------------|----------------------------------|
// | Behind    | `distance` behind the car and `height` above it           | a metre above the car, 2 m ahead |
// | FarBehind | twice the distance behind, 1.5 times the height           | the same                         |
// | Hood      | the config's hood position, fixed to the car              | straight ahead, as the car does  |
// | Top       | high above (4 x height + 10 m)                            | straight down, the car's heading |
// |           |                                                           | up the screen                    |
//
// Distances and heights come from the VehicleCameraConfig on the followed car (its defaults when it has none). The
// behind and top views follow the car's heading and the rig's height with exponential smoothing at
// `smoothing` per second (frame-rate independent: the same motion at any frame rate), keeping the distance exactly, so
// the car stays in frame at any speed; the hood view is rigid. The rig jumps instead of gliding when it starts
// following a car, when the hood view is entered or left, and when the car jumps (teleports) more than
// `snapDistance`.
//
// It works at frame step 9 (late frame), after the car has moved, on scaled frame time; a camera-view press in the
// frame's InputState counts as a NextView. With no car (or a destroyed one) the rig stays where it is.
class ChaseCamera : public ComponentOf<ChaseCamera>, public LateFrameCalls {
 public:
  static constexpr const char* kTypeName = "ChaseCamera";
  static void DescribeOperations(Operations<ChaseCamera>& ops);

  enum class View { Behind, FarBehind, Hood, Top };
  static constexpr int kViewCount = 4;

  ChaseCamera() = default;
  // A copy follows the same car from where the copy's rig is; it carries no smoothing state.
  ChaseCamera(const ChaseCamera& other);
  void VisitRefs(RefVisitor& visitor) override { visitor.Visit(car_); }

  SceneObject* PlayerCar() const { return car_.Get(); }
  void SetPlayerCar(SceneObject* car);

  View CurrentView() const { return view_; }
  void SetView(View view);
  void NextView();

  // Per second; default 4. 0 or less: no smoothing.
  float Smoothing() const { return smoothing_; }
  void SetSmoothing(float perSecond) { smoothing_ = perSecond; }
  // Metres; default 30.
  float SnapDistance() const { return snapDistance_; }
  void SetSnapDistance(float metres) { snapDistance_ = metres; }

 protected:
  void OnLateFrame() override;

 private:
  ObjectRef car_;
  View view_ = View::Behind;
  float smoothing_ = 4;
  float snapDistance_ = 30;
  bool snap_ = true;
  // Smoothed: the car's heading (radians about y, 0 facing +z), the rig's height above the car and its distance.
  float yaw_ = 0;
  float height_ = 0;
  float distance_ = 0;
  Vec3 lastCarAt_;
};

}  // namespace engine
