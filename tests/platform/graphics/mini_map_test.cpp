/*
 * Checks a minimap that looks straight down on a target through an orthographic camera and places
 * icon-bearing items in that view. Tests change the map or the taxi and then step a frame, because
 * the camera is moved during the frame and map points are read from where it then stands. The
 * camera may be the map's own child, a copied child or one handed in, and the last tests check
 * which of these the map removes when it goes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/lifecycle_probe.h"

namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using engine::graphics::Camera;
using engine::graphics::GraphicsRegistry;
using engine::graphics::MiniMap;
using engine::graphics::MiniMapItem;

// The axes are compared one by one, so a failure shows which one is off; the small tolerance
// absorbs rounding from rotations.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A HUD object carrying the minimap, and a taxi for it to follow.
class MiniMapTest : public enginetest::EngineTest {
 protected:
  MiniMapTest() {
    hud = &rt.CreateObject("MiniMap");
    map = &hud->AddComponent<MiniMap>();
    taxi = &rt.CreateObject("Taxi");
    taxi->SetLocalPosition({100, 2, -50});
  }
  // With `active` false the component is added to an inactive object, so the item is not listed
  // until a test activates it.
  MiniMapItem& MakeItem(const std::string& name, Vec3 position, bool active = true) {
    SceneObject& o = rt.CreateObject(name, nullptr, active);
    o.SetLocalPosition(position);
    return o.AddComponent<MiniMapItem>("icon_" + name);
  }
  // The names keep the list's order, so comparing them checks the order as well as the members.
  static std::vector<std::string> Names(const std::vector<MiniMapItem*>& items) {
    std::vector<std::string> out;
    for (const MiniMapItem* i : items) out.push_back(i->Object().Name());
    return out;
  }

  SceneObject* hud = nullptr;
  MiniMap* map = nullptr;
  SceneObject* taxi = nullptr;
};

TEST_F(MiniMapTest, MakesItsOwnOrthographicCameraLookingDown) {
  Camera* camera = map->MapCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(&camera->Object(), hud->Child(0));
  EXPECT_EQ(camera->Object().Name(), "MiniMap Camera");
  EXPECT_TRUE(camera->Orthographic());
  EXPECT_FLOAT_EQ(camera->OrthographicSize(), 50);
  EXPECT_TRUE(camera->IsActiveAndEnabled());
  EXPECT_GT(camera->Depth(), 0);  // drawn over the main view
  ExpectNear(camera->Forward(), {0, -1, 0});
  map->SetTarget(taxi);
  // Following a target moves the camera but must not tilt it.
  Step();
  ExpectNear(camera->Forward(), {0, -1, 0});
}

TEST_F(MiniMapTest, FollowsItsTargetLateInEachFrame) {
  map->SetTarget(taxi);
  Camera& camera = *map->MapCamera();
  Step();
  // The map's default height of 100 is added to the taxi's own: 2 + 100 = 102. After the move the
  // taxi is at y = 0, so the camera is at 100.
  ExpectNear(camera.Object().WorldPosition(), {100, 102, -50});
  taxi->SetLocalPosition({-30, 0, 400});
  Step();
  ExpectNear(camera.Object().WorldPosition(), {-30, 100, 400});
  // North stays up while the taxi turns...
  taxi->SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
  Step();
  // For a camera looking down, its own up axis is the top of the map, so this reads which world
  // direction is drawn upwards.
  ExpectNear(camera.Object().WorldRotation() * Vec3{0, 1, 0}, {0, 0, 1});
  // ...unless the map turns with it: then the taxi's heading (+x now) points up.
  map->SetRotatesWithTarget(true);
  Step();
  ExpectNear(camera.Object().WorldRotation() * Vec3{0, 1, 0}, {1, 0, 0});
  ExpectNear(camera.Forward(), {0, -1, 0});
  // A destroyed target leaves the camera where it was.
  rt.Destroy(*taxi);
  // In the first step the taxi is marked destroyed and freed at the end; the second runs with it
  // gone. The camera must stay put through both.
  Step();
  Step();
  EXPECT_EQ(map->Target(), nullptr);
  ExpectNear(camera.Object().WorldPosition(), {-30, 100, 400});
}

TEST_F(MiniMapTest, ZoomShrinksTheGroundShown) {
  map->SetTarget(taxi);
  map->SetViewRadius(80);
  map->SetZoom(4);
  Step();
  // The half-height shown is the radius divided by the zoom: 80 / 4 = 20.
  EXPECT_FLOAT_EQ(map->MapCamera()->OrthographicSize(), 20);
  map->SetZoom(0);  // kept above zero
  map->SetZoom(std::numeric_limits<float>::quiet_NaN());
  // After a zero and then a NaN the zoom reads 1, not the earlier 4 and not an unusable value.
  EXPECT_FLOAT_EQ(map->Zoom(), 1);
}

TEST_F(MiniMapTest, ListsRunningItemsWithIconsInActivationOrder) {
  MiniMapItem& task = MakeItem("Task", {});
  MiniMapItem& hidden = MakeItem("Hidden", {}, false);
  MiniMapItem& off = MakeItem("Off", {});
  off.SetEnabled(false);
  SceneObject& lateObject = rt.CreateObject("Late", nullptr, false);
  MiniMapItem& late = lateObject.AddComponent<MiniMapItem>();
  // Set while the object is inactive, so it is in place before the item starts; otherwise the icon
  // would be shown on activation.
  late.SetShowOnStart(false);
  lateObject.SetActive(true);
  EXPECT_EQ(Names(map->Items()), (std::vector<std::string>{"Task"}));

  late.CreateIcon();
  hidden.Object().SetActive(true);
  // Hidden was created before Late but activated after it, so it comes last.
  EXPECT_EQ(Names(map->Items()), (std::vector<std::string>{"Task", "Late", "Hidden"}));
  task.RemoveIcon();
  // Off was created early, yet enabling it now puts it at the end of the list.
  off.SetEnabled(true);
  EXPECT_EQ(Names(map->Items()), (std::vector<std::string>{"Late", "Hidden", "Off"}));
  // The icon outlives a deactivation: shown again when its object comes back.
  hidden.Object().SetActive(false);
  // `Shown` tells whether the item has its icon, not whether its object is active.
  EXPECT_TRUE(hidden.Shown());
  hidden.Object().SetActive(true);
  EXPECT_EQ(Names(map->Items()), (std::vector<std::string>{"Late", "Off", "Hidden"}));
  EXPECT_EQ(hidden.Icon(), "icon_Hidden");
}

TEST_F(MiniMapTest, PlacesItemsOnTheMapAroundTheTarget) {
  GraphicsRegistry::Of(rt).SetScreenSize(1000, 1000);
  // A fifth of 1000 by 1000 pixels is 200 by 200, so the width shows as much ground as the height.
  map->MapCamera()->SetViewport({0, 0, 0.2f, 0.2f});  // square: 50 m of ground to each edge
  map->SetTarget(taxi);
  MiniMapItem& east = MakeItem("East", {125, 0, -50});
  MiniMapItem& north = MakeItem("North", {100, 0, -25});
  MiniMapItem& far = MakeItem("Far", {500, 0, -50});
  Step();
  // East is 25 m from the centre of a 100 m wide view: 0.5 + 25 / 100 = 0.75. The third number is
  // the depth below the camera, from y = 102 down to 0.
  ExpectNear(map->MapPoint(east), {0.75f, 0.5f, 102});
  ExpectNear(map->MapPoint(north), {0.5f, 0.75f, 102});
  EXPECT_TRUE(map->IsOnMap(east));
  EXPECT_FALSE(map->IsOnMap(far));
  // Turned with a taxi heading east, east is up.
  taxi->SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
  map->SetRotatesWithTarget(true);
  Step();
  ExpectNear(map->MapPoint(east), {0.5f, 0.75f, 102});
  // With east at the top, north lies to the left: 0.5 - 25 / 100 = 0.25.
  ExpectNear(map->MapPoint(north), {0.25f, 0.5f, 102});
  far.RemoveIcon();
  EXPECT_FALSE(map->IsOnMap(far));
}

TEST_F(MiniMapTest, ItsCameraRunsWithItAndGoesWithIt) {
  Camera* camera = map->MapCamera();
  map->SetEnabled(false);
  EXPECT_FALSE(camera->IsActiveAndEnabled());
  map->SetEnabled(true);
  EXPECT_TRUE(camera->IsActiveAndEnabled());
  hud->SetActive(false);  // hiding the HUD's map hides its view too
  // The map's camera is the only one in this scene, so the list is empty while the HUD is hidden.
  EXPECT_EQ(GraphicsRegistry::Of(rt).Cameras().Size(), 0u);
  hud->SetActive(true);
  // Only the component is destroyed; the HUD object stays, and the camera child the map made must
  // go with the map.
  rt.Destroy(*map);
  Step();
  EXPECT_EQ(hud->ChildCount(), 0u);
  EXPECT_EQ(GraphicsRegistry::Of(rt).Cameras().Size(), 0u);
}

TEST_F(MiniMapTest, ACopyDrivesItsOwnCopiedCamera) {
  map->SetTarget(taxi);
  SceneObject& copy = rt.Copy(*hud);
  MiniMap* copied = copy.GetComponent<MiniMap>();
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copy.ChildCount(), 1u);  // the copied camera, no second one
  EXPECT_EQ(&copied->MapCamera()->Object(), copy.Child(0));
  EXPECT_EQ(copied->Target(), taxi);  // a target outside the copy is kept
  EXPECT_EQ(GraphicsRegistry::Of(rt).MiniMaps().Size(), 2u);
  copied->SetHeight(300);
  Step();
  // The copy's height changes alone: 2 + 300 = 302, while the original stays at 2 + 100 = 102.
  EXPECT_NEAR(copied->MapCamera()->Object().WorldPosition().y, 302, 1e-3f);
  EXPECT_NEAR(map->MapCamera()->Object().WorldPosition().y, 102, 1e-3f);
}

TEST_F(MiniMapTest, CanDriveAGivenCameraInsteadOfItsOwn) {
  Camera& mapCamera = rt.CreateObject("MapCamera").AddComponent<Camera>();
  map->SetTarget(taxi);
  map->SetCamera(&mapCamera);
  Step();
  EXPECT_EQ(map->MapCamera(), &mapCamera);
  // The map switches the given camera to orthographic itself; the test never does so.
  EXPECT_TRUE(mapCamera.Orthographic());
  ExpectNear(mapCamera.Object().WorldPosition(), {100, 102, -50});
  EXPECT_EQ(hud->ChildCount(), 0u);  // its own camera is gone
  rt.Destroy(*map);
  Step();
  EXPECT_TRUE(mapCamera.IsActiveAndEnabled());  // a given camera is left alone
}

}  // namespace
