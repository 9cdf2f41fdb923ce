// The same steps give the same positions, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics_test_support.h"

namespace enginetest {
namespace {

// A scripted run: crates dropped in a pile, two cars driving and steering through a trigger, a kinematic pusher;
// returns the bytes of every object's pose after every frame, and the contact log.
std::pair<std::vector<unsigned char>, Log> Play(int frames) {
  // Declared before the runtime, so the log that the probes point to outlives them.
  std::pair<std::vector<unsigned char>, Log> out;
  Log& log = out.second;
  engine::Runtime rt;
  engine::SceneObject& ground = rt.CreateObject("Ground");
  ground.SetLocalPosition({0, -0.5f, 0});
  ground.AddComponent<engine::BoxCollider>(engine::Vec3{500, 1, 500});
  engine::SceneObject& zone = rt.CreateObject("Zone");
  zone.SetLocalPosition({0, 1, 30});
  zone.AddComponent<engine::BoxCollider>(engine::Vec3{20, 2, 4}, engine::Vec3{}, true);
  zone.AddComponent<ContactProbe>(&log, "Zone");
  std::vector<engine::SceneObject*> tracked;
  for (int i = 0; i < 12; ++i) {
    engine::SceneObject& c = rt.CreateObject("Crate" + std::to_string(i));
    // The crates start in three columns only 0.4 m apart and 1.1 m above one another, so they
    // tumble into a pile with many contacts at once.
    c.SetLocalPosition({-8 + 0.4f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.3f * (i % 2)});
    c.SetLocalRotation(engine::Quat::FromEuler({7.0f * i, 13.0f * i, 0}));
    c.AddComponent<engine::PhysicsBody>(1.0f + i);
    // Every third crate, 2, 5, 8 and 11, is a ball; with masses from 1 to 12 the pile mixes shapes
    // and weights.
    if (i % 3 == 2)
      c.AddComponent<engine::SphereCollider>(0.5f);
    else
      c.AddComponent<engine::BoxCollider>();
    c.AddComponent<ContactProbe>(&log, c.Name());
    tracked.push_back(&c);
  }
  std::vector<engine::VehicleBody*> cars;
  for (int i = 0; i < 2; ++i) {
    engine::SceneObject& car = rt.CreateObject("Car" + std::to_string(i));
    car.SetLocalPosition({4.0f * static_cast<float>(i), 0.4f, 0});
    car.AddComponent<engine::PhysicsBody>();
    car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
    cars.push_back(&car.AddComponent<engine::VehicleBody>(i == 0 ? "taxi" : "police_car"));
    tracked.push_back(&car);
  }
  engine::SceneObject& pusher = rt.CreateObject("Pusher");
  pusher.AddComponent<engine::PhysicsBody>(1.0f, true);
  pusher.AddComponent<engine::BoxCollider>(engine::Vec3{1, 3, 1});
  tracked.push_back(&pusher);
  for (int f = 0; f < frames; ++f) {
    const float t = static_cast<float>(f) * 0.02f;
    // Inputs depend on the frame number alone, with no clock or random source, so two runs get
    // identical ones.
    cars[0]->SetInputs(0.8f, 0, std::sin(t * 0.7f));
    cars[1]->SetInputs(f < 200 ? 1.0f : -0.5f, f > 300 ? 0.5f : 0.0f, -0.4f);
    // The pusher stands on the ground and moves from x = -12 through the pile near x = -8.
    pusher.SetLocalPosition({-12 + t * 1.5f, 1.5f, 0});
    // These lengths differ from the 0.02 s step, so the number of steps varies from frame to
    // frame.
    rt.Frame(f % 5 == 0 ? 0.04 : 1.0 / 60);
    for (const engine::SceneObject* o : tracked) {
      const engine::Vec3 p = o->WorldPosition();
      const engine::Quat q = o->WorldRotation();
      // Seven floats in an array have no padding, so the copied bytes are pose data only: 28 per
      // object, 420 per frame for the 15 tracked.
      const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
      const auto* bytes = reinterpret_cast<const unsigned char*>(values);
      out.first.insert(out.first.end(), bytes, bytes + sizeof(values));
    }
  }
  return out;
}

TEST(PhysicsDeterminism, TheSameStepsGiveTheSamePositionsByteForByte) {
  const auto first = Play(400);
  const auto second = Play(400);
  // Checked first, since memcmp reads the first run's length from both buffers.
  ASSERT_EQ(first.first.size(), second.first.size());
  // Comparing bytes is stricter than comparing floats: 0 and -0 would count as different.
  EXPECT_EQ(std::memcmp(first.first.data(), second.first.data(), first.first.size()), 0);
  EXPECT_EQ(first.second, second.second);
  // Two empty logs would also be equal, so this makes sure that contacts took place.
  EXPECT_FALSE(first.second.empty());
}

TEST(PhysicsDeterminism, AnotherRuntimeAliveMeanwhileChangesNothing) {
  const auto alone = Play(150);
  // Stays alive, with a world that has already run, during the second Play; state shared between
  // worlds would show up as a difference.
  engine::Runtime other;
  engine::SceneObject& c = other.CreateObject("Elsewhere");
  c.AddComponent<engine::PhysicsBody>();
  c.AddComponent<engine::BoxCollider>();
  other.Frame(0.02);
  const auto beside = Play(150);
  EXPECT_EQ(alone, beside);
}

}  // namespace
}  // namespace enginetest
