#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/driving/ai_driver.h"
#include "platform/driving/road_network.h"
#include "platform/lifecycle_probe.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_body.h"

namespace enginetest {

// A runtime at the engine's fixed step, frames of one step each, with the scenery the driving tests share.
class DrivingTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.02;
  // The test town of content/roads/grid3: crossings at -30, 0 and 30 on x and z, 10 m streets, 20 m blocks.
  static constexpr float kBlock = 20;

  void Run(int frames = 1, double seconds = kStep) {
    for (int i = 0; i < frames; ++i) rt.Frame(seconds);
  }
  // Steps of one fixed step until `done` or `seconds` ran out; the seconds taken, or -1.
  double RunUntil(double seconds, const std::function<bool()>& done) {
    const int steps = static_cast<int>(seconds / kStep + 0.5);
    for (int i = 0; i < steps; ++i) {
      Run(1);
      if (done()) return (i + 1) * kStep;
    }
    return -1;
  }

  engine::SceneObject& Object(const std::string& name, const engine::Vec3& at) {
    engine::SceneObject& o = rt.CreateObject(name);
    o.SetLocalPosition(at);
    return o;
  }
  // A static floor with its top at y = 0.
  void Ground(float size = 400) {
    Object("Ground", {0, -0.5f, 0}).AddComponent<engine::BoxCollider>(engine::Vec3{size, 1, size});
  }
  engine::SceneObject& Wall(const std::string& name, const engine::Vec3& centre, const engine::Vec3& size) {
    engine::SceneObject& w = Object(name, centre);
    w.AddComponent<engine::BoxCollider>(size);
    return w;
  }
  // The ground and the town's four blocks as 8 m tall buildings, closed in by walls round the outer streets.
  void Town() {
    Ground();
    for (float x : {-15.0f, 15.0f})
      for (float z : {-15.0f, 15.0f}) Wall("Building", {x, 4, z}, {kBlock, 8, kBlock});
    Wall("North", {0, 2, 41}, {90, 4, 2});
    Wall("South", {0, 2, -41}, {90, 4, 2});
    Wall("East", {41, 2, 0}, {2, 4, 90});
    Wall("West", {-41, 2, 0}, {2, 4, 90});
  }
  // A car with its chassis boxes, facing `yawDeg` (0: +z), settled on its wheels.
  engine::VehicleBody& Car(const std::string& name, const engine::Vec3& at, float yawDeg = 0,
                           const std::string& handling = "police_car") {
    engine::SceneObject& car = Object(name, at);
    car.SetLocalRotation(engine::Quat::FromEuler({0, yawDeg, 0}));
    car.AddComponent<engine::PhysicsBody>();
    car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
    car.AddComponent<engine::BoxCollider>(engine::Vec3{1.6f, 0.5f, 2.2f}, engine::Vec3{0, 1.1f, -0.3f});
    return car.AddComponent<engine::VehicleBody>(handling);
  }
  static float FlatDistance(const engine::Vec3& a, const engine::Vec3& b) {
    return engine::Vec3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
  }

  TraceRecorder trace;
  engine::Runtime rt{[this] {
    engine::Runtime::Options options;
    options.trace = &trace;
    return options;
  }()};
};

}  // namespace enginetest
