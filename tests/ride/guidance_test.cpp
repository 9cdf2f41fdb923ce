/*
 * Checks three pieces of guidance around a fare: a pickup point that plays its own scene, a dot
 * that reports whether a camera sees it, and a figure that walks to the car. The point tests use
 * the full ride scene and drive the taxi into the point. The other two fixtures build just the
 * objects they need. The behaviours take several frames or seconds, so a test sets up the objects,
 * lets time pass and then reads the trace or the components.
 */
#include <gtest/gtest.h>

#include "platform/graphics/camera.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/media/animation.h"
#include "platform/media/animation_clip.h"
#include "platform/media/navigation_agent.h"
#include "platform/physics/capsule_collider.h"
#include "ride/dot_manager.h"
#include "ride/point_model.h"
#include "ride/towards_car.h"
#include "ride_scene_fixture.h"

namespace taxi::ridetest {
namespace {

using PointArrival = RideScene;

TEST_F(PointArrival, APointWithItsOwnSceneHoldsTheTaxiThereForFiveSeconds) {
  Build(1);
  auto& point = *Point(1, 1, 0).GetComponent<PointModel>();
  engine::SceneObject& scene = rt_.CreateObject("PointScene", nullptr, false);
  engine::SceneObject& drop = rt_.CreateObject("DropMarker", nullptr, false);
  engine::SceneObject& wait = rt_.CreateObject("CarPosition");
  wait.SetWorldPosition({3, 0.4f, 42});
  point.Cutscene = &scene;
  // The camera reference decides whether the point plays its scene: the next test sets the scene
  // but not the camera, and nothing is played.
  point.DriveCamera = hud_->DriveCamera;
  point.dropPoint = &drop;
  // The taxi is moved onto this object and held there, which the kinematic flag and the distance
  // check confirm.
  point.carposition = &wait;
  auto* camera = hud_->DriveCamera->GetComponent<engine::graphics::Camera>();
  StartLevel();
  DriveInto(Point(1, 1, 0));
  EXPECT_EQ(trace_.Count("ReachedCustomer"), 1) << "the point trigger reports the arrival beside the scene";
  EXPECT_TRUE(scene.ActiveSelf());
  EXPECT_FALSE(camera->Enabled());
  EXPECT_TRUE(TaxiBody().IsKinematic());
  EXPECT_LT(engine::Vec3::Distance(Taxi()->WorldPosition(), wait.WorldPosition()), 0.01f);
  // Just past the five-second hold. Afterwards the camera, the controls and the taxi's physics are
  // back, the pickup group is hidden and the drop marker is shown.
  Run(5.1);
  EXPECT_FALSE(scene.ActiveSelf());
  EXPECT_TRUE(camera->Enabled());
  EXPECT_TRUE(hud_->DriveCanvas->ActiveSelf());
  EXPECT_FALSE(TaxiBody().IsKinematic());
  EXPECT_FALSE(Level(1).Child(1)->ActiveSelf());
  EXPECT_TRUE(drop.ActiveSelf());
}

TEST_F(PointArrival, APointWithoutACameraPlaysNoSceneOfItsOwn) {
  Build(1);
  auto& point = *Point(1, 1, 0).GetComponent<PointModel>();
  engine::SceneObject& scene = rt_.CreateObject("PointScene", nullptr, false);
  point.Cutscene = &scene;
  StartLevel();
  DriveInto(Point(1, 1, 0));
  EXPECT_FALSE(scene.ActiveSelf());
  EXPECT_TRUE(hud_->DriveCamera->GetComponent<engine::graphics::Camera>()->Enabled());
  // The arrival is still reported, so a point without its own scene does not stall the fare.
  EXPECT_EQ(trace_.Count("ReachedCustomer"), 1);
}

// A camera at the origin looking along +z and the destination dot, with the hub that carries its report.
class DestinationDot : public RuntimeTest {
 protected:
  DestinationDot() {
    rt_.CreateObject("Delegates").AddComponent<VehicleDelegates>();
    rt_.CreateObject("Camera").AddComponent<engine::graphics::Camera>();
    dot_ = &rt_.CreateObject("Dot");
    dot_->AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/cube.gltf");
    manager_ = &dot_->AddComponent<DotManager>();
  }
  engine::SceneObject* dot_ = nullptr;
  DotManager* manager_ = nullptr;
};

TEST_F(DestinationDot, ReportsThreeSecondsLaterWhetherAnyCameraSeesIt) {
  dot_->SetWorldPosition({0, 0, 10});
  manager_->StartDestionation();
  // 2.9 s and then 0.2 s more bracket the three-second delay, which leaves room for the frame in
  // which the report falls.
  Run(2.9);
  EXPECT_EQ(trace_.Count("DestionationVisible"), 0);
  Run(0.2);
  ASSERT_EQ(trace_.Count("DestionationVisible"), 1);
  // The first index picks the raise and the second its argument.
  EXPECT_EQ(trace_.Raises("DestionationVisible")[0][0], true);

  dot_->SetWorldPosition({0, 0, -10});  // behind the camera
  manager_->StartDestionation();
  Run(3.1);
  ASSERT_EQ(trace_.Count("DestionationVisible"), 2);
  EXPECT_EQ(trace_.Raises("DestionationVisible")[1][0], false);
  // Longer than another full delay, so a timer that repeated itself would show up as a third
  // report.
  Run(5);
  EXPECT_EQ(trace_.Count("DestionationVisible"), 2) << "once per start";
}

// A boarding figure as the builder makes it, with nothing of the taxi in the scene yet.
class WalkingFigure : public RuntimeTest {
 protected:
  WalkingFigure() {
    figure_ = &rt_.CreateObject("Figure");
    figure_->AddComponent<engine::PhysicsBody>(60.0f, true);
    figure_->AddComponent<engine::CapsuleCollider>(0.3f, 1.7f, engine::CapsuleCollider::Axis::Y,
                                                   engine::Vec3{0, 0.85f, 0}, true);
    agent_ = &figure_->AddComponent<engine::media::NavigationAgent>();
    anim_ = &figure_->AddComponent<engine::media::Animation>();
    anim_->AddClip("car_enter_wo_door_open", "media/animation/passenger_sit");
    walker_ = &figure_->AddComponent<TowardsCar>();
  }
  engine::SceneObject* figure_ = nullptr;
  engine::media::NavigationAgent* agent_ = nullptr;
  engine::media::Animation* anim_ = nullptr;
  TowardsCar* walker_ = nullptr;
};

TEST_F(WalkingFigure, WaitsForTheDoorThenWalksToItAndSitsIn) {
  // No object carries the searched tag yet, so the figure must keep looking for the whole second
  // without a path and without moving.
  Run(1);
  EXPECT_FALSE(walker_->done) << "still searching";
  EXPECT_FALSE(agent_->HasPath());
  EXPECT_EQ(figure_->WorldPosition(), (engine::Vec3{}));

  engine::SceneObject& door = rt_.CreateObject("Door");
  door.SetTag("CutsceneCube");
  door.SetWorldPosition({4, 0, 0});
  // Two objects share the spot: the tagged door is the target the figure finds, while the cube
  // brings the volume that stops it.
  engine::SceneObject& cube = rt_.CreateObject("Cube");
  cube.SetWorldPosition({4, 0, 0});
  cube.AddComponent<engine::BoxCollider>(engine::Vec3{0.8f, 1.8f, 1.2f}, engine::Vec3{0, 0.9f, 0}, true);
  Frames(2);
  EXPECT_TRUE(walker_->done);
  EXPECT_EQ(walker_->myCar.Get(), &door);
  // The limit of 240 frames makes a figure that never arrives fail the next check instead of
  // looping forever.
  for (int frame = 0; frame < 240 && !agent_->IsStopped(); ++frame) Frames(1);
  EXPECT_TRUE(agent_->IsStopped()) << "stopped at the door's volume";
  // The volume's near face is at 4 - 0.4 = 3.6 and the figure's radius is 0.3, so contact begins
  // near x = 3.3, short of the door's centre.
  EXPECT_LT(figure_->WorldPosition().x, 4.0f);
  // Arrival takes away the body that the fixture gave the figure, and the sit-in clip plays.
  EXPECT_EQ(figure_->GetComponent<engine::PhysicsBody>(), nullptr);
  EXPECT_TRUE(anim_->IsPlaying("car_enter_wo_door_open"));
}

}  // namespace
}  // namespace taxi::ridetest
