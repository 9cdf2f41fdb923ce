// The cost of the chapters' worlds as the content builds them: one frame of one fixed physics step of the built
// city (or offroad) with its traffic cars moving on their paths, and the build itself (document, meshes, objects).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/physics/physics_world.h"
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
