// The engine on its own: range(0) objects with a per-frame component, one in ten of them running a timed routine.
// Reports simulated seconds per wall second ("x_realtime") at 60 frames per second, and the time per component
// beside the floor: the same move of as many transforms kept in one flat array.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime.h"
#include "platform/scene_object.h"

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
  const int count = static_cast<int>(state.range(0));
  engine::Runtime rt;
  rt.Scenes().Register("Bench", [count](engine::Runtime& r) {
    engine::SceneObject& root = r.CreateObject("Root");
    for (int i = 0; i < count; ++i) {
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
  state.counters["per_component"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame)->ArgName("components")->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: the frame's useful work with nothing around it. As many flat records, each a transform and a
// per-frame call made through a virtual function, kept in one contiguous array and walked in order.
struct FlatMover {
  virtual ~FlatMover() = default;
  virtual void OnFrame(float dt) { transform.localPosition = transform.localPosition + engine::Vec3{2.0f * dt, 0, 0}; }
  engine::Transform transform;
};

void BM_EngineFrameFloor(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<FlatMover> movers(count);
  std::vector<FlatMover*> walk;
  for (FlatMover& m : movers) walk.push_back(&m);
  benchmark::DoNotOptimize(walk.data());
  const float dt = static_cast<float>(1.0 / 60);
  for (auto _ : state) {
    for (FlatMover* m : walk) m->OnFrame(dt);
    benchmark::ClobberMemory();
  }
  state.counters["per_component"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrameFloor)->ArgName("components")->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
