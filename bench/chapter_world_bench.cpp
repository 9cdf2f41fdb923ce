// The cost of the chapters' worlds as the content builds them: one frame of one fixed physics step of the built
// city (or offroad) with its traffic cars moving on their paths, and the build itself (document, meshes, objects).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"
#include "scenes/world_builder.h"

namespace {

constexpr double kStep = 0.02;  // one frame of exactly one fixed step

void StepChapter(benchmark::State& state, const std::string& chapter) {
  engine::Runtime rt;
  const taxi::WorldBuild world = taxi::BuildWorld(rt, chapter);
  if (!world.Ok()) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  // Settle first, so the figures show the steady frame rather than the first builds of the bodies.
  for (int i = 0; i < 20; ++i) rt.Frame(kStep);
  for (auto _ : state) rt.Frame(kStep);
  state.counters["colliders"] = static_cast<double>(engine::PhysicsWorld::Of(rt).ColliderCount());
  state.counters["traffic"] = static_cast<double>(world.trafficCars.size());
}

void BM_CityStepWithTraffic(benchmark::State& state) { StepChapter(state, "city"); }
BENCHMARK(BM_CityStepWithTraffic)->Unit(benchmark::kMicrosecond);

void BM_OffroadStepWithTraffic(benchmark::State& state) { StepChapter(state, "offroad"); }
BENCHMARK(BM_OffroadStepWithTraffic)->Unit(benchmark::kMicrosecond);

// One frame of one fixed step of ride level 1's city with the taxi driving from the level's spawn: its chassis and,
// with range(0) 1, the four trigger volumes the ride level gives it (hit volume, danger and sight spheres, the door
// box) and the pedestrian spots' triggers; with 0, the same world with no trigger at all, the floor the triggers'
// cost is measured against. The taxi drives a slow circle and is put back at the spawn every 250 frames.
void BM_RideLevelStep(benchmark::State& state) {
  const bool triggers = state.range(0) != 0;
  engine::Runtime rt;
  const taxi::WorldBuild world = taxi::BuildWorld(rt, "city");
  if (!world.Ok()) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  if (!triggers)
    for (const engine::ObjectRef& spot : world.pedestrians)
      if (auto* box = spot->GetComponent<engine::BoxCollider>()) rt.Destroy(*box);
  const engine::Vec3 spawn{-920.0f, 0.3f, 605.38f};
  const engine::Quat facing = engine::Quat::FromEuler({0, 180, 0});
  engine::SceneObject& car = rt.CreateObject("Taxi");
  car.SetLocalPosition(spawn);
  car.SetLocalRotation(facing);
  car.AddComponent<engine::PhysicsBody>();
  auto& vehicle = car.AddComponent<engine::VehicleBody>("taxi");
  car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 1.1f, 4.4f}, engine::Vec3{0, 0.45f, 0});
  if (triggers) {
    rt.CreateObject("HitVolume", &car)
        .AddComponent<engine::BoxCollider>(engine::Vec3{2.2f, 1.6f, 4.8f}, engine::Vec3{0, 0.45f, 0}, true);
    rt.CreateObject("DangerZone", &car).AddComponent<engine::SphereCollider>(12.0f, engine::Vec3{}, true);
    rt.CreateObject("SightZone", &car).AddComponent<engine::SphereCollider>(60.0f, engine::Vec3{}, true);
    engine::SceneObject& door = rt.CreateObject("Cube", &car);
    door.SetLocalPosition({-1.3f, -0.3f, 0.3f});
    door.AddComponent<engine::BoxCollider>(engine::Vec3{0.8f, 1.8f, 1.2f}, engine::Vec3{0, 0.9f, 0}, true);
  }
  for (int i = 0; i < 20; ++i) rt.Frame(kStep);
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 250 == 0) {
      state.PauseTiming();
      car.SetLocalPosition(spawn);
      car.SetLocalRotation(facing);
      car.GetComponent<engine::PhysicsBody>()->SetVelocity({});
      state.ResumeTiming();
    }
    vehicle.SetInputs(0.4f, 0, 0.3f);
    rt.Frame(kStep);
  }
  state.counters["colliders"] = static_cast<double>(engine::PhysicsWorld::Of(rt).ColliderCount());
}
BENCHMARK(BM_RideLevelStep)->ArgName("triggers")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The city with its whole traffic pool round a taxi driving down the avenue: cars spawning ahead, leaving behind,
// stopping at lights and for each other.
void BM_CityStepWithTrafficPool(benchmark::State& state) {
  engine::Runtime rt;
  const taxi::WorldBuild world = taxi::BuildWorld(rt, "city");
  if (!world.Ok()) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  engine::SceneObject& taxi = rt.CreateObject("Taxi");
  taxi.SetTag("MyCar");
  float z = -1200;
  for (int i = 0; i < 200; ++i, z += 0.2f) {
    taxi.SetWorldPosition({-450, 0.3f, z});
    rt.Frame(kStep);
  }
  for (auto _ : state) {
    z = z > 1600 ? -1200 : z + 0.2f;  // 10 m/s north along the avenue, round again at the ring
    taxi.SetWorldPosition({-450, 0.3f, z});
    rt.Frame(kStep);
  }
  state.counters["colliders"] = static_cast<double>(engine::PhysicsWorld::Of(rt).ColliderCount());
  state.counters["pool"] = static_cast<double>(world.poolCars.size());
}
BENCHMARK(BM_CityStepWithTrafficPool)->Unit(benchmark::kMicrosecond);

void BM_BuildCity(benchmark::State& state) {
  for (auto _ : state) {
    engine::Runtime rt;
    benchmark::DoNotOptimize(taxi::BuildWorld(rt, "city").Ok());
  }
}
BENCHMARK(BM_BuildCity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
