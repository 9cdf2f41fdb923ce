#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/material.h"
#include "platform/runtime.h"
#include "ride/pedestrian_flow.h"
#include "ride/traffic_flow.h"

namespace taxi {

// Physics layers: pool cars drive through the level's markers (pickup and drop-off points, coins, pedestrian
// spots) without touching them, and are not what the taxi's danger and sight zones watch for (with dozens of cars
// about, one would come into sight every few seconds and no chased car could ever be lost); the taxi meets all.
inline constexpr int kTrafficPoolLayer = 12;
inline constexpr int kMarkerLayer = 13;
inline constexpr int kWatchZoneLayer = 14;

// Keeps the city's traffic pool and its people moving: steps the traffic (TrafficFlow) and the walkers
// (PedestrianFlow) every physics step round the player's taxi and puts each pool car's object and each walker's
// figure where they are, shown while in the pool and hidden while the slot is free; a figure plays its "Walk" clip
// while it walks. Cars stop behind the taxi and the chase cars; a car the taxi hits stands and honks ("Traffic car N
// honks" in the log).
class TrafficSystem : public engine::ComponentOf<TrafficSystem>, public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "TrafficSystem";

  TrafficSystem() = default;
  // A copy drives a traffic of its own, from where the original's stands.
  TrafficSystem(const TrafficSystem& other)
      : ComponentOf(other),
        flow(other.flow ? std::make_unique<TrafficFlow>(*other.flow) : nullptr),
        cars(other.cars),
        player(other.player),
        lamps(other.lamps),
        lampRed(other.lampRed),
        lampAmber(other.lampAmber),
        lampGreen(other.lampGreen) {}

  // The traffic and one object per pool slot, in slot order (set by the builder before the first step).
  std::unique_ptr<TrafficFlow> flow;
  std::vector<engine::ObjectRef> cars;
  // The walkers (on `flow`'s lights) and one figure per walker slot; none in a copy.
  std::unique_ptr<PedestrianFlow> people;
  std::vector<engine::ObjectRef> figures;
  // The objects the pool keeps round (the first active one) and stops behind; found by tag when empty.
  engine::ObjectRef player;
  // The traffic lights' lamps: each shows its lane's light, and is shown only near the taxi.
  struct Lamp {
    engine::ObjectRef object;
    engine::Vec3 at;  // where it stands (lamps do not move)
    std::size_t lane = 0;
    TrafficFlow::Light shown = TrafficFlow::Light::Red;
  };
  std::vector<Lamp> lamps;
  engine::graphics::MaterialPtr lampRed = Lit("LampRed", {0.9f, 0.1f, 0.08f, 1});
  engine::graphics::MaterialPtr lampAmber = Lit("LampAmber", {1.0f, 0.65f, 0.05f, 1});
  engine::graphics::MaterialPtr lampGreen = Lit("LampGreen", {0.1f, 0.9f, 0.3f, 1});

  // The taxi ran into the car of slot `slot`.
  void CarHit(std::size_t slot);
  // What the last step reported (tests and benchmarks read it).
  const TrafficFlow::StepReport& LastStep() const { return last_; }

  void VisitRefs(engine::RefVisitor& v) override {
    for (auto& car : cars) v.Visit(car);
    for (auto& lamp : lamps) v.Visit(lamp.object);
    for (auto& figure : figures) v.Visit(figure);
    v.Visit(player);
  }

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  static engine::graphics::MaterialPtr Lit(const char* name, const engine::Color& color);
  void VehicleSet(engine::ObjectRef vehicle);
  void Place();
  void ShowLamps(const engine::Vec3* taxi);
  void PlaceFigures();

  TrafficFlow::StepReport last_;
  std::vector<bool> walkingShown_;  // per figure: its walk clip is playing
  int lampSteps_ = 0;
  std::vector<engine::ObjectRef> chasers_;
  double nextSearch_ = 0;
};

}  // namespace taxi
