// The chase camera rig: its views, the followed car's camera configuration, smoothing at any frame rate, and jumps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "platform/driving/chase_camera.h"
#include "platform/driving/vehicle_camera_config.h"
#include "platform/runtime.h"

namespace enginetest {
namespace {

using engine::ChaseCamera;
using engine::Quat;
using engine::Vec3;

// A rig and a car (a plain object: the camera needs no physics), frames of 1/60 s.
struct Rig {
  explicit Rig(double fps = 60) : frame(1.0 / fps) {
    car = &rt.CreateObject("Taxi");
    car->SetLocalPosition({10, 0, 20});
    rig = &rt.CreateObject("DriveMainCamera");
    camera = &rig->AddComponent<ChaseCamera>();
    camera->SetPlayerCar(car);
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / frame)); ++i) rt.Frame(frame);
  }
  Vec3 At() const { return rig->WorldPosition(); }
  Vec3 Looks() const { return rig->Forward(); }

  double frame;
  engine::Runtime rt;
  engine::SceneObject* car;
  engine::SceneObject* rig;
  ChaseCamera* camera;
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

struct ViewCase {
  const char* name;
  int presses;  // NextView calls from Behind
  ChaseCamera::View view;
  Vec3 offset;  // rig from the car (facing +x), with height 3 and distance 5
  Vec3 looks;   // the rig's forward
};
// Test names and failure messages show the case by its name.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class ChaseCameraViews : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ChaseCameraViews, PlaceTheRigFromTheCarsCameraConfiguration) {
  Rig r;
  r.car->SetLocalRotation(Quat::FromEuler({0, 90, 0}));  // facing +x
  r.car->AddComponent<engine::VehicleCameraConfig>(3.0f, 5.0f);
  for (int i = 0; i < GetParam().presses; ++i) r.camera->NextView();
  EXPECT_EQ(r.camera->CurrentView(), GetParam().view);
  r.Run(10);  // long enough for any smoothing to settle
  ExpectNear(r.At() - r.car->WorldPosition(), GetParam().offset, 1e-2f);
  ExpectNear(r.Looks(), GetParam().looks.Normalized(), 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, ChaseCameraViews,
    ::testing::Values(ViewCase{"Behind", 0, ChaseCamera::View::Behind, {-5, 3, 0}, {7, -2, 0}},
                      ViewCase{"FarBehind", 1, ChaseCamera::View::FarBehind, {-10, 4.5f, 0}, {12, -3.5f, 0}},
                      ViewCase{"Hood", 2, ChaseCamera::View::Hood, {0.4f, 1.3f, 0}, {1, 0, 0}},
                      ViewCase{"Top", 3, ChaseCamera::View::Top, {0, 22, 0}, {0, -1, 0}},
                      ViewCase{"BackToBehind", 4, ChaseCamera::View::Behind, {-5, 3, 0}, {7, -2, 0}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST(ChaseCamera, SwitchesViewOnACameraPressAndFromAButtonOperation) {
  Rig r;
  bool press = false;
  r.rt.SetInputStep([&] { r.rt.Input().nextCameraView = press; });
  press = true;
  r.Run(r.frame);
  EXPECT_EQ(r.camera->CurrentView(), ChaseCamera::View::FarBehind);
  press = false;
  r.Run(0.5);
  EXPECT_EQ(r.camera->CurrentView(), ChaseCamera::View::FarBehind);  // one press, one switch
  EXPECT_TRUE(r.camera->CallOperation("NextView"));
  EXPECT_EQ(r.camera->CurrentView(), ChaseCamera::View::Hood);
}

TEST(ChaseCamera, ReadsTheFollowedCarsHeightAsItChanges) {
  Rig r;
  r.Run(0.1);
  // Without a configuration, the defaults.
  EXPECT_NEAR(r.At().y, engine::VehicleCameraConfig().Height(), 1e-3f);
  auto& config = r.car->AddComponent<engine::VehicleCameraConfig>();
  config.SetHeight(5);
  r.Run(0.1);
  const float partWay = r.At().y;
  EXPECT_GT(partWay, engine::VehicleCameraConfig().Height() + 0.1f);  // on its way, smoothly
  EXPECT_LT(partWay, 4.9f);
  r.Run(5);
  EXPECT_NEAR(r.At().y, 5.0f, 1e-2f);
  EXPECT_NEAR(r.At().z, r.car->WorldPosition().z - config.Distance(), 1e-2f);
}

TEST(ChaseCamera, SmoothsTheSameAtAnyFrameRate) {
  // The car turns a quarter round at once; the rig swings after it over the next frames.
  std::unique_ptr<Rig> rigs[] = {std::make_unique<Rig>(30), std::make_unique<Rig>(144)};
  Vec3 at[2];
  for (int k = 0; k < 2; ++k) {
    Rig& r = *rigs[k];
    r.Run(1);
    r.car->SetLocalRotation(Quat::FromEuler({0, 90, 0}));
    r.Run(0.5);
    at[k] = r.At();
  }
  ExpectNear(at[0], at[1], 1e-2f);
  const Vec3 offset = at[0] - rigs[0]->car->WorldPosition();
  // Half a second on, it is part of the way round: no longer straight behind the old heading, not yet behind the
  // new one, and at its distance all the way.
  EXPECT_GT(offset.x, -5.9f);
  EXPECT_LT(offset.x, -1.0f);
  EXPECT_LT(offset.z, -1.0f);
  EXPECT_NEAR(std::hypot(offset.x, offset.z), 6.0f, 1e-2f);
}

TEST(ChaseCamera, KeepsItsDistanceFromAFastCar) {
  Rig r;
  r.Run(0.5);
  for (int i = 0; i < 120; ++i) {
    r.car->SetLocalPosition(r.car->WorldPosition() + Vec3{0, 0, 40.0f / 60});  // 144 km/h straight on
    r.Run(r.frame);
  }
  ExpectNear(r.At() - r.car->WorldPosition(), {0, 2.2f, -6}, 1e-2f);
}

TEST(ChaseCamera, JumpsWhenItStartsFollowingOrTheCarJumps) {
  Rig r;
  r.Run(1);
  engine::SceneObject& other = r.rt.CreateObject("Police");
  other.SetLocalPosition({-200, 0, 0});
  other.SetLocalRotation(Quat::FromEuler({0, 180, 0}));
  r.camera->SetPlayerCar(&other);
  r.Run(r.frame);
  ExpectNear(r.At(), {-200, 2.2f, 6}, 1e-3f);
  other.SetLocalPosition({300, 0, 0});  // teleported
  r.Run(r.frame);
  ExpectNear(r.At(), {300, 2.2f, 6}, 1e-3f);
}

TEST(ChaseCamera, StaysWhereItIsWithoutACar) {
  Rig r;
  r.Run(0.5);
  const Vec3 at = r.At();
  r.rt.Destroy(*r.car);
  r.Run(0.5);
  EXPECT_EQ(r.camera->PlayerCar(), nullptr);
  EXPECT_EQ(r.At(), at);
}

TEST(ChaseCamera, DoesNotMoveWhileTheGameIsPaused) {
  Rig r;
  r.Run(0.5);
  r.rt.SetTimeScale(0);
  r.car->SetLocalRotation(Quat::FromEuler({0, 90, 0}));
  const Vec3 at = r.At();
  r.Run(0.5);
  ExpectNear(r.At(), at, 1e-5f);
}

}  // namespace
}  // namespace enginetest
