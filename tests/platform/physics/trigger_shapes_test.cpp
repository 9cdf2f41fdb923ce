// Trigger pairs of every kind of shape: they enter when the shapes touch, stay while they are within 2 cm, and exit
// beyond, whichever side moves and however the shapes are turned, as Bullet's contact tests would find them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_support.h"
#include "platform/physics/triangle_mesh_collider.h"

namespace enginetest {
namespace {

struct ShapeSpec {
  enum class Kind { Sphere, Box, Capsule, Wall } kind;
  engine::Vec3 size;  // sphere: radius in x; box: full extents; capsule: radius, height, axis (0..2); wall: half side
  float turnY = 0;    // degrees about the object's y axis
};

ShapeSpec Sphere(float r) { return {ShapeSpec::Kind::Sphere, {r, 0, 0}}; }
ShapeSpec Box(const engine::Vec3& size, float turnY = 0) { return {ShapeSpec::Kind::Box, size, turnY}; }
ShapeSpec Capsule(float r, float h, int axis) { return {ShapeSpec::Kind::Capsule, {r, h, static_cast<float>(axis)}}; }
// A mesh of two triangles: a square in the object's x = 0 plane.
ShapeSpec Wall(float half) { return {ShapeSpec::Kind::Wall, {half, 0, 0}}; }

void AddShape(engine::SceneObject& o, const ShapeSpec& s, bool trigger) {
  o.SetLocalRotation(engine::Quat::FromEuler({0, s.turnY, 0}));
  switch (s.kind) {
    case ShapeSpec::Kind::Sphere:
      o.AddComponent<engine::SphereCollider>(s.size.x, engine::Vec3{}, trigger);
      break;
    case ShapeSpec::Kind::Box:
      o.AddComponent<engine::BoxCollider>(s.size, engine::Vec3{}, trigger);
      break;
    case ShapeSpec::Kind::Capsule:
      o.AddComponent<engine::CapsuleCollider>(s.size.x, s.size.y,
                                              static_cast<engine::CapsuleCollider::Axis>(static_cast<int>(s.size.z)),
                                              engine::Vec3{}, trigger);
      break;
    case ShapeSpec::Kind::Wall: {
      const float h = s.size.x;
      o.AddComponent<engine::TriangleMeshCollider>(
           std::vector<engine::Vec3>{{0, -h, -h}, {0, h, -h}, {0, h, h}, {0, -h, h}},
           std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3})
          .SetTrigger(trigger);
      break;
    }
  }
}

struct ShapePairCase {
  const char* name;
  ShapeSpec trigger;   // at the origin
  ShapeSpec other;     // placed along +x
  float touching;      // the other's x at which the two surfaces touch
  bool triggerOnBody;  // the trigger rides a kinematic body and the other is static; else the other is a body's part
  // The pair stays while the shapes are less than 2 cm apart. Bullet drops two spheres at once, and a body's part
  // as soon as its bounding box parts from the other's, which on this approach along x is at once for unturned shapes.
  bool holdsNearby;
};

class TriggerShapePairs : public PhysicsTest, public ::testing::WithParamInterface<ShapePairCase> {};

TEST_P(TriggerShapePairs, EnterWhenTouchingStayWithinTwoCentimetresExitBeyond) {
  const ShapePairCase& c = GetParam();
  engine::SceneObject& zone = Object("Zone", {0, 0, 0});
  engine::SceneObject& other = Object("Other", {50, 0, 0});
  engine::SceneObject* moved = &other;
  if (c.triggerOnBody) {
    // The trigger's carrier moves; the other stays at `touching` and the carrier goes the other way.
    zone.SetLocalPosition({50, 0, 0});
    zone.AddComponent<engine::PhysicsBody>(1.0f, true);
    AddShape(Object("Sensor", {0, 0, 0}, &zone), c.trigger, true);
    AddShape(other, c.other, false);
    other.SetLocalPosition({c.touching, 0, 0});
    moved = &zone;
  } else {
    AddShape(zone, c.trigger, true);
    other.AddComponent<engine::PhysicsBody>(1.0f, true);
    AddShape(Object("Part", {0, 0, 0}, &other), c.other, false);
  }
  Probe(zone);
  const bool holds = c.holdsNearby;
  const std::vector<std::string> nearby{holds ? "stay" : "exit"};
  const std::vector<std::pair<float, std::vector<std::string>>> beats{
      {1.0f, {}},
      {-0.05f, {"enter"}},
      {-0.3f, {"stay"}},
      {0.01f, nearby},
      {0.03f, holds ? std::vector<std::string>{"exit"} : std::vector<std::string>{}},
      {-0.01f, {"enter"}},
      {1.0f, {"exit"}}};
  for (const auto& [gap, calls] : beats) {
    if (c.triggerOnBody)
      moved->SetLocalPosition({-gap, 0, 0});
    else
      moved->SetLocalPosition({c.touching + gap, 0, 0});
    std::vector<std::string> got;
    for (const std::string& entry : Matching(Frame(), "Zone:")) got.push_back(entry.substr(5, entry.rfind(':') - 5));
    EXPECT_EQ(got, calls) << "at a gap of " << gap << " m";
  }
}

const float kRoot2 = std::sqrt(2.0f);
// Against anything but another box, a box's edges are rounded by its collision margin (4 cm for these), so a turned
// 2 m box reaches this far along x with its edge.
const float kRoundedEdge = 0.96f * kRoot2 + 0.04f;

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerShapePairs,
    ::testing::Values(
        ShapePairCase{"SphereAndSphere", Sphere(1), Sphere(0.5f), 1.5f, false, false},
        ShapePairCase{"SphereOnABodyAndSphere", Sphere(1), Sphere(0.5f), 1.5f, true, false},
        ShapePairCase{"SphereAndBox", Sphere(1), Box({1, 2, 2}), 1.5f, false, false},
        ShapePairCase{"SphereOnABodyAndBox", Sphere(1), Box({1, 2, 2}), 1.5f, true, true},
        ShapePairCase{"SphereAndTurnedBoxEdge", Sphere(1), Box({2, 2, 2}, 45), 1 + kRoundedEdge, false, true},
        ShapePairCase{"BoxAndSphere", Box({2, 2, 2}), Sphere(0.5f), 1.5f, false, false},
        ShapePairCase{"BoxAndBox", Box({2, 2, 2}), Box({1, 1, 1}), 1.5f, false, false},
        ShapePairCase{"BoxOnABodyAndBox", Box({2, 2, 2}), Box({1, 1, 1}), 1.5f, true, true},
        ShapePairCase{"BoxAndTurnedBoxEdge", Box({2, 4, 4}), Box({2, 2, 2}, 45), 1 + kRoot2, false, false},
        ShapePairCase{"TurnedBoxAndBoxFace", Box({2, 2, 2}, 45), Box({1, 4, 4}), kRoot2 + 0.5f, false, false},
        ShapePairCase{"BoxAndCapsuleAcross", Box({2, 2, 2}), Capsule(0.3f, 2, 1), 1.3f, false, false},
        ShapePairCase{"BoxAndCapsuleEndOn", Box({2, 2, 2}), Capsule(0.3f, 2, 0), 2.0f, false, false},
        ShapePairCase{"CapsuleAndSphere", Capsule(0.5f, 3, 0), Sphere(0.5f), 2.0f, false, false},
        ShapePairCase{"CapsuleOnABodyAndCapsule", Capsule(0.5f, 3, 1), Capsule(0.25f, 1, 0), 1.0f, true, true},
        ShapePairCase{"SphereOnABodyAndWall", Sphere(1), Wall(5), 1.0f, true, true},
        ShapePairCase{"BoxOnABodyAndWall", Box({2, 2, 2}), Wall(5), 1.0f, true, true},
        ShapePairCase{"TurnedBoxOnABodyAndWall", Box({2, 2, 2}, 45), Wall(5), kRoundedEdge, true, true},
        ShapePairCase{"CapsuleOnABodyAndWall", Capsule(0.5f, 3, 0), Wall(5), 1.5f, true, true},
        ShapePairCase{"WallAndBox", Wall(5), Box({1, 1, 1}), 0.5f, false, false},
        ShapePairCase{"WallAndSphere", Wall(5), Sphere(0.5f), 0.5f, false, false}),
    [](const ::testing::TestParamInfo<ShapePairCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
