/*
 * Checks the minimap's camera in its two views: a corner view that follows the taxi from above
 * within bounds, and a full view shown while the map is held. The tests move the taxi, announce it
 * through the vehicle hub where a target is needed, run a frame and compare the camera's position,
 * size and rotation. The controller applies changes during a frame, so position checks come after
 * rt_.Frame or Run.
 */
#include "presentation/map_camera_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/camera.h"
#include "platform/ui/label.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::MapCameraController;

class MapCamera : public HudScene {
 protected:
  // The HUD is built before each test body, so settings stored in a test reach a controller that
  // is already running.
  void SetUp() override {
    Start();
    camera_ = parts_.mapCamera;
    controller_ = camera_->GetComponent<MapCameraController>();
  }
  // Allows a millimetre on each axis; the text names the case when a check fails.
  void ExpectAt(const engine::Vec3& at, const std::string& what) {
    const engine::Vec3 p = camera_->WorldPosition();
    EXPECT_NEAR(p.x, at.x, 1e-3) << what;
    EXPECT_NEAR(p.y, at.y, 1e-3) << what;
    EXPECT_NEAR(p.z, at.z, 1e-3) << what;
  }
  engine::graphics::Camera& Cam() { return *camera_->GetComponent<engine::graphics::Camera>(); }
  // Raises the vehicle hub's event with the current taxi. Outside free mode the corner view has no
  // target until this has happened.
  void Announce() { taxi::VehicleDelegates::Instance()->VehicleHasSet(Taxi()); }

  // Not owned: the runtime's scene holds both objects, and the pointers are good only for the
  // scene built in SetUp.
  engine::SceneObject* camera_ = nullptr;
  MapCameraController* controller_ = nullptr;
};

TEST_F(MapCamera, LooksStraightDownInOrthographicProjection) {
  const engine::Vec3 forward = Cam().Forward();
  // Forward has unit length, so a y of -1 leaves nothing for x and z.
  EXPECT_NEAR(forward.y, -1, 1e-4);
  EXPECT_TRUE(Cam().Orthographic());
}

TEST_F(MapCamera, WithoutATargetTheCornerViewStaysPut) {
  Run(0.2);
  // This is the resting place without a target. Later tests expect the same numbers whenever the
  // target is gone.
  ExpectAt({-1050, 1017, -912}, "corner view");
  EXPECT_FLOAT_EQ(Cam().OrthographicSize(), 150);
  EXPECT_EQ(Cam().Viewport(), (engine::graphics::ViewportRect{0.026f, 0.63f, 0.16f, 0.18f}));
  EXPECT_FALSE(controller_->isZoom);
}

// Free mode announces no vehicle: the corner view follows the vehicle manager's taxi all the same, within the
// bounds; other modes wait for the announcement.
TEST_F(MapCamera, InFreeModeTheCornerViewFollowsTheSpawnedTaxiUnannounced) {
  Taxi()->SetWorldPosition({-500, 2, 300});
  // The mode is changed after the HUD was built, so this also shows that the controller looks at
  // it while running.
  rt_.Settings().SetInt("CurrentMode", 2);
  rt_.Frame(kFrame);
  // The height is the taxi's own plus 350, so a taxi at y 2 puts the camera at 352.
  ExpectAt({-500, 352, 300}, "above the taxi");
  Taxi()->SetWorldPosition({80, 0, 100});
  rt_.Frame(kFrame);
  // x 80 is held at the eastern bound of 27, while z 100 lies inside and passes unchanged.
  ExpectAt({27, 350, 100}, "held within the city");
  rt_.Settings().SetInt("CurrentMode", 0);
  rt_.Frame(kFrame);
  ExpectAt({-1050, 1017, -912}, "ride mode waits for the announcement");
}

// The taxi's position, the camera position expected from it, and the name that becomes the test's
// suffix.
struct ClampCase {
  engine::Vec3 taxi;
  engine::Vec3 camera;
  const char* name;
};

class MapCameraClamps : public MapCamera, public ::testing::WithParamInterface<ClampCase> {};

// The default bounds run from -937 to 27 in x and from -152 to 753 in z. Each axis is clamped by
// itself, and the height always follows the taxi.
TEST_P(MapCameraClamps, FollowsTheTaxiFromAboveWithinTheCityBounds) {
  Taxi()->SetWorldPosition(GetParam().taxi);
  Announce();
  // Set by the announcement at once, before any frame has run.
  EXPECT_TRUE(controller_->hasTargetSet);
  rt_.Frame(kFrame);
  ExpectAt(GetParam().camera, GetParam().name);
}

// One case inside the bounds and one past each of the four edges; in the latter only the offending
// axis changes, as with z 900, which becomes 753 while x stays -100.
INSTANTIATE_TEST_SUITE_P(Positions, MapCameraClamps,
                         ::testing::Values(ClampCase{{-500, 2, 300}, {-500, 352, 300}, "Inside"},
                                           ClampCase{{80, 0, 100}, {27, 350, 100}, "BeyondMaxX"},
                                           ClampCase{{-2000, 0, 100}, {-937, 350, 100}, "BeyondMinX"},
                                           ClampCase{{-100, 0, 900}, {-100, 350, 753}, "BeyondMaxZ"},
                                           ClampCase{{-100, 0, -400}, {-100, 350, -152}, "BeyondMinZ"}),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST_F(MapCamera, HoldingTheMapZoomsToTheWholeCityAndReleasingReturnsAtOnce) {
  Taxi()->SetWorldPosition({-300, 0, 200});
  Announce();
  controller_->MapTouchStart(true);
  rt_.Frame(kFrame);
  EXPECT_TRUE(controller_->isZoom);
  // The full view ignores the taxi at (-300, 200) and stands over a fixed centre.
  ExpectAt({-409, 1017, -40.4f}, "full view");
  EXPECT_FLOAT_EQ(Cam().OrthographicSize(), 930);
  EXPECT_EQ(Cam().Viewport(), (engine::graphics::ViewportRect{0, 0, 1, 1}));
  controller_->MapTouchStart(false);
  // Moved between the release and the next frame: a single frame must bring the camera back, with
  // x 100 clamped to 27 and no glide from the full view.
  Taxi()->SetWorldPosition({100, 0, 200});
  rt_.Frame(kFrame);
  EXPECT_FALSE(controller_->isZoom);
  ExpectAt({27, 350, 200}, "back in the corner, clamped");
  EXPECT_FLOAT_EQ(Cam().OrthographicSize(), 150);
}

// A chapter's map area sets both views: the corner view clamps to it, the full view shows all of it on a 16:9 screen.
TEST_F(MapCamera, AChaptersMapAreaSetsTheClampsAndTheFullView) {
  // The arguments come in the order minimum x, maximum x, minimum z, maximum z, as the four checks
  // below spell out.
  controller_->ShowArea(-2760, 260, -1290, 1710);
  EXPECT_FLOAT_EQ(controller_->minX, -2760);
  EXPECT_FLOAT_EQ(controller_->maxX, 260);
  EXPECT_FLOAT_EQ(controller_->minZ, -1290);
  EXPECT_FLOAT_EQ(controller_->maxZ, 1710);
  controller_->MapTouchStart(true);
  rt_.Frame(kFrame);
  // The middle is (-2760 + 260) / 2 = -1250 in x and (-1290 + 1710) / 2 = 210 in z.
  ExpectAt({-1250, 1017, 210}, "the area's middle");
  const float size = Cam().OrthographicSize();
  // Orthographic size is half the visible height, so 3000 m of z need at least 1500. Times 16/9 it
  // is half the width, which must cover half of 3020 m.
  EXPECT_GE(size, 1500.0f) << "its 3 km of z fit the screen's height";
  EXPECT_GE(size * 16 / 9, 1510.0f) << "its 3,020 m of x fit the width";
  EXPECT_LT(size, 1700.0f) << "with a small margin, not a blank frame";
  controller_->MapTouchStart(false);
  Taxi()->SetWorldPosition({500, 0, -2000});
  Announce();
  rt_.Frame(kFrame);
  ExpectAt({260, 350, -1290}, "the corner view stops at the area's edges");
}

// The corner view turns so that the taxi's heading points up the map (the taxi's marker then always points up);
// the full view and a map set not to turn keep north up.
TEST_F(MapCamera, TheCornerViewTurnsWithTheTaxiAndTheFullViewKeepsNorthUp) {
  Announce();
  for (float yaw : {0.0f, 90.0f, 180.0f, -135.0f, 30.0f}) {
    Taxi()->SetWorldRotation(engine::Quat::FromEuler({0, yaw, 0}));
    rt_.Frame(kFrame);
    // With the camera looking straight down, its up vector lies flat on the map and points to the
    // top of the picture; when it equals the heading, the taxi drives up the map.
    const engine::Vec3 up = camera_->Up(), heading = Taxi()->Forward();
    EXPECT_NEAR(up.x, heading.x, 1e-3) << yaw;
    EXPECT_NEAR(up.z, heading.z, 1e-3) << yaw;
    EXPECT_NEAR(Cam().Forward().y, -1, 1e-4) << "still straight down at " << yaw;
  }
  controller_->MapTouchStart(true);
  rt_.Frame(kFrame);
  // The taxi still faces 30 degrees from the last pass of the loop. A map that kept turning would
  // give about 0.87 here, not 1.
  EXPECT_NEAR(camera_->Up().z, 1, 1e-3) << "the whole city north up";
  controller_->MapTouchStart(false);
  controller_->turnsWithTaxi = false;
  rt_.Frame(kFrame);
  EXPECT_NEAR(camera_->Up().z, 1, 1e-3) << "a map set not to turn";
}

TEST_F(MapCamera, TheMapsLabelNamesTheInnermostDistrictListedFirstAndHidesOutsideThemAll) {
  // Nested as in the city: the small districts first, the one round them last.
  controller_->districts = {
      {"downtown", -900, 0, -100, 700}, {"park", -900, 0, 750, 1600}, {"residential", -2700, 200, -150, 1650}};
  engine::ui::Label& label = *controller_->districtLabel;
  Announce();
  struct Case {
    engine::Vec3 at;
    const char* name;
  };
  // The first listed match wins: (-500, 1000) lies in both park and residential and reads Park.
  // Edges count as inside, since (0, 700) is the far corner of downtown and still reads Downtown.
  for (const Case& c : {Case{{-500, 0, 300}, "Downtown"}, Case{{-500, 0, 1000}, "Park"},
                        Case{{-2000, 0, 300}, "Residential"}, Case{{0, 0, 700}, "Downtown"}}) {
    Taxi()->SetWorldPosition(c.at);
    rt_.Frame(kFrame);
    EXPECT_EQ(label.Text(), c.name);
    EXPECT_TRUE(label.Object().ActiveInHierarchy()) << c.name;
  }
  controller_->MapTouchStart(true);
  rt_.Frame(kFrame);
  EXPECT_FALSE(label.Object().ActiveSelf()) << "not over the whole city held full-screen";
  controller_->MapTouchStart(false);
  rt_.Frame(kFrame);
  EXPECT_TRUE(label.Object().ActiveSelf());
  Taxi()->SetWorldPosition({5000, 0, 300});
  rt_.Frame(kFrame);
  // The text is cleared as well as hidden, so no old district name is left behind.
  EXPECT_EQ(label.Text(), "");
  EXPECT_FALSE(label.Object().ActiveSelf()) << "no empty chip outside every district";
}

TEST_F(MapCamera, ATaxiDestroyedAfterItWasAnnouncedLeavesTheCornerView) {
  Announce();
  rt_.Destroy(*Taxi());
  rt_.Frame(kFrame);
  rt_.Frame(kFrame);
  // With its target destroyed the camera returns to the resting place instead of staying where the
  // taxi last was.
  ExpectAt({-1050, 1017, -912}, "no target left");
}

}  // namespace
}  // namespace taxitest
