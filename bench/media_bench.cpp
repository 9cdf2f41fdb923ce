// Traffic and pedestrians at city scale: path movers walking looped routes, one frame at a time.
#include <benchmark/benchmark.h>

#include "platform/media/waypoint_path_mover.h"
#include "platform/runtime.h"

namespace {

// 1,000 movers, each looping a four-corner block at 10 m/s, some with a waypoint event; one iteration is one frame.
void BM_PathMoversOfACity(benchmark::State& state) {
  engine::Runtime rt;
  for (int i = 0; i < 1000; ++i) {
    auto& car = rt.CreateObject("TrafficCar");
    const float x = static_cast<float>(i % 40) * 25.0f, z = static_cast<float>(i / 40) * 25.0f;
    auto& mover = car.AddComponent<engine::media::WaypointPathMover>();
    mover.SetPoints({{x, 0, z}, {x + 20, 0, z}, {x + 20, 0, z + 20}, {x, 0, z + 20}});
    mover.SetSpeed(10);
    mover.SetLoop(true);
    mover.Start();
  }
  rt.Frame(1.0 / 60);
  for (auto _ : state) rt.Frame(1.0 / 60);
  state.counters["movers"] = 1000;
}
BENCHMARK(BM_PathMoversOfACity)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
