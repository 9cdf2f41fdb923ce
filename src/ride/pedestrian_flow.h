#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/random.h"
#include "ride/traffic_flow.h"

namespace taxi {

// People on the city's pavements, without scene objects: a pool of walkers kept round the player, walking round the
// blocks and crossing the streets at the junctions with traffic lights, only while the cars on the street they cross
// have a red light that lasts until they are over; they wait at the kerb meanwhile, and step aside from a taxi on the
// pavement. The scene side (PedestrianSystem) places the figures. Deterministic for a seed and a step length.
class PedestrianFlow {
 public:
  struct Block {
    float minX, minZ, maxX, maxZ;  // the pavement's outer edge (the kerb line), metres
  };
  struct Settings {
    int walkers = 40;
    float speed = 1.3f;                   // m/s
    float spawnMin = 30, spawnMax = 160;  // a walker appears this far from the player
    float removeRadius = 200;
    float inset = 2;  // metres from the kerb they walk
    std::uint64_t seed = 7;
  };
  // A corner of a block's walk, and the ways on from it.
  struct Corner {
    engine::Vec3 at;
    std::vector<std::size_t> ways;  // indices into Ways()
  };
  // A stretch of walk between two corners: along a block, or across a street.
  struct Way {
    std::size_t from = 0, to = 0;
    float length = 0;
    engine::Vec3 inward;  // along a block: towards the block's middle (where a walker steps aside to)
    bool crossing = false;
    std::size_t lane = 0;  // crossing: the traffic lane whose red light lets walkers go
  };
  struct Walker {
    bool active = false;
    std::size_t way = 0;
    float s = 0;
    bool waiting = false;  // at the kerb for the light
    float aside = 0;       // metres stepped aside (towards the block) for a taxi
    int figure = 0;
    std::uint32_t serial = 0;
  };
  struct StepReport {
    std::vector<std::size_t> spawned, removed;
    // Walkers that stepped off the kerb onto a crossing this step, with the light of the cars they cross.
    struct Start {
      std::size_t walker;
      std::size_t way;
      TrafficFlow::Light light;
      float redLeft;  // seconds the cars' red has left
    };
    std::vector<Start> crossings;
  };

  // Crossings are laid only at junctions with signals of `traffic`; `traffic` must outlive the flow.
  PedestrianFlow(const std::vector<Block>& blocks, const TrafficFlow& traffic, const Settings& settings);

  // `cars`: the taxi and other cars that may stand on a pavement; walkers step aside from them.
  StepReport Step(float dt, const engine::Vec3* player, const std::vector<engine::Vec3>& cars);

  const std::vector<Corner>& Corners() const { return corners_; }
  const std::vector<Way>& Ways() const { return ways_; }
  const std::vector<Walker>& Walkers() const { return walkers_; }
  const Settings& Config() const { return settings_; }
  std::size_t ActiveCount() const;
  engine::Vec3 Position(const Walker& w) const;
  engine::Vec3 Heading(const Walker& w) const;
  // Puts walker `index` on way `way` at `s` (tests).
  void Place(std::size_t index, std::size_t way, float s);

 private:
  void Choose(Walker& w, std::size_t corner);
  bool MayCross(const Way& way) const;

  const TrafficFlow& traffic_;
  Settings settings_;
  std::vector<Corner> corners_;
  std::vector<Way> ways_;
  std::vector<Walker> walkers_;
  engine::Random random_;
  std::uint32_t serials_ = 0;
};

}  // namespace taxi
