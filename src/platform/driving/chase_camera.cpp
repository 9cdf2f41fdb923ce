/*
 * Places a camera rig relative to a car once per late frame. OnLateFrame takes the car's pose,
 * eases a yaw, a height and a distance towards what the current view wants, and rebuilds the rig's
 * pose from those three numbers. The setters never move the rig: they change what the next update
 * reads and may raise snap_, which makes that update jump.
 */
#include "platform/driving/chase_camera.h"

#include <cmath>
#include <numbers>

#include "platform/driving/vehicle_camera_config.h"
#include "platform/runtime.h"

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float YawOf(const Vec3& forward) { return std::atan2(forward.x, forward.z); }
Vec3 HeadingOf(float yaw) { return {std::sin(yaw), 0, std::cos(yaw)}; }

// The shortest signed turn from a to b, radians.
float Turn(float a, float b) {
  // fmod leaves d strictly within one full turn either way, so a single correction is enough. From
  // 3 to -3 radians, d is -6 and becomes about 0.28: across the seam at pi, not back through 0.
  float d = std::fmod(b - a, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d < -kPi) d += 2 * kPi;
  return d;
}

}  // namespace

void ChaseCamera::DescribeOperations(Operations<ChaseCamera>& ops) { ops.Add("NextView", &ChaseCamera::NextView); }

ChaseCamera::ChaseCamera(const ChaseCamera& other)
    : ComponentOf<ChaseCamera>(other),
      car_(other.car_),
      view_(other.view_),
      smoothing_(other.smoothing_),
      snapDistance_(other.snapDistance_) {}

void ChaseCamera::SetPlayerCar(SceneObject* car) {
  car_ = car;
  snap_ = true;
}

void ChaseCamera::SetView(View view) {
  if (view == view_) return;
  // The other three views share the smoothed yaw, height and distance, so they can glide into each
  // other; the hood view leaves height and distance stale.
  if (view == View::Hood || view_ == View::Hood) snap_ = true;
  view_ = view;
}

void ChaseCamera::NextView() { SetView(static_cast<View>((static_cast<int>(view_) + 1) % kViewCount)); }

void ChaseCamera::OnLateFrame() {
  if (RT().Input().nextCameraView) NextView();
  SceneObject* car = car_.Get();
  if (!car) return;
  const VehicleCameraConfig defaults;
  const VehicleCameraConfig* config = car->GetComponent<VehicleCameraConfig>();
  if (!config) config = &defaults;

  const Vec3 carAt = car->WorldPosition();
  const Quat carRotation = car->WorldRotation();
  if (Vec3::Distance(carAt, lastCarAt_) > snapDistance_) snap_ = true;
  lastCarAt_ = carAt;
  SceneObject& rig = Object();

  const Vec3 forward = carRotation * Vec3{0, 0, 1};
  // Looking straight up or down, a car has no heading of its own: keep the last one.
  const float targetYaw = std::fabs(forward.x) + std::fabs(forward.z) > 1e-4f ? YawOf(forward) : yaw_;

  if (view_ == View::Hood) {
    rig.SetWorldPosition(carAt + carRotation * config->HoodPosition());
    rig.SetWorldRotation(carRotation);
    yaw_ = targetYaw;
    snap_ = true;  // leaving the hood view starts the others afresh
    return;
  }

  float wantHeight = config->Height();
  float wantDistance = config->Distance();
  if (view_ == View::FarBehind) {
    wantHeight *= 1.5f;
    wantDistance *= 2;
  } else if (view_ == View::Top) {
    wantHeight = 4 * config->Height() + 10;
    wantDistance = 0;
  }
  const float dt = static_cast<float>(std::max(RT().Time().deltaTime, 0.0));
  // With smoothing 4 and a 1/60 s frame, t is about 0.064. When dt is 0, t is 0 unless a snap is
  // due, which still lands in full.
  const float t = snap_ || smoothing_ <= 0 ? 1.0f : 1.0f - std::exp(-smoothing_ * dt);
  snap_ = false;
  // yaw_ is never wrapped and may grow past a full turn; Turn copes with that.
  yaw_ += Turn(yaw_, targetYaw) * t;
  height_ += (wantHeight - height_) * t;
  distance_ += (wantDistance - distance_) * t;

  const Vec3 heading = HeadingOf(yaw_);
  // The car's position enters unsmoothed; only the offset from it lags.
  const Vec3 at = carAt + Vec3{0, height_, 0} - heading * distance_;
  rig.SetWorldPosition(at);
  if (view_ == View::Top) {
    // The heading serves as the up vector because it is level, and so never parallel to the
    // downward view.
    rig.SetWorldRotation(Quat::LookRotation({0, -1, 0}, heading));
  } else {
    rig.SetWorldRotation(Quat::LookRotation(carAt + Vec3{0, 1, 0} + heading * 2.0f - at));
  }
}

}  // namespace engine
