/*
 * Checks the maths of placement and projection matrices, of boxes moved by them, and of cameras
 * that decide what they see and when they draw. The plain matrix and box tests need no engine,
 * while the camera tests build scene objects in the fixture's runtime and read the results back
 * through the camera or the runtime's graphics registry. Expected numbers follow from a 1280 x 720
 * screen, so a test that changes the screen size sets it back before relying on them again.
 * Several tests ask a camera what it sees, change one setting and ask again, which fails if a
 * stored view volume outlives the change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/lifecycle_probe.h"

namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using engine::graphics::Bounds;
using engine::graphics::Camera;
using engine::graphics::GraphicsRegistry;
using engine::graphics::Mat4;
using engine::graphics::Projection;
using engine::graphics::ViewportRect;

// Compares axis by axis, so a failure names the axis that is off. The tolerance is absolute: it
// allows the same error at 0.5 as at 1000.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Mat4Test, InverseUndoesAPlacementAndAProjection) {
  const Mat4 placement = Mat4::TRS({3, -2, 7}, Quat::FromEuler({20, 130, -40}), {2, 0.5f, 3});
  const Mat4 projection = Mat4::Perspective(60, 16.0f / 9, 0.3f, 1000);
  // The product is tested as well because it mixes a rotated, unevenly scaled placement with a
  // perspective bottom row, so an inverse that assumes a plain placement would fail here.
  for (const Mat4& m : {placement, projection, projection * placement}) {
    auto inverse = m.Inverse();
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(inverse.has_value());
    const Mat4 product = m * *inverse;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-4f) << r << "," << c;
  }
  // A zero scale on y flattens space onto a plane. Different points then land on the same place,
  // so no inverse exists and the result must be empty.
  EXPECT_FALSE(Mat4::Scale({1, 0, 1}).Inverse().has_value());
}

TEST(Mat4Test, PlacementAppliesScaleThenRotationThenTranslation) {
  const Mat4 m = Mat4::TRS({10, 0, 0}, Quat::AngleAxis(90, {0, 1, 0}), {2, 2, 2});
  // +z scaled to 2, turned a quarter about y (to +x), then moved.
  ExpectNear(m.MultiplyPoint({0, 0, 1}), {12, 0, 0});
  // A vector is a direction, so it is scaled and turned but not moved: (0, 0, 1) becomes (0, 0,
  // 2), then (2, 0, 0), without the 10 that the point above gained.
  ExpectNear(m.MultiplyVector({0, 0, 1}), {2, 0, 0});
  const Quat q = Quat::FromEuler({30, 45, 10});
  // The matrix made from a rotation and the rotation applied directly must agree, or a placed mesh
  // and its object's directions would drift apart.
  ExpectNear(Mat4::Rotation(q).MultiplyVector({0.3f, -1, 2}), q * Vec3{0.3f, -1, 2});
}

TEST(BoundsTest, TransformedBoxHoldsEveryPlacedCorner) {
  const Bounds box = Bounds::FromMinMax({-1, 0, -2}, {1, 3, 2});
  // Scaling doubles y and the turn mixes x and z. On x the half size becomes 1 * cos 30 + 2 * sin
  // 30 = 1.866, so the placed box runs from 3.134 to 6.866; on y it runs from 1 to 7.
  const Mat4 m = Mat4::TRS({5, 1, 0}, Quat::FromEuler({0, 30, 0}), {1, 2, 1});
  const Bounds placed = box.Transformed(m);
  Bounds exact;
  for (float x : {box.min.x, box.max.x})
    for (float y : {box.min.y, box.max.y})
      for (float z : {box.min.z, box.max.z}) exact.Encapsulate(m.MultiplyPoint({x, y, z}));
  // For a rotation about one axis the box around the placed corners is exactly the transformed box.
  ExpectNear(placed.min, exact.min);
  ExpectNear(placed.max, exact.max);
  // An empty box has no corners to place, so it must stay empty and not turn into a real box near
  // the translation.
  EXPECT_TRUE(Bounds{}.Transformed(m).Empty());
}

// A camera on its own object, on a 1280 x 720 screen (aspect 16:9).
class CameraTest : public enginetest::EngineTest {
 protected:
  // Position and rotation are local, so with a parent they are relative to it. The object is
  // placed before the camera is added, and the returned reference is to a component on that
  // object.
  Camera& MakeCamera(const std::string& name, Vec3 position = {}, Vec3 euler = {}, SceneObject* parent = nullptr) {
    SceneObject& o = rt.CreateObject(name, parent);
    o.SetLocalPosition(position);
    o.SetLocalRotation(Quat::FromEuler(euler));
    return o.AddComponent<Camera>();
  }
  // Turns the pointers into names, so a wrong order is reported in readable words instead of
  // addresses.
  static std::vector<std::string> Names(const std::vector<Camera*>& cameras) {
    std::vector<std::string> out;
    for (const Camera* c : cameras) out.push_back(c->Object().Name());
    return out;
  }
};

// One box and one camera direction. The box is given in world space, not relative to the camera,
// and the angles are in degrees.
struct FrustumCase {
  const char* name;
  Projection projection;
  Vec3 cameraEuler;
  Vec3 center;
  Vec3 extents;
  bool seen;
};
// GoogleTest finds this overload by argument type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FrustumCase& c, std::ostream* os) { *os << c.name; }

// Perspective: 60 degrees high, so at distance d it sees |y| <= 0.577 d and |x| <= 1.026 d. Orthographic: size 5,
// so |y| <= 5 and |x| <= 8.89 at every distance. Both from 0.3 m to 100 m.
const FrustumCase kFrustumCases[] = {
    {"PerspectiveInFront", Projection::Perspective, {}, {0, 0, 10}, {0.5f, 0.5f, 0.5f}, true},
    {"PerspectiveBehind", Projection::Perspective, {}, {0, 0, -10}, {0.5f, 0.5f, 0.5f}, false},
    {"PerspectiveBeside", Projection::Perspective, {}, {30, 0, 10}, {0.5f, 0.5f, 0.5f}, false},
    {"PerspectiveAbove", Projection::Perspective, {}, {0, 8, 10}, {0.5f, 0.5f, 0.5f}, false},
    {"PerspectiveBeyondFar", Projection::Perspective, {}, {0, 0, 150}, {0.5f, 0.5f, 0.5f}, false},
    {"PerspectiveInsideNear", Projection::Perspective, {}, {0, 0, 0.1f}, {0.05f, 0.05f, 0.05f}, false},
    {"PerspectivePartlyPastFar", Projection::Perspective, {}, {0, 0, 100.2f}, {0.5f, 0.5f, 0.5f}, true},
    {"PerspectivePartlyPastSide", Projection::Perspective, {}, {10.5f, 0, 10}, {0.5f, 0.5f, 0.5f}, true},
    {"PerspectiveAroundTheCamera", Projection::Perspective, {}, {0, 0, 0}, {5, 5, 5}, true},
    // Straddles the right and far planes, yet lies wholly outside the corner between them.
    {"PerspectiveOutsideAnEdge", Projection::Perspective, {}, {104.85f, 0, 101.5f}, {2.15f, 1, 2.5f}, false},
    {"PerspectiveTurnedAway", Projection::Perspective, {0, 180, 0}, {0, 0, 10}, {0.5f, 0.5f, 0.5f}, false},
    {"PerspectiveTurnedRight", Projection::Perspective, {0, 90, 0}, {10, 0, 0}, {0.5f, 0.5f, 0.5f}, true},
    {"PerspectiveFarOffAxis", Projection::Perspective, {}, {0, 20, 50}, {0.5f, 0.5f, 0.5f}, true},
    {"OrthographicInFront", Projection::Orthographic, {}, {0, 0, 10}, {0.5f, 0.5f, 0.5f}, true},
    {"OrthographicBehind", Projection::Orthographic, {}, {0, 0, -10}, {0.5f, 0.5f, 0.5f}, false},
    {"OrthographicBeside", Projection::Orthographic, {}, {12, 0, 10}, {0.5f, 0.5f, 0.5f}, false},
    {"OrthographicFarOffAxis", Projection::Orthographic, {}, {0, 20, 50}, {0.5f, 0.5f, 0.5f}, false},
    {"OrthographicNearItsEdge", Projection::Orthographic, {}, {8, 0, 50}, {0.5f, 0.5f, 0.5f}, true},
    {"OrthographicBeyondFar", Projection::Orthographic, {}, {0, 0, 150}, {0.5f, 0.5f, 0.5f}, false},
    {"OrthographicPartlyPastTop", Projection::Orthographic, {}, {0, 5.3f, 20}, {0.5f, 0.5f, 0.5f}, true},
    {"OrthographicLookingDown", Projection::Orthographic, {90, 0, 0}, {3, -40, 2}, {0.5f, 0.5f, 0.5f}, true},
    {"OrthographicLookingDownAtTheSky", Projection::Orthographic, {90, 0, 0}, {0, 40, 0}, {0.5f, 0.5f, 0.5f}, false},
};

class CameraFrustumTest : public CameraTest, public ::testing::WithParamInterface<FrustumCase> {};

// Runs each case at three camera settings: full screen, a quarter of the screen, and far above the
// boxes. The hardest case is the one outside an edge: its box starts at x = 102.7, while at the
// far plane the view reaches only 1.0264 * 100 = 102.64. Past the far plane the side plane does
// cross the box, so testing the planes one at a time would wrongly keep it.
TEST_P(CameraFrustumTest, SeesWhatLiesInItsVolume) {
  const FrustumCase& c = GetParam();
  Camera& camera = MakeCamera("Camera", {}, c.cameraEuler);
  camera.SetProjection(c.projection);
  // The table's numbers assume a far plane at 100 m.
  camera.SetFarClipPlane(100);
  const Bounds box = Bounds::FromCenterExtents(c.center, c.extents);
  EXPECT_EQ(camera.Sees(box), c.seen);
  // The viewport's place on the screen does not change what it sees, only its shape does.
  camera.SetViewport({0.5f, 0.5f, 0.5f, 0.5f});
  // Half the width and half the height give 640 x 360, which is still 16:9.
  EXPECT_EQ(camera.Sees(box), c.seen);
  // Moving the camera moves its volume with it.
  camera.Object().SetLocalPosition({0, 1000, 0});
  // The boxes lie within about 40 m of the origin's height. From 1000 m up, a camera with a 100 m
  // far plane reaches none of them, even when it looks straight down.
  EXPECT_FALSE(camera.Sees(box));
}

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CameraFrustumTest, ::testing::ValuesIn(kFrustumCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, WorldToViewportMapsTheViewEdgesToZeroAndOne) {
  Camera& camera = MakeCamera("Camera", {0, 0, -10});
  // tan 30 * 20 = 11.547, since 30 degrees is half of the 60 degree field of view.
  const float top = std::tan(30.0f * 3.14159265f / 180.0f) * 20;  // half height 20 m ahead
  ExpectNear(camera.WorldToViewport({0, 0, 10}), {0.5f, 0.5f, 20});
  ExpectNear(camera.WorldToViewport({0, top, 10}), {0.5f, 1, 20});
  // The left edge is the half height times the aspect: 11.547 * 16 / 9 = 20.53. Left and bottom
  // map to 0, and z stays the distance ahead in metres.
  ExpectNear(camera.WorldToViewport({-top * 16 / 9, -top, 10}), {0, 0, 20});
  // Only the sign of z is checked, as that is what tells a caller that the point is behind the
  // camera.
  EXPECT_LT(camera.WorldToViewport({0, 0, -20}).z, 0);  // behind

  camera.SetOrthographic(true);
  camera.SetOrthographicSize(4);
  // The orthographic size is half the height, so the view is 4 up and 7.11 across at every
  // distance. The depth is 50 - (-10) = 60.
  ExpectNear(camera.WorldToViewport({4 * 16.0f / 9, 4, 50}), {1, 1, 60});
  // A viewport half as wide halves the aspect, so the same point now lies beyond the right edge.
  camera.SetViewport({0, 0, 0.5f, 1});
  // At 640 x 720 the half width is 4 * 0.889 = 3.556, so x = 7.11 maps to 0.5 + 7.11 / (2 * 3.556)
  // = 1.5. Results past the edge are not clamped to 1.
  EXPECT_NEAR(camera.WorldToViewport({4 * 16.0f / 9, 0, 50}).x, 1.5f, 1e-4f);
}

TEST_F(CameraTest, ViewportIsCutToTheScreenAndAnEmptyOneSeesNothing) {
  Camera& camera = MakeCamera("Camera");
  const Bounds ahead = Bounds::FromCenterExtents({0, 0, 10}, {1, 1, 1});
  camera.SetViewport({0.75f, -0.5f, 0.5f, 1});
  const ViewportRect px = camera.PixelRect();
  // Across, 0.75 to 1.25 is cut to 0.75 to 1, which is 960 to 1280 pixels. Upwards, -0.5 to 0.5 is
  // cut to 0 to 0.5, which is 0 to 360.
  EXPECT_EQ(px, (ViewportRect{960, 0, 320, 360}));
  EXPECT_FLOAT_EQ(camera.Aspect(), 320.0f / 360);
  EXPECT_TRUE(camera.Sees(ahead));
  // A zero width gives no pixels, and the one below starts past the right edge, so cutting it
  // leaves none either. Neither has a usable aspect, yet asking what the camera sees must still
  // give an answer.
  camera.SetViewport({0.2f, 0.2f, 0, 0.5f});
  EXPECT_FALSE(camera.Sees(ahead));
  camera.SetViewport({1.5f, 0, 1, 1});
  EXPECT_FALSE(camera.Sees(ahead));
}

TEST_F(CameraTest, ItsVolumeFollowsEveryChangeThatShapesIt) {
  SceneObject& rig = rt.CreateObject("Rig");
  Camera& camera = MakeCamera("Camera", {}, {}, &rig);
  const Bounds side = Bounds::FromCenterExtents({14, 0, 10}, {0.5f, 0.5f, 0.5f});
  // At 60 degrees the view reaches about 10.8 m sideways at the box's far face, short of its near
  // side at 13.5 m. Asking first also gives the camera a volume that the later changes must
  // replace.
  EXPECT_FALSE(camera.Sees(side));
  // The half width 10 m ahead becomes tan 50 * 16 / 9 * 10 = 21.2 m.
  camera.SetFieldOfView(100);  // wider: now in view
  EXPECT_TRUE(camera.Sees(side));
  camera.SetFieldOfView(60);
  EXPECT_FALSE(camera.Sees(side));
  // The box lies about 54 degrees to the right. A turn of 40 leaves it about 14 off the axis, well
  // inside the 45.7 degree half width.
  rig.SetLocalRotation(Quat::FromEuler({0, 40, 0}));  // the parent turns the camera towards it
  EXPECT_TRUE(camera.Sees(side));
  rig.SetLocalRotation({});
  // The aspect doubles to 3.56 while the height stays, so the view reaches 20.5 m sideways at 10
  // m.
  GraphicsRegistry::Of(rt).SetScreenSize(2560, 720);  // a wider screen widens the view
  EXPECT_TRUE(camera.Sees(side));
  GraphicsRegistry::Of(rt).SetScreenSize(1280, 720);
  camera.SetNearClipPlane(1);
  camera.SetFarClipPlane(5);
  EXPECT_FALSE(camera.Sees(Bounds::FromCenterExtents({0, 0, 10}, {0.5f, 0.5f, 0.5f})));
}

TEST_F(CameraTest, ClipPlanesSetOutOfOrderStillMakeAUsableVolume) {
  Camera& camera = MakeCamera("Camera");
  camera.SetFarClipPlane(100);
  camera.SetNearClipPlane(200);  // before the far plane is raised: briefly near > far
  // The near plane is kept as given, not pulled back to the far one. Otherwise, raising the far
  // plane afterwards would leave the wrong near distance.
  EXPECT_FLOAT_EQ(camera.NearClipPlane(), 200);
  EXPECT_TRUE(camera.ViewFrustum().Valid());
  camera.SetFarClipPlane(400);
  EXPECT_TRUE(camera.Sees(Bounds::FromCenterExtents({0, 0, 300}, {1, 1, 1})));
  EXPECT_FALSE(camera.Sees(Bounds::FromCenterExtents({0, 0, 100}, {1, 1, 1})));
  // A perspective view has no meaning with a near plane behind the eye, so a negative value must
  // still leave a volume that shows what is just ahead.
  camera.SetNearClipPlane(-5);
  EXPECT_TRUE(camera.Sees(Bounds::FromCenterExtents({0, 0, 1}, {0.1f, 0.1f, 0.1f})));
}

TEST_F(CameraTest, DrawOrderIsByDepthThenActivationAndSkipsCamerasNotRunning) {
  MakeCamera("Main").SetDepth(0);
  MakeCamera("Map").SetDepth(10);
  MakeCamera("Sky").SetDepth(-1);
  MakeCamera("Overlay").SetDepth(0);
  MakeCamera("Off").SetEnabled(false);
  Camera& hidden = MakeCamera("Hidden");
  hidden.Object().SetActive(false);
  const auto& registry = GraphicsRegistry::Of(rt);
  // Main and Overlay share depth 0, so the one activated first comes first. Off is disabled and
  // Hidden is on an inactive object, so neither is listed.
  EXPECT_EQ(Names(registry.CamerasInDrawOrder()), (std::vector<std::string>{"Sky", "Main", "Overlay", "Map"}));

  hidden.Object().SetActive(true);
  hidden.SetDepth(5);
  rt.FindByName("Main")->GetComponent<Camera>()->SetEnabled(false);
  // Hidden is back at depth 5, between Overlay at 0 and Map at 10.
  EXPECT_EQ(Names(registry.CamerasInDrawOrder()), (std::vector<std::string>{"Sky", "Overlay", "Hidden", "Map"}));
  rt.Destroy(*rt.FindByName("Sky"));  // skipped at once, though freed only at the frame's end
  EXPECT_EQ(Names(registry.CamerasInDrawOrder()), (std::vector<std::string>{"Overlay", "Hidden", "Map"}));
  Step();
  // The frame's end frees the camera, and the list must come out the same, with no pointer left to
  // the freed one.
  EXPECT_EQ(Names(registry.CamerasInDrawOrder()), (std::vector<std::string>{"Overlay", "Hidden", "Map"}));
}

TEST_F(CameraTest, ACopiedCameraKeepsItsSettingsAndSeesFromItsOwnPlace) {
  Camera& original = MakeCamera("Original");
  original.SetFieldOfView(30);
  original.SetDepth(3);
  const Bounds ahead = Bounds::FromCenterExtents({0, 0, 10}, {0.5f, 0.5f, 0.5f});
  ASSERT_TRUE(original.Sees(ahead));  // fills the original's cached volume

  SceneObject& copy = rt.Copy(original.Object());
  Camera* camera = copy.GetComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->FieldOfView(), 30);
  EXPECT_FLOAT_EQ(camera->Depth(), 3);
  copy.SetLocalRotation(Quat::FromEuler({0, 180, 0}));
  // The box is now behind the copy. If the copy went on using the volume computed for the
  // original, it would still report the box as seen.
  EXPECT_FALSE(camera->Sees(ahead));
  // A copied camera registers itself just as an added one does.
  EXPECT_EQ(GraphicsRegistry::Of(rt).Cameras().Size(), 2u);
}

}  // namespace
