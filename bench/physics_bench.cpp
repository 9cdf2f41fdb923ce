// Physics at city scale on one core: 3,000 static boxes (the ground and 2,999 buildings), 200 trigger volumes at the
// crossings, 40 loose crates and barrels in the streets, and 13 raycast vehicles (12 traffic cars and the player's
// taxi, which carries a trigger zone) driving along the avenues. One iteration is one frame of one fixed step: the
// drivers' physics-step calls, the step itself, and the trigger and collision calls it makes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace {

constexpr int kBlocksX = 50;
constexpr int kBlocksZ = 60;
constexpr float kSpacing = 20;  // a block and a street
constexpr float kStreet = 12;
constexpr float kCityX = kBlocksX * kSpacing;
constexpr float kCityZ = kBlocksZ * kSpacing;

// Street centres run between the block rows: x = (i + 0.5) * spacing - city / 2.
float AvenueX(int i) { return (static_cast<float>(i) + 0.5f) * kSpacing - kCityX / 2; }
float CrossingZ(int j) { return (static_cast<float>(j) + 0.5f) * kSpacing - kCityZ / 2; }

// Keeps a car in its avenue's lane at a cruising throttle, and brings it back to the south end at the north end.
class LaneDriver : public engine::ComponentOf<LaneDriver>, public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "LaneDriver";
  LaneDriver(float laneX, float throttle) : laneX_(laneX), throttle_(throttle) {}

 protected:
  void OnPhysicsStep() override {
    auto* car = Object().GetComponent<engine::VehicleBody>();
    const engine::Vec3 p = car->Position();
    if (p.z > kCityZ / 2 - 30) {
      car->Teleport({laneX_, 0.4f, -kCityZ / 2 + 30}, engine::Quat::Identity());
      return;
    }
    const engine::Vec3 f = car->Forward();
    const float steer = -0.15f * (p.x - laneX_) - 2.0f * f.x;
    car->SetInputs(car->SpeedKmh() < 60 ? throttle_ : 0, 0, steer);
  }

 private:
  float laneX_;
  float throttle_;
};

// Counts the contact calls the taxi's zone and the crossings receive.
class ContactCounter : public engine::ComponentOf<ContactCounter> {
 public:
  static constexpr const char* kTypeName = "ContactCounter";
  static inline long calls = 0;

 protected:
  void OnTriggerEntered(engine::Collider&) override { ++calls; }
  void OnTriggerStayed(engine::Collider&) override { ++calls; }
  void OnTriggerExited(engine::Collider&) override { ++calls; }
  void OnCollisionStarted(const engine::Collision&) override { ++calls; }
};

void BuildCity(engine::Runtime& rt) {
  engine::SceneObject& ground = rt.CreateObject("Ground");
  ground.SetLocalPosition({0, -0.5f, 0});
  ground.AddComponent<engine::BoxCollider>(engine::Vec3{kCityX + 200, 1, kCityZ + 200});
  engine::SceneObject& city = rt.CreateObject("City");
  int buildings = 0;
  for (int i = 0; i < kBlocksX && buildings < 2999; ++i)
    for (int j = 0; j < kBlocksZ && buildings < 2999; ++j, ++buildings) {
      engine::SceneObject& b = rt.CreateObject("Building", &city);
      const float height = 6.0f + static_cast<float>((i * 7 + j * 13) % 15);
      b.SetLocalPosition({static_cast<float>(i) * kSpacing - kCityX / 2 + kSpacing, height / 2,
                          static_cast<float>(j) * kSpacing - kCityZ / 2 + kSpacing});
      b.AddComponent<engine::BoxCollider>(engine::Vec3{kSpacing - kStreet, height, kSpacing - kStreet});
    }
  // Crossings along the first avenues, where the traffic passes.
  for (int k = 0; k < 200; ++k) {
    engine::SceneObject& t = rt.CreateObject("Crossing", &city);
    t.SetLocalPosition({AvenueX(k % 13), 1.5f, CrossingZ(3 + (k / 13) * 3)});
    t.AddComponent<engine::BoxCollider>(engine::Vec3{6, 3, 6}, engine::Vec3{}, true);
    t.AddComponent<ContactCounter>();
  }
  for (int k = 0; k < 40; ++k) {
    engine::SceneObject& c = rt.CreateObject("Crate");
    const float side = k % 2 == 0 ? -2.5f : 3.5f;  // half of them in the cars' lanes
    c.SetLocalPosition({AvenueX(k % 13) + side, 0.6f, CrossingZ(2 + (k % 7) * 6) + static_cast<float>(k % 3)});
    c.AddComponent<engine::PhysicsBody>(20.0f + static_cast<float>(k));
    if (k % 4 == 0)
      c.AddComponent<engine::SphereCollider>(0.45f);
    else
      c.AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1});
  }
  for (int k = 0; k < 13; ++k) {
    const bool taxi = k == 12;
    engine::SceneObject& car = rt.CreateObject(taxi ? "Taxi" : "Car");
    const float lane = AvenueX(k) - 2.5f;
    car.SetLocalPosition({lane, 0.4f, -kCityZ / 2 + 40 + 37.0f * static_cast<float>(k)});
    car.AddComponent<engine::PhysicsBody>();
    car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
    car.AddComponent<engine::BoxCollider>(engine::Vec3{1.6f, 0.5f, 2.2f}, engine::Vec3{0, 1.1f, -0.3f});
    car.AddComponent<engine::VehicleBody>(taxi ? "taxi" : (k % 3 == 0 ? "police_car" : "traffic_car"));
    car.AddComponent<LaneDriver>(lane, 0.5f + 0.04f * static_cast<float>(k % 5));
    if (taxi) {
      engine::SceneObject& zone = rt.CreateObject("DangerZone", &car);
      zone.AddComponent<engine::BoxCollider>(engine::Vec3{8, 3, 14}, engine::Vec3{0, 1, 0}, true);
      zone.AddComponent<ContactCounter>();
    }
  }
}

void BM_CityFixedStep(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("City", BuildCity);
  rt.Scenes().Load("City");
  for (int i = 0; i < 150; ++i) rt.Frame(0.02);  // settle: crates at rest, cars under way
  engine::PhysicsWorld& world = engine::PhysicsWorld::Of(rt);
  const std::uint64_t steps = world.StepCount();
  const long calls = ContactCounter::calls;
  for (auto _ : state) rt.Frame(0.02);
  const auto ran = static_cast<double>(world.StepCount() - steps);
  state.counters["colliders"] = static_cast<double>(world.ColliderCount());
  state.counters["bodies"] = static_cast<double>(world.BodyCount());
  state.counters["contact_calls_per_step"] = static_cast<double>(ContactCounter::calls - calls) / ran;
  state.counters["steps_per_iteration"] = ran / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CityFixedStep)->Unit(benchmark::kMicrosecond);

void BM_CitySyncNothingMoved(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("City", BuildCity);
  rt.Scenes().Load("City");
  for (int i = 0; i < 20; ++i) rt.Frame(0.02);
  engine::PhysicsWorld& world = engine::PhysicsWorld::Of(rt);
  for (auto _ : state) world.SyncTransforms();
}
BENCHMARK(BM_CitySyncNothingMoved)->Unit(benchmark::kMicrosecond);

void BM_CityRaycast(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("City", BuildCity);
  rt.Scenes().Load("City");
  for (int i = 0; i < 20; ++i) rt.Frame(0.02);
  engine::PhysicsWorld& world = engine::PhysicsWorld::Of(rt);
  int k = 0;
  long hits = 0;
  for (auto _ : state) {
    // What an AI driver asks: 50 m ahead along an avenue, a little above the road.
    const float x = AvenueX(k % 13) + static_cast<float>(k % 5) - 2;
    const auto hit = world.Raycast({x, 0.8f, CrossingZ(k % 50)}, {0.05f * static_cast<float>(k % 3 - 1), 0, 1}, 50);
    hits += hit ? 1 : 0;
    ++k;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_CityRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
