// Raycasts: the closest hit, layer masks, triggers, and what they do not see; mesh colliders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_test_support.h"
#include "platform/physics/heightfield_collider.h"

namespace enginetest {
namespace {

using Raycasts = PhysicsTest;

// The box is 1 m thick and centred on `x`, so its near face stands half a metre closer to the
// origin: a wall at 10 is hit at 9.5. It gets no PhysicsBody, which leaves it static.
engine::SceneObject& Wall(engine::Runtime& rt, const std::string& name, float x, int layer = 0) {
  engine::SceneObject& w = rt.CreateObject(name);
  w.SetLocalPosition({x, 0, 0});
  w.SetLayer(layer);
  w.AddComponent<engine::BoxCollider>(engine::Vec3{1, 4, 4});
  return w;
}

TEST_F(Raycasts, ReturnTheClosestHitWithItsPointNormalAndDistance) {
  Wall(rt, "Far", 20);
  engine::SceneObject& near = Wall(rt, "Near", 10);
  Wall(rt, "Behind", -10);
  // The direction has length 2, yet the distance comes back as 9.5, not 4.75: hits are measured in
  // world units whatever the length of the direction.
  auto hit = World().Raycast({0, 0, 0}, {2, 0, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, near.GetComponent<engine::BoxCollider>());
  EXPECT_EQ(hit->body, nullptr);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  EXPECT_NEAR(hit->point.x, 9.5f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);
  // A range of 9 ends half a metre short of the near face. A zero direction finds nothing, even
  // with range to spare.
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {1, 0, 0}, 9));
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {0, 0, 0}, 100));
}

TEST_F(Raycasts, SkipLayersOutsideTheMask) {
  Wall(rt, "Near", 10, 3);
  engine::SceneObject& far = Wall(rt, "Far", 20, 5);
  // Clearing bit 3 makes the ray pass through the near wall instead of stopping there, so the far
  // wall on layer 5 is the closest hit left.
  auto hit = World().Raycast({0, 0, 0}, {1, 0, 0}, 100, ~(1u << 3));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, far.GetComponent<engine::BoxCollider>());
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {1, 0, 0}, 100, 1u << 7));
}

TEST_F(Raycasts, HitTriggersOnlyWhenAsked) {
  // The zone spans x = 4 to 6, in front of the wall's face at 9.5, so only the trigger flag
  // decides which of the two is reported.
  engine::SceneObject& zone = TriggerBox("Zone", {5, 0, 0});
  engine::SceneObject& wall = Wall(rt, "Wall", 10);
  EXPECT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 100)->collider, wall.GetComponent<engine::BoxCollider>());
  EXPECT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 100, engine::kAllLayers, true)->collider,
            zone.GetComponent<engine::BoxCollider>());
}

TEST_F(Raycasts, DoNotHitWhatTheyStartInside) {
  Wall(rt, "Wall", 0);
  engine::SceneObject& ball = Object("Ball", {0, 0, 5});
  ball.AddComponent<engine::SphereCollider>(1.0f);
  // This ray starts inside the wall, which spans x = -0.5 to 0.5, and the next one at the centre
  // of the ball. Neither reports the surface it leaves through.
  EXPECT_FALSE(World().Raycast({0, 0, 0}, {1, 0, 0}, 100));
  EXPECT_FALSE(World().Raycast({0, 0, 5}, {0, 1, 0}, 100));
  // From z = 10 the ball's surface at z = 6 is 4 m away, and the normal points back towards the
  // ray's start.
  auto fromOutside = World().Raycast({0, 0, 10}, {0, 0, -1}, 100);
  ASSERT_TRUE(fromOutside);
  EXPECT_NEAR(fromOutside->distance, 4.0f, 1e-4f);
  EXPECT_NEAR(fromOutside->normal.z, 1.0f, 1e-5f);
}

TEST_F(Raycasts, NeverHitCollidersThatLeftOrAreDestroyed) {
  engine::SceneObject& near = Wall(rt, "Near", 10);
  engine::SceneObject& far = Wall(rt, "Far", 20);
  // This is the only frame of the test. Disabling, enabling and destroying must each show in the
  // very next raycast, without another step.
  Run(1);
  near.GetComponent<engine::BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 100)->collider, far.GetComponent<engine::BoxCollider>());
  near.GetComponent<engine::BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 100)->collider, near.GetComponent<engine::BoxCollider>());
  rt.Destroy(near);
  EXPECT_EQ(World().Raycast({0, 0, 0}, {1, 0, 0}, 100)->collider, far.GetComponent<engine::BoxCollider>());
}

TEST_F(Raycasts, SeeMovesAfterTheNextStepOrASync) {
  engine::SceneObject& wall = Wall(rt, "Wall", 10);
  Run(1);
  // Unlike enabling or destroying, a move alone does not reach raycasts: the wall is still hit at
  // 9.5 until SyncTransforms brings the new position over, which gives 29.5.
  wall.SetLocalPosition({30, 0, 0});
  EXPECT_NEAR(World().Raycast({0, 0, 0}, {1, 0, 0}, 100)->distance, 9.5f, 1e-4f);
  World().SyncTransforms();
  EXPECT_NEAR(World().Raycast({0, 0, 0}, {1, 0, 0}, 100)->distance, 29.5f, 1e-4f);
}

TEST_F(Raycasts, ReportTheBodyAndTheCompoundChildHit) {
  // The cart has the body but no collider of its own. The two children lie 3 m to either side, so
  // a ray at z = -3 or z = 3 meets just one of them, and the hit names the child's collider
  // together with the parent's body.
  engine::SceneObject& cart = Object("Cart", {10, 0, 0});
  auto& body = cart.AddComponent<engine::PhysicsBody>(1.0f, true);
  engine::SceneObject& front = Object("Front", {0, 0, 3}, &cart);
  front.AddComponent<engine::BoxCollider>();
  engine::SceneObject& back = Object("Back", {0, 0, -3}, &cart);
  back.AddComponent<engine::CapsuleCollider>(0.5f, 2.0f);
  auto hit = World().Raycast({0, 0, -3}, {1, 0, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, back.GetComponent<engine::CapsuleCollider>());
  EXPECT_EQ(hit->body, &body);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_EQ(World().Raycast({0, 0, 3}, {1, 0, 0}, 100)->collider, front.GetComponent<engine::BoxCollider>());
}

TEST_F(Raycasts, FollowRotatedAndScaledBoxes) {
  engine::SceneObject& box = Object("Box", {10, 0, 0});
  // The default box is 1 m wide, so scale 2 makes the 2 m cube. The expected distance is 10 -
  // 1.414 = 8.586; without the rotation it would be 9, and without the scale about 9.293.
  box.SetLocalRotation(engine::Quat::FromEuler({0, 45, 0}));
  box.SetLocalScale({2, 2, 2});
  box.AddComponent<engine::BoxCollider>();
  auto hit = World().Raycast({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(hit);
  // A 2 m cube turned 45 degrees shows its edge, sqrt(2) m from its centre.
  EXPECT_NEAR(hit->distance, 10.0f - std::sqrt(2.0f), 1e-3f);
}

TEST_F(Raycasts, HitMeshCollidersAndBodiesLandOnThem) {
  // A 20 m square floor of two triangles, tilted by its object.
  auto& floor = Object("Floor", {0, 0, 0});
  // Both triangles use vertices 0 and 2, so they meet along the diagonal x = z. The ray at (1, 1)
  // comes down exactly on that seam and must not slip between them.
  floor.AddComponent<engine::TriangleMeshCollider>(
      std::vector<engine::Vec3>{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
      std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2});
  auto hit = World().Raycast({1, 5, 1}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
  // Only the size of the normal's y is checked, so the test does not depend on which side the
  // triangles face.
  EXPECT_NEAR(std::fabs(hit->normal.y), 1.0f, 1e-4f);
  engine::SceneObject& crate = Crate("Crate", {0, 2, 0});
  // 150 frames of 0.02 s give the crate 3 s to fall and settle with its centre half its height
  // above the floor.
  Run(150);
  EXPECT_NEAR(crate.WorldPosition().y, 0.5f, 0.06f);
}

TEST_F(Raycasts, BadMeshesAndMeshesBelowBodiesAreLeftOutWithALogLine) {
  engine::SceneObject& bad = Object("Bad", {0, 0, 0});
  // Two vertices allow only the indices 0 and 1, so index 2 makes this mesh invalid.
  auto& badMesh = bad.AddComponent<engine::TriangleMeshCollider>(std::vector<engine::Vec3>{{0, 0, 0}, {1, 0, 0}},
                                                                 std::vector<std::uint32_t>{0, 1, 2});
  engine::SceneObject& cart = Object("Cart", {0, 0, 0});
  cart.AddComponent<engine::PhysicsBody>();
  // This mesh is valid in itself; it is refused because a body that is not static sits on the same
  // object.
  auto& underBody = cart.AddComponent<engine::TriangleMeshCollider>(
      std::vector<engine::Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, std::vector<std::uint32_t>{0, 1, 2});
  Run(1);
  EXPECT_FALSE(badMesh.InSimulation());
  EXPECT_FALSE(underBody.InSimulation());
  const auto lines = trace.LogLines();
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("index 2 is past the 2 vertices")));
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("mesh colliders are static only")));
}

// A 4 x 3 grid of heights, 10 m apart, placed at (100, 0, 50): rays down find the ground where the grid's own
// triangulation puts it, on both triangles of a cell and at its corners.
TEST_F(Raycasts, HitHeightfieldsWhereTheirTrianglesLie) {
  auto field = std::make_shared<engine::Heightfield>();
  field->columns = 4;
  field->rows = 3;
  field->cellSize = 10;
  // Heights are stored row by row, with x along the columns and z along the rows: the 9 is corner
  // (1, 1), at local (10, 10).
  field->heights = {0, 1, 2, 3,  //
                    4, 9, 1, 0,  //
                    2, 2, 8, 5};
  ASSERT_EQ(field->Problem(), "");
  auto& ground = Object("Ground", {100, 0, 50});
  ground.AddComponent<engine::HeightfieldCollider>(field);
  struct Probe {
    float x, z;
  };
  // Corners, both halves of a cell (above and below its (c, r)-(c + 1, r + 1) diagonal) and the far edge.
  for (const Probe& p : {Probe{0.1f, 0.1f}, Probe{10, 10}, Probe{7, 3}, Probe{3, 7}, Probe{15, 14}, Probe{25, 12},
                         Probe{29.9f, 19.9f}}) {
    // HeightAt takes positions local to the grid, while the ray needs the ground's offset of (100,
    // 50) added. At (7, 3) the height is 0.7 + 2.4 = 3.1; splitting the cell along its other
    // diagonal would give 1.9, far outside the tolerance.
    const float expected = field->HeightAt(p.x, p.z);
    auto hit = World().Raycast({100 + p.x, 50, 50 + p.z}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit) << p.x << ", " << p.z;
    EXPECT_NEAR(hit->point.y, expected, 1e-3f) << p.x << ", " << p.z;
  }
  // The split matters: in cell (0, 0) the point (7, 3) lies on the triangle of corners (0, 0), (1, 0) and (1, 1).
  EXPECT_NEAR(field->HeightAt(7, 3), 0 + (1 - 0) * 0.7f + (9 - 1) * 0.3f, 1e-4f);
}

TEST_F(Raycasts, BodiesComeToRestOnAGentleHeightfield) {
  auto field = std::make_shared<engine::Heightfield>();
  field->columns = 3;
  field->rows = 3;
  field->cellSize = 10;
  // These heights form an even slope that rises 0.5 m per 10 m cell along both x and z.
  field->heights = {2, 2.5f, 3, 2.5f, 3, 3.5f, 3, 3.5f, 4};
  auto& ground = Object("Ground", {-10, 0, -10});
  ground.AddComponent<engine::HeightfieldCollider>(field);
  engine::SceneObject& crate = Crate("Crate", {-2, 8, -3});
  Run(250);
  const engine::Vec3 at = crate.WorldPosition();
  // The crate may slide or drift while it settles, so the ground height is looked up where it came
  // to rest. Adding 10 undoes the ground's offset, and 0.5 is half the crate's height.
  EXPECT_NEAR(at.y, field->HeightAt(at.x + 10, at.z + 10) + 0.5f, 0.15f) << at.x << ", " << at.z;
}

TEST_F(Raycasts, ABrokenHeightfieldIsLeftOutWithALogLine) {
  auto field = std::make_shared<engine::Heightfield>();
  field->columns = 3;
  field->rows = 3;
  // A grid of 3 x 3 needs nine heights, and this one has four.
  field->heights = {0, 0, 0, 0};
  auto& ground = Object("Ground", {0, 0, 0});
  auto& collider = ground.AddComponent<engine::HeightfieldCollider>(field);
  Run(1);
  EXPECT_FALSE(collider.InSimulation());
  EXPECT_THAT(trace.LogLines(), ::testing::Contains(::testing::HasSubstr("4 heights for a grid of 3 x 3")));
}

}  // namespace
}  // namespace enginetest
