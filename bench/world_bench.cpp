// The costs that grow with the size of the world: freeing many objects in one frame, unloading a large scene, and a
// search for a component type that is not there. Only the engine's public API is used, so the figures stay
// comparable while its internals change. Setup runs outside the timed region; times are per frame or per search.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/runtime.h"
#include "platform/scene_manager.h"
#include "platform/scene_object.h"
#include "platform/scheduler.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kWorldObjects = 20000;
constexpr int kCarObjects = 5;  // a body and four wheels
constexpr int kCars = 1000;

// A car body: moves every frame.
class CarBody : public engine::ComponentOf<CarBody>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "CarBody";

 protected:
  void OnFrame() override {
    Object().SetLocalPosition(Object().Local().localPosition +
                              engine::Vec3{0, 0, static_cast<float>(RT().Time().deltaTime)});
  }
};

// A wheel: state only, no per-frame work.
class Wheel : public engine::ComponentOf<Wheel> {
 public:
  static constexpr const char* kTypeName = "Wheel";
  float radius = 0.3f;
};

// Scenery: state only.
class Prop : public engine::ComponentOf<Prop> {
 public:
  static constexpr const char* kTypeName = "Prop";
  int kind = 0;
};

// Added nowhere: the search for it walks the whole world.
class Missing : public engine::ComponentOf<Missing> {
 public:
  static constexpr const char* kTypeName = "Missing";
};

// Destroys every car it was given, through the runtime's Destroy, during the frame walk of the frame it is armed
// for, as game code would.
class Despawner : public engine::ComponentOf<Despawner>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "Despawner";
  std::vector<engine::ObjectRef> cars;
  bool armed = false;

 protected:
  void OnFrame() override {
    if (!armed) return;
    for (const engine::ObjectRef& car : cars)
      if (engine::SceneObject* o = car.Get()) RT().Destroy(*o);
    cars.clear();
    armed = false;
  }
};

engine::SceneObject& MakeCar(engine::Runtime& rt, int number) {
  engine::SceneObject& body = rt.CreateObject("Car" + std::to_string(number));
  body.AddComponent<CarBody>();
  for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"})
    rt.CreateObject(wheel, &body).AddComponent<Wheel>();
  return body;
}

// `count` objects of scenery, as roots with four children each.
void MakeScenery(engine::Runtime& rt, int count) {
  for (int made = 0; made < count;) {
    engine::SceneObject& block = rt.CreateObject("Block");
    block.AddComponent<Prop>();
    ++made;
    for (int i = 0; i < 4 && made < count; ++i, ++made) rt.CreateObject("Prop", &block).AddComponent<Prop>().kind = i;
  }
}

// One frame of a 20,000-object world in which 1,000 five-object cars are destroyed; the frame frees them.
void BM_DespawnCarsInOneFrame(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("City", [](engine::Runtime& r) {
    r.CreateObject("Traffic").AddComponent<Despawner>();
    MakeScenery(r, kWorldObjects - 1 - kCars * kCarObjects);
  });
  rt.Scenes().Load("City");
  rt.Frame(kFrame);
  Despawner* despawner = rt.FindFirstActive<Despawner>();
  std::size_t worldObjects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kCars; ++i) despawner->cars.push_back(MakeCar(rt, i).Handle());
    rt.Frame(kFrame);  // the cars' first frame
    worldObjects = rt.LiveObjects().size();
    despawner->armed = true;
    state.ResumeTiming();
    rt.Frame(kFrame);
  }
  state.counters["world_objects"] = static_cast<double>(worldObjects);
  state.counters["objects_freed"] = kCars * kCarObjects;
}
BENCHMARK(BM_DespawnCarsInOneFrame)->Unit(benchmark::kMillisecond);

// The frame that replaces a 20,000-object scene by an empty one.
void BM_UnloadLargeScene(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("Large", [](engine::Runtime& r) {
    for (int i = 0; i < kWorldObjects / kCarObjects; ++i) MakeCar(r, i);
  });
  rt.Scenes().Register("Empty", [](engine::Runtime&) {});
  for (auto _ : state) {
    state.PauseTiming();
    rt.Scenes().Load("Large");
    rt.Frame(kFrame);  // builds it
    rt.Frame(kFrame);  // its first frame
    rt.Scenes().Load("Empty");
    state.ResumeTiming();
    rt.Frame(kFrame);
    if (!rt.LiveObjects().empty()) state.SkipWithError("the large scene was not unloaded");
  }
  state.counters["objects_unloaded"] = kWorldObjects;
}
BENCHMARK(BM_UnloadLargeScene)->Unit(benchmark::kMillisecond);

// Scenery that waits in a timed routine, as blinking signs and idling props do.
class Waiter : public engine::ComponentOf<Waiter> {
 public:
  static constexpr const char* kTypeName = "Waiter";
  static void DescribeOperations(engine::Operations<Waiter>& ops) { ops.Add("Blink", &Waiter::Blink); }
  void Blink() {}
  bool byCall = false;

 protected:
  void OnFirstFrame() override {
    if (byCall)
      CallLater("Blink", 1000);
    else
      StartRoutine(Wait());
  }

 private:
  engine::Routine Wait() {
    for (;;) co_await engine::WaitSeconds{1000};
  }
};

// The frame that unloads a scene of range(0) objects in blocks of ten (a root and nine children), one in ten of
// them running a timed routine when range(1) is 1, or waiting for a delayed call when it is 2; with 0, the same
// world with neither: the floor, what the unload costs when nothing has to be stopped.
void BM_UnloadSceneWithWaits(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int waits = static_cast<int>(state.range(1));
  engine::Runtime rt;
  rt.Scenes().Register("Large", [objects, waits](engine::Runtime& r) {
    for (int made = 0; made < objects;) {
      engine::SceneObject& block = r.CreateObject("Block");
      if (waits != 0)
        block.AddComponent<Waiter>().byCall = waits == 2;
      else
        block.AddComponent<Prop>();
      ++made;
      for (int i = 0; i < 9 && made < objects; ++i, ++made) r.CreateObject("Prop", &block).AddComponent<Prop>();
    }
  });
  rt.Scenes().Register("Empty", [](engine::Runtime&) {});
  std::size_t running = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rt.Scenes().Load("Large");
    rt.Frame(kFrame);  // builds it
    rt.Frame(kFrame);  // its first frame starts the routines
    running = rt.Routines().RunningCount();
    const engine::ComponentRefBase probe = rt.FindFirstActive<Waiter>();
    rt.Scenes().Load("Empty");
    state.ResumeTiming();
    rt.Frame(kFrame);
    if (!rt.LiveObjects().empty() || rt.Routines().RunningCount() != 0)
      state.SkipWithError("the scene or its routines outlived the unload");
    else if (waits == 2 && rt.Routines().IsPending(probe, "Blink"))
      state.SkipWithError("a delayed call outlived the unload");
  }
  state.counters["objects"] = objects;
  state.counters["routines"] = static_cast<double>(running);
}
BENCHMARK(BM_UnloadSceneWithWaits)
    ->ArgNames({"objects", "waits"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// FindFirstActive of a type no object has, in a 20,000-object world: the worst case, a walk of everything.
void BM_FindFirstActiveFindsNothing(benchmark::State& state) {
  engine::Runtime rt;
  rt.Scenes().Register("City", [](engine::Runtime& r) {
    for (int i = 0; i < kCars; ++i) MakeCar(r, i);
    MakeScenery(r, kWorldObjects - kCars * kCarObjects);
  });
  rt.Scenes().Load("City");
  rt.Frame(kFrame);
  rt.Frame(kFrame);
  for (auto _ : state) {
    Missing* found = rt.FindFirstActive<Missing>();
    benchmark::DoNotOptimize(found);
    if (found) state.SkipWithError("found a component that was never added");
  }
  state.counters["objects"] = static_cast<double>(rt.LiveObjects().size());
}
BENCHMARK(BM_FindFirstActiveFindsNothing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
