// The driving layer on a city-sized road grid on one core: 40 by 40 crossings 25 m apart (3,120 two-way roads, a
// kilometre square) between 1,521 buildings. The player's taxi is driven round the city by its own AI driver after a
// marker that moves on whenever the taxi reaches it; 12 AI cars take their calls from the taxi, six chasing it and six
// fleeing from it.
//
// BM_TwelveAIDriversPerStep times only the twelve drivers' physics-step calls (planning, route following, the
// obstacle ray, stuck checks): two probes whose calls come just before and just after theirs in the walk read the
// clock. The simulation step, the taxi's driver and the rest of the frame are left out. BM_CityFrameWithDrivers is the
// whole frame, for scale; the route benchmarks time one plan across the city.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/driving/ai_driver.h"
#include "platform/driving/road_network.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCrossings = 40;
constexpr float kSpacing = 25;
constexpr float kStreet = 10;
constexpr float kHalf = (kCrossings - 1) * kSpacing / 2;

engine::Vec3 Crossing(int i, int j) {
  return {static_cast<float>(i) * kSpacing - kHalf, 0, static_cast<float>(j) * kSpacing - kHalf};
}

std::shared_ptr<const engine::RoadNetwork> CityRoads() {
  std::vector<engine::Vec3> nodes;
  std::vector<engine::RoadNetwork::Road> roads;
  for (int j = 0; j < kCrossings; ++j)
    for (int i = 0; i < kCrossings; ++i) {
      nodes.push_back(Crossing(i, j));
      const auto at = static_cast<std::size_t>(j * kCrossings + i);
      if (i > 0) roads.push_back({at - 1, at, false, 0});
      if (j > 0) roads.push_back({at - kCrossings, at, false, 0});
    }
  std::string error;
  auto network = engine::RoadNetwork::Make(std::move(nodes), roads, &error);
  if (!network) throw std::runtime_error(error);
  return network;
}

// Reads the clock at its physics-step call; the walk runs in creation order.
class StepClock : public engine::ComponentOf<StepClock>, public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "StepClock";
  explicit StepClock(Clock::time_point* at) : at_(at) {}

 protected:
  void OnPhysicsStep() override { *at_ = Clock::now(); }

 private:
  Clock::time_point* at_;
};

// Moves the taxi's marker to another crossing each time the taxi has reached it.
class MarkerMover : public engine::ComponentOf<MarkerMover>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "MarkerMover";
  MarkerMover(engine::AIDriver* taxi, engine::SceneObject* marker) : taxi_(taxi), marker_(marker) {}
  int moves = 0;

 protected:
  void OnFrame() override {
    if (taxi_->CurrentState() != engine::AIDriver::State::Holding) return;
    marker_->SetLocalPosition(Crossing(RT().Rng().Range(0, kCrossings), RT().Rng().Range(0, kCrossings)));
    ++moves;
  }

 private:
  engine::AIDriver* taxi_;
  engine::SceneObject* marker_;
};

engine::VehicleBody& AddCar(engine::Runtime& rt, const std::string& name, const engine::Vec3& at,
                            const std::string& handling) {
  engine::SceneObject& car = rt.CreateObject(name);
  car.SetLocalPosition(at + engine::Vec3{0, 0.4f, 0});
  car.AddComponent<engine::PhysicsBody>();
  car.AddComponent<engine::BoxCollider>(engine::Vec3{1.8f, 0.6f, 4.2f}, engine::Vec3{0, 0.55f, 0});
  car.AddComponent<engine::BoxCollider>(engine::Vec3{1.6f, 0.5f, 2.2f}, engine::Vec3{0, 1.1f, -0.3f});
  return car.AddComponent<engine::VehicleBody>(handling);
}

struct City {
  City() {
    engine::SceneObject& ground = rt.CreateObject("Ground");
    ground.SetLocalPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>(engine::Vec3{2 * kHalf + 200, 1, 2 * kHalf + 200});
    for (int i = 0; i + 1 < kCrossings; ++i)
      for (int j = 0; j + 1 < kCrossings; ++j) {
        engine::SceneObject& b = rt.CreateObject("Building");
        const float height = 8.0f + static_cast<float>((i * 7 + j * 13) % 20);
        b.SetLocalPosition(Crossing(i, j) + engine::Vec3{kSpacing / 2, height / 2, kSpacing / 2});
        b.AddComponent<engine::BoxCollider>(engine::Vec3{kSpacing - kStreet, height, kSpacing - kStreet});
      }
    const auto roads = CityRoads();
    marker = &rt.CreateObject("Marker");
    marker->SetLocalPosition(Crossing(30, 30));
    engine::VehicleBody& taxi = AddCar(rt, "Taxi", Crossing(20, 20), "taxi");

    rt.CreateObject("Before").AddComponent<StepClock>(&before);
    for (int k = 0; k < 12; ++k) {
      const bool chase = k < 6;
      engine::VehicleBody& car = AddCar(rt, chase ? "Police" : "Getaway", Crossing(4 + 3 * k, chase ? 8 : 30),
                                        chase ? "police_car" : "traffic_car");
      auto& driver = car.Object().AddComponent<engine::AIDriver>();
      driver.SetRoadNetwork(roads);
      driver.SetChase(chase);
      driver.SetTarget(&taxi.Object());
      drivers.push_back(&driver);
    }
    rt.CreateObject("After").AddComponent<StepClock>(&after);

    taxiDriver = &taxi.Object().AddComponent<engine::AIDriver>();
    taxiDriver->SetRoadNetwork(roads);
    taxiDriver->SetTarget(marker);
    mover = &rt.CreateObject("Mover").AddComponent<MarkerMover>(taxiDriver, marker);
    for (int i = 0; i < 200; ++i) rt.Frame(0.02);  // under way
  }

  int Plans() const {
    int n = 0;
    for (const engine::AIDriver* d : drivers) n += d->Plans();
    return n;
  }

  engine::Runtime rt;
  engine::SceneObject* marker = nullptr;
  engine::AIDriver* taxiDriver = nullptr;
  MarkerMover* mover = nullptr;
  std::vector<engine::AIDriver*> drivers;
  Clock::time_point before, after;
};

void BM_TwelveAIDriversPerStep(benchmark::State& state) {
  City city;
  const int plans = city.Plans();
  int driving = 0;
  for (auto _ : state) {
    city.rt.Frame(0.02);
    state.SetIterationTime(std::chrono::duration<double>(city.after - city.before).count());
    for (const engine::AIDriver* d : city.drivers) driving += d->CurrentState() == engine::AIDriver::State::Driving;
  }
  const auto steps = static_cast<double>(state.iterations());
  state.counters["plans_per_step"] = static_cast<double>(city.Plans() - plans) / steps;
  state.counters["drivers_driving"] = static_cast<double>(driving) / steps;
  state.counters["recoveries"] = 0;
  state.counters["rescues"] = 0;
  for (const engine::AIDriver* d : city.drivers) {
    state.counters["recoveries"] += d->Recoveries();
    state.counters["rescues"] += d->Rescues();
  }
  state.counters["taxi_arrivals"] = city.mover->moves;
}
BENCHMARK(BM_TwelveAIDriversPerStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CityFrameWithDrivers(benchmark::State& state) {
  City city;
  for (auto _ : state) city.rt.Frame(0.02);
}
BENCHMARK(BM_CityFrameWithDrivers)->Unit(benchmark::kMicrosecond);

void BM_CityRouteCorner(benchmark::State& state) {
  const auto roads = CityRoads();
  int k = 0;
  for (auto _ : state) {
    // From near one corner to near the other, a different pair each time.
    const auto route = roads->FindRoute(Crossing(k % 5, 1) + engine::Vec3{3, 0, 9}, {0, 0, 1},
                                        Crossing(kCrossings - 1 - k % 7, kCrossings - 2) + engine::Vec3{0, 0, 7}, {});
    benchmark::DoNotOptimize(route.length);
    ++k;
  }
}
BENCHMARK(BM_CityRouteCorner)->Unit(benchmark::kMicrosecond);

void BM_CityEscape(benchmark::State& state) {
  const auto roads = CityRoads();
  int k = 0;
  for (auto _ : state) {
    const engine::Vec3 at = Crossing(10 + k % 20, 10 + k % 13) + engine::Vec3{0, 0, 8};
    const auto route = roads->FindEscape(at, {0, 0, 1}, at + engine::Vec3{0, 0, -30}, {});
    benchmark::DoNotOptimize(route.length);
    ++k;
  }
}
BENCHMARK(BM_CityEscape)->Unit(benchmark::kMicrosecond);

void BM_CityNearestRoad(benchmark::State& state) {
  const auto roads = CityRoads();
  int k = 0;
  for (auto _ : state) {
    const engine::Vec3 p{static_cast<float>(k * 37 % 1000) - 500, 0, static_cast<float>(k * 91 % 1000) - 500};
    benchmark::DoNotOptimize(roads->Nearest(p).distance);
    ++k;
  }
}
BENCHMARK(BM_CityNearestRoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
