// Bodies: falling, the kinematic and gravity switches, velocities, sync with the scene, joining and leaving at run
// time, collisions and layers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics_test_support.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Bodies = PhysicsTest;

// Crate never calls World(), so the world found after it was made by adding the physics
// components; Find alone leaves the runtime without one.
TEST_F(Bodies, TheWorldIsMadeOnFirstUseAndInstalledOnItsRuntime) {
  EXPECT_EQ(engine::PhysicsWorld::Find(rt), nullptr);
  Crate("Crate", {0, 5, 0});
  ASSERT_NE(engine::PhysicsWorld::Find(rt), nullptr);
  EXPECT_EQ(&World(), engine::PhysicsWorld::Find(rt));
  Run(3);
  EXPECT_EQ(World().StepCount(), 3u);
  EXPECT_EQ(World().BodyCount(), 1u);
  EXPECT_EQ(World().ColliderCount(), 1u);
}

// Ten steps are 0.2 s, a fall of roughly 0.2 m. At rest the centre sits half a box above the
// ground's top at y = 0, hence 0.5.
TEST_F(Bodies, ADynamicBodyFallsAndRestsOnTheGround) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 3, 0});
  Run(10);
  EXPECT_LT(crate.WorldPosition().y, 3.0f);
  Run(150);
  EXPECT_NEAR(crate.WorldPosition().y, 0.5f, 0.05f);
  EXPECT_NEAR(crate.WorldPosition().x, 0.0f, 0.01f);
}

TEST_F(Bodies, ACollisionStartsOnceOnBothSidesWithTheContactSeenFromEach) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 2, 0}, 2);
  // Ground() adds no probe, so the ground gets its own here to record its side of the contact.
  Probe(*rt.FindByName("Ground"));
  Run(120);
  EXPECT_EQ(CountOf(log, "Crate:collide:Ground"), 1);
  EXPECT_EQ(CountOf(log, "Ground:collide:Crate"), 1);
  // at(0) throws when no collision was recorded, which fails the test instead of reading past the
  // end.
  const engine::Collision& hit = ProbeOf(crate).collisions.at(0);
  EXPECT_EQ(hit.thisCollider, crate.GetComponent<engine::BoxCollider>());
  EXPECT_EQ(hit.body, nullptr);  // the ground is static
  // The normal points towards the receiver: up for the crate, down for the ground.
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  EXPECT_LT(hit.relativeVelocity.y, -3.0f);  // it was falling at about 4.4 m/s
  EXPECT_GT(hit.impulse, 0.0f);
  EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
  const engine::Collision& seen = ProbeOf(*rt.FindByName("Ground")).collisions.at(0);
  EXPECT_EQ(seen.body, crate.GetComponent<engine::PhysicsBody>());
  EXPECT_NEAR(seen.normal.y, -1.0f, 1e-3f);
  // Relative velocity is the receiver's minus the other's, so the same impact reads negative on
  // the crate and positive here.
  EXPECT_GT(seen.relativeVelocity.y, 3.0f);
}

TEST_F(Bodies, ACollisionsImpulseIsThatOfTheWholeContact) {
  // A crate landing flat meets the ground at four corners at once; the impulse reported is what stopped it at all
  // of them, not one corner's share.
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 2, 0}, 2);
  Run(120);
  ASSERT_EQ(ProbeOf(crate).collisions.size(), 1u);
  // The bottom face drops 1.5 m, so the impact speed is about sqrt(2 * 9.81 * 1.5) = 5.4 m/s and
  // the expected impulse 2 * (5.4 + 0.2), about 11.2. One corner's quarter, about 2.8, would miss
  // by far more than the tolerance.
  const engine::Collision& hit = ProbeOf(crate).collisions[0];
  // 2 kg falling at about 5.4 m/s, and held against a step's gravity.
  EXPECT_NEAR(hit.impulse, 2 * (-hit.relativeVelocity.y + 9.81f * 0.02f), 0.3f);
}

TEST_F(Bodies, ContactCallsSeeTheStepsResultInTheScene) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 2, 0});
  // A negative height means "not called yet"; the loop below stops at the first contact, where the
  // crate's centre is above the ground.
  float yAtCall = -1;
  // The hook keeps references to locals after the test body returns; TearDown switches hooks off
  // before the runtime goes, so a late call can't reach them.
  ProbeOf(crate).hook = [&](ContactProbe&, const std::string&, engine::Collider&) {
    yAtCall = crate.WorldPosition().y;
  };
  for (int i = 0; i < 120 && yAtCall < 0; ++i) Run(1);
  EXPECT_NEAR(yAtCall, 0.5f, 0.1f);
}

TEST_F(Bodies, TheKinematicSwitchHoldsABodyWhereItsObjectIsAndReleasesIt) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  Run(10);
  body.SetKinematic(true);
  // Read right after the switch, with no frame between, then compared exactly: a kinematic body
  // must not drift at all.
  const float held = crate.WorldPosition().y;
  Run(20);
  EXPECT_EQ(crate.WorldPosition().y, held);
  EXPECT_TRUE(body.IsKinematic());
  // Its object moves it now.
  crate.SetLocalPosition({2, 4, 0});
  Run(5);
  EXPECT_EQ(crate.WorldPosition().x, 2.0f);
  EXPECT_EQ(crate.WorldPosition().y, 4.0f);
  body.SetVelocity({10, 0, 0});  // ignored while kinematic
  // Had the velocity been taken, one step at 10 m/s would put the crate at x = 2.2.
  Run(1);
  EXPECT_EQ(crate.WorldPosition().x, 2.0f);
  body.SetKinematic(false);
  Run(10);
  EXPECT_LT(crate.WorldPosition().y, 4.0f);
  Run(150);
  EXPECT_NEAR(crate.WorldPosition().y, 0.5f, 0.05f);
}

TEST_F(Bodies, AKinematicBodyPushesADynamicOneAndIsNotPushed) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 0.5f, 0});
  engine::SceneObject& pusher = Object("Pusher", {-2, 0.5f, 0});
  pusher.AddComponent<engine::PhysicsBody>(1.0f, true);
  pusher.AddComponent<engine::BoxCollider>();
  // The pusher advances 0.05 m per step, 2.5 m/s, and its face meets the crate's when the centres
  // are 1 m apart, at i = 20. It ends at x = 0.95, exactly where the last call put it, so the
  // crate gave it no push back.
  for (int i = 0; i < 60; ++i) {
    pusher.SetLocalPosition({-2.0f + 0.05f * static_cast<float>(i), 0.5f, 0});
    Run(1);
  }
  EXPECT_FLOAT_EQ(pusher.WorldPosition().x, -2.0f + 0.05f * 59);
  EXPECT_GT(crate.WorldPosition().x, 0.3f);
}

TEST_F(Bodies, TheGravitySwitchLetsABodyFloat) {
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  body.SetUseGravity(false);
  Run(30);
  // With no gravity and no velocity nothing changes the height, so the comparison is exact.
  EXPECT_EQ(crate.WorldPosition().y, 5.0f);
  body.SetUseGravity(true);
  Run(30);
  EXPECT_LT(crate.WorldPosition().y, 4.0f);
}

TEST_F(Bodies, VelocitiesAreReadAndWrittenInAndOutOfTheSimulation) {
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  body.SetUseGravity(false);
  body.SetVelocity({3, 0, 0});
  body.SetAngularVelocity({0, 1, 0});
  Run(50);  // one second
  EXPECT_NEAR(crate.WorldPosition().x, 3.0f, 1e-3f);
  EXPECT_NEAR(body.Velocity().x, 3.0f, 1e-4f);
  EXPECT_NEAR(body.AngularVelocity().y, 0.95f, 0.05f);  // the default angular damping
  // An inactive object takes its body out of the simulation, but the velocity can still be read
  // and set; the value set meanwhile is the one it comes back with.
  crate.SetActive(false);
  EXPECT_FALSE(body.InSimulation());
  EXPECT_NEAR(body.Velocity().x, 3.0f, 1e-4f);
  // This replaces the whole vector, so after the return x stays at 3 while one second at -2 m/s
  // moves z to -2.
  body.SetVelocity({0, 0, -2});
  crate.SetActive(true);
  Run(50);
  EXPECT_NEAR(crate.WorldPosition().z, -2.0f, 1e-3f);
  EXPECT_NEAR(crate.WorldPosition().x, 3.0f, 1e-3f);
}

TEST_F(Bodies, ForcesAndImpulsesMoveTheBody) {
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0}, 2);
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  body.SetUseGravity(false);
  body.AddImpulse({4, 0, 0});  // 2 m/s on 2 kg
  // No step has run since the impulse, so it changes the velocity at once.
  EXPECT_NEAR(body.Velocity().x, 2.0f, 1e-5f);
  for (int i = 0; i < 50; ++i) {
    // A force acts for one step only and is added again before each. If forces lasted, they would
    // pile up to 0.02 * (1 + 2 + ... + 50) = 25.5 m/s instead of 1.
    body.AddForce({0, 0, 2});  // 1 m/s² for one second
    Run(1);
  }
  EXPECT_NEAR(body.Velocity().z, 1.0f, 1e-3f);
}

TEST_F(Bodies, MassIsKeptPositive) {
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  // A negative mass is not taken over; the body then reads 1, which is also the mass Crate gave
  // it.
  body.SetMass(-3);
  EXPECT_EQ(body.Mass(), 1.0f);
  body.SetMass(1500);
  EXPECT_EQ(body.Mass(), 1500.0f);
}

TEST_F(Bodies, StaticCollidersFollowTheirObjectsWhenTheyMove) {
  engine::SceneObject& crate = Crate("Crate", {0, 3, 0});
  engine::SceneObject& shelf = Object("Shelf", {0, -10, 0});
  shelf.AddComponent<engine::BoxCollider>(engine::Vec3{4, 1, 4});
  // After 0.1 s the crate's bottom is still near y = 2.4, above the shelf's coming top at 1.5, so
  // the shelf does not appear inside it. The crate then rests at 1.5 + 0.5 = 2.
  Run(5);
  // The shelf moves under the falling crate, which then lands on it.
  shelf.SetLocalPosition({0, 1, 0});
  Run(150);
  EXPECT_NEAR(crate.WorldPosition().y, 2.0f, 0.05f);
}

TEST_F(Bodies, EveryStaticMovedByGameCodeIsSeenAtTheNextStepWhereverItIsInTheList) {
  // Statics are checked in blocks: a move of any of them (first, last or between, alone or with others in its block
  // and the next) is seen by the next step, however long they stood still before.
  constexpr int kPosts = 21;
  // Posts stand 3 m apart and are 1 m wide, so a ray straight down over one can't hit its
  // neighbour.
  std::vector<engine::SceneObject*> posts;
  for (int i = 0; i < kPosts; ++i) {
    engine::SceneObject& post = Object("Post" + std::to_string(i), {3.0f * static_cast<float>(i), 0, 0});
    post.AddComponent<engine::BoxCollider>();
    posts.push_back(&post);
  }
  // The ray starts above every height used here; -1000 marks a miss and can't pass for a real top.
  auto topAt = [&](int i) {
    const auto hit = World().Raycast({3.0f * static_cast<float>(i), 50, 0}, {0, -1, 0}, 100);
    return hit ? hit->point.y : -1000.0f;
  };
  Run(100);
  for (int i = 0; i < kPosts; ++i) ASSERT_NEAR(topAt(i), 0.5f, 1e-4f) << i;
  // Posts are raised one at a time and stay up. With moved = 3, posts 0 to 3 must read 5.5 and
  // posts 4 to 20 still 0.5, so a missed move and a wrongly moved neighbour both show.
  for (int moved = 0; moved < kPosts; ++moved) {
    posts[moved]->SetLocalPosition({3.0f * static_cast<float>(moved), 5, 0});
    Run(1);
    for (int i = 0; i < kPosts; ++i) EXPECT_NEAR(topAt(i), i <= moved ? 5.5f : 0.5f, 1e-4f) << moved << ", " << i;
  }
  // The first and last posts, plus the neighbours 7, 8 and 15, 16 on either side of a multiple of
  // eight, all move before a single step.
  const std::vector<int> together{0, 7, 8, 15, 16, 20};
  for (int i : together) posts[i]->SetLocalPosition({3.0f * static_cast<float>(i), 10, 0});
  Run(1);
  for (int i = 0; i < kPosts; ++i) {
    const bool raised = std::find(together.begin(), together.end(), i) != together.end();
    EXPECT_NEAR(topAt(i), raised ? 10.5f : 5.5f, 1e-4f) << i;
  }
}

TEST_F(Bodies, AMovedStaticWakesTheSleepingBodyOnIt) {
  engine::SceneObject& crate = Crate("Crate", {0, 0.5f, 0});
  engine::SceneObject& floor = Object("Floor", {0, -0.5f, 0});
  floor.AddComponent<engine::BoxCollider>(engine::Vec3{4, 1, 4});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  // The loop is capped at 400 steps so that a body that never sleeps fails the assertion below
  // instead of hanging the test.
  for (int i = 0; i < 400 && !body.IsSleeping(); ++i) Run(1);
  ASSERT_TRUE(body.IsSleeping());
  floor.SetLocalPosition({0, -20, 0});
  // Half a second of free fall is about 1.3 m, from 0.5 to below zero. A crate left asleep would
  // hang at 0.5.
  Run(25);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_LT(crate.WorldPosition().y, 0.0f);
}

TEST_F(Bodies, ASleepingBodySetMovingIsDampedAndMovedFromItsFirstStep) {
  // A floating ball asleep for a long while, then given a velocity, an impulse and a teleport: each step after that
  // is a full one (damping, then the move), however long the ball slept before.
  engine::SceneObject& ball = Object("Ball", {0, 5, 0});
  auto& body = ball.AddComponent<engine::PhysicsBody>(2.0f);
  ball.AddComponent<engine::SphereCollider>(0.5f);
  body.SetUseGravity(false);
  body.SetDamping(0.5f, 0.05f);
  // Linear damping of 0.5 leaves half the velocity after a second, so a 0.02 s step keeps
  // 0.5^0.02, about 0.986.
  const float kept = std::pow(0.5f, 0.02f);  // of the velocity, per step
  for (int i = 0; i < 400 && !body.IsSleeping(); ++i) Run(1);
  ASSERT_TRUE(body.IsSleeping());
  // These extra steps asleep must not be made up for later: damping for 101 steps at once would
  // leave about 0.49 m/s instead of 1.97.
  Run(100);
  body.SetVelocity({2, 0, 0});
  Run(1);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_NEAR(body.Velocity().x, 2 * kept, 1e-5f);
  // The move uses the velocity already damped: 0.02 * 1.9725 = 0.03945. Moving first would give
  // 0.04, well outside the tolerance.
  EXPECT_NEAR(ball.WorldPosition().x, 0.02f * 2 * kept, 1e-5f);

  // Stopping the ball lets it fall asleep again, so the impulse also starts from rest.
  body.SetVelocity({});
  for (int i = 0; i < 400 && !body.IsSleeping(); ++i) Run(1);
  ASSERT_TRUE(body.IsSleeping());
  Run(100);
  // The ball has drifted since the start, so the next move is measured from here.
  const engine::Vec3 at = ball.WorldPosition();
  body.AddImpulse({0, 0, 4});  // 2 m/s for 2 kg
  Run(1);
  EXPECT_NEAR(body.Velocity().z, 2 * kept, 1e-5f);
  EXPECT_NEAR(ball.WorldPosition().z, at.z + 0.02f * 2 * kept, 1e-5f);

  body.SetVelocity({});
  for (int i = 0; i < 400 && !body.IsSleeping(); ++i) Run(1);
  ASSERT_TRUE(body.IsSleeping());
  Run(100);
  // Moved while asleep and without velocity, the ball must take the new place exactly; the
  // velocity set afterwards then starts from there.
  ball.SetLocalPosition({10, 5, 0});
  Run(1);
  EXPECT_EQ(ball.WorldPosition(), (engine::Vec3{10, 5, 0}));
  body.SetVelocity({0, -1, 0});
  Run(1);
  EXPECT_NEAR(ball.WorldPosition().y, 5 - 0.02f * kept, 1e-5f);
}

TEST_F(Bodies, DynamicBodiesWriteTheirPoseIntoTheirObjectsAndTeleportWhenMoved) {
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0});
  const std::uint32_t before = crate.TransformVersion();
  Run(1);
  EXPECT_NE(crate.TransformVersion(), before);
  crate.SetLocalPosition({10, 20, 30});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  // One step of gravity gives about -0.196 m/s and the next about -0.39. A teleport that cleared
  // the velocity would read -0.196 again and fail the check.
  const float vy = body.Velocity().y;
  Run(1);
  EXPECT_NEAR(crate.WorldPosition().x, 10.0f, 1e-4f);
  EXPECT_NEAR(crate.WorldPosition().z, 30.0f, 1e-4f);
  EXPECT_LT(body.Velocity().y, vy);  // the teleport kept its fall
}

TEST_F(Bodies, AChildBodyUnderAMovingParentIsPlacedInWorldSpace) {
  engine::SceneObject& parent = Object("Parent", {5, 0, 0});
  parent.SetLocalRotation(engine::Quat::FromEuler({0, 90, 0}));
  engine::SceneObject& crate = Crate("Crate", {0, 5, 0});
  // The crate keeps its local position, so its world x becomes 5. The velocity is in world space:
  // one second at 1 m/s gives 6, whereas a velocity turned with the parent would move it along z.
  crate.SetParent(&parent);
  crate.GetComponent<engine::PhysicsBody>()->SetUseGravity(false);
  crate.GetComponent<engine::PhysicsBody>()->SetVelocity({1, 0, 0});
  Run(50);
  EXPECT_NEAR(crate.WorldPosition().x, 6.0f, 1e-3f);
  EXPECT_NEAR(crate.WorldPosition().y, 5.0f, 1e-3f);
}

TEST_F(Bodies, CollidersOnChildrenFormOneCompoundWithTheBody) {
  Ground();
  engine::SceneObject& cart = Object("Cart", {0, 3, 0});
  // The cart has the only body and no collider of its own; the boxes on its children hold it up.
  cart.AddComponent<engine::PhysicsBody>(10.0f);
  engine::SceneObject& left = Object("Left", {-2, 0, 0}, &cart);
  left.AddComponent<engine::BoxCollider>();
  engine::SceneObject& right = Object("Right", {2, 0, 0}, &cart);
  right.AddComponent<engine::BoxCollider>();
  Run(200);
  // Both boxes rest on the ground, 4 m apart, with the cart's origin between them.
  EXPECT_NEAR(cart.WorldPosition().y, 0.5f, 0.05f);
  EXPECT_NEAR(left.WorldPosition().x, -2.0f, 0.05f);
  EXPECT_NEAR(right.WorldPosition().y, 0.5f, 0.05f);
  EXPECT_EQ(left.GetComponent<engine::BoxCollider>()->AttachedBody(), cart.GetComponent<engine::PhysicsBody>());
}

TEST_F(Bodies, ABodyAddedAtRunTimeTakesTheStaticCollidersBelowIt) {
  Ground();
  engine::SceneObject& crate = Object("Crate", {0, 3, 0});
  crate.AddComponent<engine::BoxCollider>();
  Run(20);
  // A collider without a body is static, so the crate has not moved at all.
  EXPECT_EQ(crate.WorldPosition().y, 3.0f);
  auto& hook = rt.CreateObject("Hook").AddComponent<FrameHook>();
  hook.onFrame = [&] {
    // The hook runs every frame, so the check makes sure the body is added once, from inside a
    // running frame.
    if (!crate.GetComponent<engine::PhysicsBody>()) crate.AddComponent<engine::PhysicsBody>();
  };
  Run(150);
  EXPECT_NEAR(crate.WorldPosition().y, 0.5f, 0.05f);
}

TEST_F(Bodies, ARemovedBodyLeavesItsCollidersStaticWhereTheyAre) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 3, 0});
  Run(10);
  rt.Destroy(*crate.GetComponent<engine::PhysicsBody>());
  Run(1);
  const float y = crate.WorldPosition().y;
  // Still well above its resting height of 0.5, the crate hangs in the air, so the later checks
  // can tell a static collider from a landed body.
  EXPECT_GT(y, 1.0f);
  Run(50);
  EXPECT_EQ(crate.WorldPosition().y, y);
  EXPECT_TRUE(crate.GetComponent<engine::BoxCollider>()->InSimulation());
  EXPECT_EQ(crate.GetComponent<engine::BoxCollider>()->AttachedBody(), nullptr);
  // A ball dropped on it lands on it.
  engine::SceneObject& ball = Object("Ball", {0, y + 3, 0});
  ball.AddComponent<engine::PhysicsBody>();
  ball.AddComponent<engine::SphereCollider>(0.5f);
  // The ball's radius and the crate's half height add up to 1, so it rests at y + 1.
  Run(150);
  EXPECT_NEAR(ball.WorldPosition().y, y + 1.0f, 0.05f);
}

TEST_F(Bodies, ADisabledBodyTakesItsCollidersOutOfTheSimulation) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 3, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  Run(5);
  body.SetEnabled(false);
  // No step has run since the switch, so the collider leaves the simulation at once.
  EXPECT_FALSE(crate.GetComponent<engine::BoxCollider>()->InSimulation());
  const engine::Vec3 held = crate.WorldPosition();
  Run(20);
  EXPECT_EQ(crate.WorldPosition(), held);
  // The ground lies under this ray, so there is a hit to dereference even with the crate gone.
  EXPECT_FALSE(World().Raycast({0, 10, 0}, {0, -1, 0}, 20)->collider == crate.GetComponent<engine::BoxCollider>());
  body.SetEnabled(true);
  Run(150);
  EXPECT_NEAR(crate.WorldPosition().y, 0.5f, 0.05f);
}

TEST_F(Bodies, BodiesAddedAndRemovedInsideContactCallsAreSafe) {
  Ground();
  engine::SceneObject& zone = TriggerBox("Zone", {0, 1, 0}, {6, 2, 6});
  int spawned = 0;
  ProbeOf(zone).hook = [&](ContactProbe&, const std::string& call, engine::Collider& other) {
    // Each new crate starts inside the zone, so its own enter call triggers the next; the count
    // ends the chain after six.
    if (call == "enter" && spawned < 6) {
      // A new crate falls in; the one that entered loses its body, or its object.
      Crate("Spawn" + std::to_string(spawned), {0.5f * static_cast<float>(spawned) - 1, 1.5f, 0});
      if (spawned % 2 == 0) {
        // A crate whose body was already destroyed can't give one, hence the null check.
        if (auto* b = other.Object().GetComponent<engine::PhysicsBody>()) rt.Destroy(*b);
      } else {
        rt.Destroy(other.Object());
      }
      ++spawned;
    }
  };
  Crate("First", {0, 1.5f, 0});
  Run(200);
  EXPECT_EQ(spawned, 6);
}

TEST_F(Bodies, CollisionsDestroyingBothSidesInsideTheCallAreSafe) {
  Ground();
  for (int i = 0; i < 5; ++i) {
    // Each crate is 1 m tall and 1 m above the last, shifted 0.3 m sideways, so neighbours overlap
    // from above and can hit each other as well as the ground.
    engine::SceneObject& c = Crate("Crate" + std::to_string(i), {static_cast<float>(i) * 0.3f, 1.0f + i, 0});
    // The index is captured by value because the hook runs long after the loop has ended. Two
    // crates in one contact may both ask to destroy the same object.
    ProbeOf(c).hook = [&, i](ContactProbe& self, const std::string& call, engine::Collider& other) {
      if (call != "collide") return;
      rt.Destroy(self.Object());
      if (i % 2 == 0) rt.Destroy(other.Object());
    };
  }
  Run(200);
  // The ground has no body, so zero means that each crate destroyed itself or was destroyed by
  // another.
  EXPECT_EQ(World().BodyCount(), 0u);
}

struct LayerCase {
  // Becomes the test's name suffix, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  int moverLayer;
  int zoneLayer;
  bool blocked;  // the matrix keeps the two layers apart
  bool enters;
};

// PhysicsTest already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TriggerLayers : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(TriggerLayers, FollowTheCollisionMatrix) {
  const LayerCase c = GetParam();
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  zone.SetLayer(c.zoneLayer);
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  ball.SetLayer(c.moverLayer);
  // The pair is set as zone, mover and read back below as mover, zone, so the matrix must be
  // symmetric.
  if (c.blocked) World().SetLayersCollide(c.zoneLayer, c.moverLayer, false);
  Run(3);
  // Both objects overlap from the first step; three frames show that enter comes once and not per
  // step.
  EXPECT_EQ(CountOf(log, "Zone:enter:Ball"), c.enters ? 1 : 0);
  EXPECT_EQ(World().LayersCollide(c.moverLayer, c.zoneLayer), !c.blocked);
}

// Layers run from 0 to 31. The object put on layer 40 acts as if on layer 0, both in its contacts
// and when the matrix is asked.
INSTANTIATE_TEST_SUITE_P(Matrix, TriggerLayers,
                         ::testing::Values(LayerCase{"DefaultLayers", 0, 0, false, true},
                                           LayerCase{"DifferentLayersMeetByDefault", 3, 9, false, true},
                                           LayerCase{"BlockedPair", 3, 9, true, false},
                                           LayerCase{"BlockedWithinOneLayer", 5, 5, true, false},
                                           LayerCase{"OutOfRangeReadsAsZero", 40, 0, false, true},
                                           LayerCase{"TopLayer", 31, 31, false, true}),
                         [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

using Layers = PhysicsTest;

TEST_F(Layers, ChangingAnObjectsLayerTakesEffectAtTheNextStep) {
  World().SetLayersCollide(0, 7, false);
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  Run(2);
  EXPECT_EQ(CountOf(log, "Zone:enter:Ball"), 1);
  ball.SetLayer(7);
  // Nothing moved: the layer change alone ends the contact. The exact list also rules out a stay
  // call in that frame.
  EXPECT_THAT(Frame(), ElementsAre("Zone:exit:Ball", "Ball:exit:Zone"));
  ball.SetLayer(0);
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:Ball", "Ball:enter:Zone"));
}

TEST_F(Layers, BodiesFallThroughGroundOnALayerTheyDoNotMeet) {
  Ground();
  World().SetLayersCollide(0, 4, false);
  engine::SceneObject& ghost = Crate("Ghost", {0, 2, 0});
  ghost.SetLayer(4);
  // The control: same height and ground, but on layer 0, and 3 m away so that the two never touch.
  engine::SceneObject& crate = Crate("Crate", {3, 2, 0});
  Run(100);
  EXPECT_LT(ghost.WorldPosition().y, -5.0f);
  EXPECT_NEAR(crate.WorldPosition().y, 0.5f, 0.05f);
  EXPECT_EQ(ProbeOf(ghost).Count("collide"), 0);
  // Bit n stands for layer n. Blocking 0 with 4 clears just bit 0 in the mask of layer 4.
  EXPECT_EQ(World().LayerMask(4), ~(1u << 0));
}

TEST_F(Layers, ABodysSolidCollidersUseTheBodysLayer) {
  Ground();
  World().SetLayersCollide(0, 6, false);
  engine::SceneObject& cart = Object("Cart", {0, 3, 0});
  cart.SetLayer(6);
  cart.AddComponent<engine::PhysicsBody>();
  engine::SceneObject& wheel = Object("Wheel", {0, -0.5f, 0}, &cart);
  wheel.AddComponent<engine::SphereCollider>(0.5f);  // its own object is on layer 0, which meets the ground
  // If the wheel's own layer counted, it would stand on the ground and hold the cart at y = 1.
  // Falling past -5 shows that the body's layer decides.
  Run(100);
  EXPECT_LT(cart.WorldPosition().y, -5.0f);
}

}  // namespace
}  // namespace enginetest
