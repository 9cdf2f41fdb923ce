/*
 * Drives a taxi through tagged trigger volumes and checks that the matching HUD scene plays for
 * its real time and that control then comes back. Build hangs the handler on a child of the taxi,
 * SetUp starts the runtime and fixes the map and pine layers; a test then lays volumes, enters
 * them with DriveThrough and lets time pass with Run. The scene's effects are read back from the
 * HUD layers, the driving camera and the taxi's physics body. Durations that differ from the
 * default are set on the HUD before the volume is entered.
 */
#include "cutscenes/mid_cut_scene_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/camera.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::GPUIController;

// The HUD's route scenes, the taxi with the handler on its trigger volume, and route volumes laid along x.
class RouteEvents : public HudScene {
 protected:
  void Build(engine::Runtime& rt) override {
    HudScene::Build(rt);
    // The trigger is a child of the taxi, so it moves with every SetWorldPosition on the taxi, and
    // destroying the taxi takes the handler with it.
    engine::SceneObject& trigger = rt.CreateObject("MyCar_Trig", Taxi());
    trigger.SetTag("MyCar_Trig");
    trigger.AddComponent<engine::BoxCollider>(engine::Vec3{2, 1.5f, 4.5f}, engine::Vec3{}, true);
    handler_ = &trigger.AddComponent<taxi::MidCutSceneHandler>();
    Taxi()->SetWorldPosition(kParked);
  }
  // Both layers get a known state first, so a map found hidden or a pine found showing later on is
  // the work of a scene.
  void SetUp() override {
    Start();
    Hud()->mapcanvas->SetActive(true);
    Hud()->pinetree->SetActive(false);
  }
  engine::SceneObject& Volume(const std::string& tag, float x) {
    engine::SceneObject& v = rt_.CreateObject(tag + "_volume");
    v.SetTag(tag);
    v.SetWorldPosition({x, 0, 0});
    v.AddComponent<engine::BoxCollider>(engine::Vec3{4, 4, 4}, engine::Vec3{}, true);
    return v;
  }
  // Puts the taxi into the volume at `x` for two frames (at least one physics step), and away again.
  void DriveThrough(float x) {
    // The tests lay volumes at x 30 and 60 with boxes of 4, so one visit touches one volume; the
    // parking place is 200 away along z.
    Taxi()->SetWorldPosition({x, 0, 0});
    rt_.Frame(kFrame);
    rt_.Frame(kFrame);
    Taxi()->SetWorldPosition(kParked);
    rt_.Frame(kFrame);
  }
  bool Frozen() { return Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic(); }
  bool DriveCameraOn() { return parts_.driveCamera->GetComponentInChildren<engine::graphics::Camera>(true)->Enabled(); }
  // This is not the opposite of ControlsTaken: a half-done change, such as a freed taxi with its
  // camera still off, fails both.
  bool ControlsBack() { return !Frozen() && DriveCameraOn() && Shown(Hud()->DriveCanvas); }
  bool ControlsTaken() { return Frozen() && !DriveCameraOn() && !Shown(Hud()->DriveCanvas); }

  static constexpr engine::Vec3 kParked{0, 0, -200};
  taxi::MidCutSceneHandler* handler_ = nullptr;
};

// One row of the event table. The scene is a pointer to member, so a row can name a HUD field
// before any HUD exists; leavesPine tells whether the pine is showing once the scene has ended.
struct EventCase {
  const char* tag;
  engine::ObjectRef GPUIController::*scene;
  bool hidesMap;
  bool leavesPine;
};

class EachRouteEvent : public RouteEvents, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EachRouteEvent, FreezesTheTaxiShowsItsSceneForItsRealTimeThenGivesControlBack) {
  const EventCase& c = GetParam();
  engine::SceneObject& volume = Volume(c.tag, 30);
  engine::SceneObject& scene = *(Hud()->*c.scene).Get();
  DriveThrough(30);
  EXPECT_FALSE(volume.ActiveSelf()) << "a volume fires once";
  EXPECT_TRUE(scene.ActiveSelf());
  EXPECT_TRUE(ControlsTaken());
  EXPECT_EQ(Shown(Hud()->mapcanvas), !c.hidesMap);
  // Durations are 5 s by default; real time runs on even with the game paused.
  rt_.SetTimeScale(0);
  // The last frames of DriveThrough already count towards the 5 s, so 4.8 s more still falls short
  // of the end and another 0.2 s passes it.
  Run(4.8);
  EXPECT_TRUE(scene.ActiveSelf());
  Run(0.2);
  EXPECT_FALSE(scene.ActiveSelf());
  EXPECT_TRUE(ControlsBack());
  EXPECT_TRUE(Shown(Hud()->mapcanvas));
  EXPECT_EQ(Shown(Hud()->pinetree), c.leavesPine);
  EXPECT_EQ(handler_->RunningScenes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EachRouteEvent,
    ::testing::Values(EventCase{"RoadCross", &GPUIController::RoadCrossingCutScene, false, false},
                      EventCase{"RoadAccident", &GPUIController::RoadAccidentCutScene, false, false},
                      EventCase{"FuelStation", &GPUIController::FuelCutScene, false, false},
                      EventCase{"FireHydrantBroken", &GPUIController::FireHydrantCutScene, false, false},
                      EventCase{"zebrapassing", &GPUIController::ZebraCrossingCutscene, true, false},
                      EventCase{"lakeview", &GPUIController::LakeViewCutscene, true, false},
                      EventCase{"fullview", &GPUIController::FullviewCutscene, true, false},
                      EventCase{"storm", &GPUIController::StormCutscene, true, true},
                      EventCase{"woodenbridge", &GPUIController::WoodenbridgeCutscene, true, false}),
    [](const auto& info) { return std::string(info.param.tag); });

// The two durations differ from each other and from the default 5 s, so a row reading the wrong
// field ends at the wrong moment. The checks stand just before and after each end: 1.95 and 2.05 s
// for 2 s, 1.45 and 1.55 s for 1.5 s.
TEST_F(RouteEvents, EachRowReadsItsOwnDurationField) {
  Hud()->RoadCrossTime = 2;
  Hud()->Stormtime = 1.5f;
  Volume("RoadCross", 30);
  Volume("storm", 60);
  DriveThrough(30);
  Run(1.95);
  EXPECT_TRUE(Hud()->RoadCrossingCutScene->ActiveSelf());
  Run(0.1);
  EXPECT_FALSE(Hud()->RoadCrossingCutScene->ActiveSelf());
  DriveThrough(60);
  Run(1.45);
  EXPECT_TRUE(Hud()->StormCutscene->ActiveSelf());
  Run(0.1);
  EXPECT_FALSE(Hud()->StormCutscene->ActiveSelf());
}

TEST_F(RouteEvents, AVolumeFiresOnceAndAnUntaggedOneNotAtAll) {
  Hud()->FuelTime = 1;
  Volume("FuelStation", 30);
  Volume("Untagged", 60);
  DriveThrough(30);
  Run(1.1);
  // The first scene must be over here, or its own end could not be told from a second firing
  // below.
  ASSERT_TRUE(ControlsBack());
  DriveThrough(30);
  EXPECT_FALSE(Hud()->FuelCutScene->ActiveSelf()) << "driving through again does nothing";
  DriveThrough(60);
  EXPECT_TRUE(ControlsBack());
  EXPECT_EQ(handler_->RunningScenes(), 0);
}

// The accident runs from about 0 to 2 s and the lake view from about 1 to 5 s. The checks fall
// near 2.1 s, when one is left, and near 5.1 s, when none is.
TEST_F(RouteEvents, OverlappingScenesGiveTheControlsBackWhenTheLastEnds) {
  Hud()->RoadAccidentTime = 2;
  Hud()->LakeViewtime = 4;
  Volume("RoadAccident", 30);
  Volume("lakeview", 60);
  DriveThrough(30);
  Run(1);
  DriveThrough(60);
  EXPECT_EQ(handler_->RunningScenes(), 2);
  Run(1.1);  // the road accident is over, the lake view still plays
  EXPECT_FALSE(Hud()->RoadAccidentCutScene->ActiveSelf());
  EXPECT_TRUE(Hud()->LakeViewCutscene->ActiveSelf());
  EXPECT_TRUE(ControlsTaken()) << "the second scene keeps the taxi and the controls";
  EXPECT_FALSE(Shown(Hud()->mapcanvas));
  Run(3);
  EXPECT_FALSE(Hud()->LakeViewCutscene->ActiveSelf());
  EXPECT_TRUE(ControlsBack());
  EXPECT_TRUE(Shown(Hud()->mapcanvas));
}

// Here the scene that started last ends first, 1 s against 3 s, the reverse of the test above, so
// the map layer cannot simply follow the latest scene.
TEST_F(RouteEvents, TwoMapHidingScenesKeepTheMapLayerHiddenUntilBothEnd) {
  Hud()->Fullviewtime = 1;
  Hud()->Woodenbridgetime = 3;
  Volume("woodenbridge", 30);
  Volume("fullview", 60);
  DriveThrough(30);
  DriveThrough(60);
  Run(1.5);
  EXPECT_FALSE(Hud()->FullviewCutscene->ActiveSelf());
  EXPECT_FALSE(Shown(Hud()->mapcanvas));
  Run(2);
  EXPECT_TRUE(Shown(Hud()->mapcanvas));
  EXPECT_TRUE(ControlsBack());
}

TEST_F(RouteEvents, ASceneWhoseTaxiIsGoneStillEndsAndGivesTheControlsBack) {
  Hud()->RoadCrossTime = 1;
  Volume("RoadCross", 30);
  DriveThrough(30);
  rt_.Destroy(*handler_->Object().Parent());
  // From here on the checks read only the HUD and the camera: ControlsBack would ask the destroyed
  // taxi for its physics body, and handler_ went with the taxi.
  Run(1.1);
  EXPECT_FALSE(Hud()->RoadCrossingCutScene->ActiveSelf());
  EXPECT_TRUE(DriveCameraOn());
  EXPECT_TRUE(Shown(Hud()->DriveCanvas));
}

}  // namespace
}  // namespace taxitest
