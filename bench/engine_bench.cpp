// The engine on its own: 1,000 objects with a per-frame component, 100 of them running a timed routine.
// Reports simulated seconds per wall second ("x_realtime") at 60 frames per second.
#include <benchmark/benchmark.h>

#include "platform/runtime.h"

namespace {

class Spinner : public engine::ComponentOf<Spinner>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "Spinner";

  bool withRoutine = false;
  int ticks = 0;

 protected:
  void OnFirstFrame() override {
    if (withRoutine) StartRoutine(Tick());
  }
  // Light work, so the figure measures the engine rather than the component.
  void OnFrame() override {
    Object().SetLocalPosition(Object().Local().localPosition +
                              engine::Vec3{2.0f * static_cast<float>(RT().Time().deltaTime), 0, 0});
  }

 private:
  engine::Routine Tick() {
    for (;;) {
      co_await engine::WaitSeconds{0.05};
      ++ticks;
      co_await engine::NextFrame{};
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("Bench", [](engine::Runtime& r) {
    engine::SceneObject& root = r.CreateObject("Root");
    for (int i = 0; i < 1000; ++i) {
      engine::SceneObject& o = r.CreateObject("Object", i % 10 == 0 ? nullptr : &root);
      o.AddComponent<Spinner>().withRoutine = i % 10 == 0;
    }
  });
  rt.Scenes().Load("Bench");
  rt.Frame(1.0 / 60);
  rt.Frame(1.0 / 60);
  for (auto _ : state) rt.Frame(1.0 / 60);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
