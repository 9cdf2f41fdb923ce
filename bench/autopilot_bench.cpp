// The autopilot driving a taxi round the test town (content/roads/grid3, open ground) with the taxi's real physics:
// one iteration is one frame at 60 frames per second; whenever the taxi arrives it is sent to the next corner of a
// loop through the town, turns round included. `x_realtime` is simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include "platform/driving/autopilot.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace {

const engine::Vec3 kStops[] = {{30, 0, 30}, {-30, 0, 0}, {30, 0, -30}, {0, 0, 30}, {-30, 0, -30}, {15, 0, 8}};

void BM_AutopilotAcrossTheTown(benchmark::State& state) {
  engine::Runtime rt;
  rt.CreateObject("Ground").AddComponent<engine::BoxCollider>(engine::Vec3{400, 1, 400}, engine::Vec3{0, -0.5f, 0});
  engine::SceneObject& taxi = rt.CreateObject("Taxi");
  taxi.SetLocalPosition({-30, 0.3f, -30});
  taxi.AddComponent<engine::PhysicsBody>();
  taxi.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
  taxi.AddComponent<engine::BoxCollider>(engine::Vec3{1.6f, 0.5f, 2.2f}, engine::Vec3{0, 1.1f, -0.3f});
  taxi.AddComponent<engine::VehicleBody>("taxi");
  taxi.AddComponent<engine::PlayerVehicleController>();
  auto& pilot = taxi.AddComponent<engine::Autopilot>();
  if (!pilot.SetRoadNetwork("roads/grid3")) {
    state.SkipWithError("roads/grid3 did not load");
    return;
  }
  std::size_t next = 0;
  pilot.DriveTo(kStops[next]);
  int arrivals = 0;
  for (auto _ : state) {
    rt.Frame(1.0 / 60);
    if (pilot.CurrentState() == engine::Autopilot::State::Arrived) {
      ++arrivals;
      next = (next + 1) % std::size(kStops);
      pilot.DriveTo(kStops[next]);
    } else if (pilot.CurrentState() == engine::Autopilot::State::Failed) {
      state.SkipWithError(pilot.FailureReason().c_str());
      break;
    }
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  state.counters["arrivals_per_minute"] =
      static_cast<double>(arrivals) * 3600 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AutopilotAcrossTheTown)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
