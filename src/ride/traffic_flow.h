#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/driving/road_network.h"
#include "platform/math.h"
#include "platform/random.h"

namespace taxi {

// City traffic without scene objects: a pool of cars kept round the player, driving in the right-hand lane of every
// road, turning at junctions, stopping at red lights and at give-way lines for the traffic that has the right of
// way, keeping their distance to the car ahead (and to the player's taxi), and taken away when stuck. The scene
// side (TrafficSystem) places objects where the cars are. Everything is deterministic for a seed and a step length.
//
// Lanes: each direction of each road, `laneOffset` metres right of its centre line, cut short of the junction boxes
// at its ends. Connectors: the curves across a junction from each lane coming in to each lane going out (no turn
// back, unless the road ends there). A car may enter a junction only once it holds the junction for its connector:
// no car on a connector that crosses or merges with its own, room for it on the lane beyond, and the junction's
// control letting it go (a green light, or an amber it can no longer stop for; at a give-way line, no car coming on
// the roads with the right of way).
class TrafficFlow {
 public:
  enum class Control { None, Signals, GiveWay };
  enum class Light { Green, Amber, Red };
  struct Junction {
    std::size_t node = 0;
    Control control = Control::Signals;
    char major = 'x';  // give-way: roads along this axis have the right of way
    float reach = 12;  // metres from the node to where its lanes stop (the stop or give-way line)
  };
  struct Settings {
    int cars = 60;
    float laneOffset = 3;
    float speedLimit = 12;                 // m/s on a lane
    float turnSpeed = 6;                   // m/s through a turn
    float spawnMin = 140, spawnMax = 320;  // a car appears between these distances from the player
    float removeRadius = 380;              // and is taken away beyond this one
    float greenSeconds = 12, amberSeconds = 3, allRedSeconds = 1.5f;
    // Standing still this long (a hit aside): taken away. Several light cycles, so that a car in a queue at a red
    // light is not.
    float stuckSeconds = 60;
    float hitSeconds = 5;  // a car the taxi hits stands this long
    std::uint64_t seed = 1;
  };
  static constexpr float kCarLength = 4.4f;
  static constexpr float kCarWidth = 1.8f;

  struct Segment {
    std::vector<engine::Vec3> points;  // the path driven, in order
    std::vector<float> along;          // metres from the first point to each point
    float length = 0;
    bool connector = false;
    // Lane: the road it belongs to, its nodes (driving from `fromNode` to `toNode`), the connectors leaving its
    // end and the light group it belongs to at its end (0: roads along x, 1: along z).
    std::size_t road = 0, fromNode = 0, toNode = 0;
    std::vector<std::size_t> exits;
    int lightGroup = 0;
    bool yields = false;  // its end is a give-way line
    int junction = -1;    // index into Junctions() of the junction at its end; -1 none
    // Connector: the lanes it joins and the connectors it cannot share the junction with.
    std::size_t fromLane = 0, toLane = 0;
    std::vector<std::size_t> conflicts;
    bool turn = false;
  };
  struct Car {
    bool active = false;
    std::size_t segment = 0;
    float s = 0;  // metres along the segment
    float speed = 0;
    float desiredSpeed = 12;
    std::size_t next = 0;        // lane: the connector it will take; connector: its lane beyond
    bool holdsJunction = false;  // has been let into the junction at the end of its lane
    bool atLight = false;        // standing at its line for a red (or amber) light this step
    float stillSeconds = 0;      // standing, for whatever reason but a hit
    float hitSeconds = 0;        // standing because the taxi hit it
    float blockedSeconds = 0;    // standing close behind the taxi (or a chase car)
    float sinceHit = 1e9f;       // seconds since the taxi last hit it
    bool takeAway = false;       // hit again soon after a hit: leaves the pool at the next step
    int model = 0;               // which look the scene gives it
    std::uint32_t serial = 0;    // counts the cars spawned; a new car in the same slot gets a new one
  };
  // What one step saw, for the scene (sound, logs) and for tests.
  struct StepReport {
    std::vector<std::size_t> spawned, removed, stuckRemoved, honked;
    // Cars that crossed a stop line this step, with the light they crossed it at.
    struct Crossing {
      std::size_t car;
      std::size_t lane;
      Light light;
    };
    std::vector<Crossing> crossings;
  };

  // Nothing is made (and `error` says why) for an empty road network or a junction naming a missing node.
  static std::unique_ptr<TrafficFlow> Make(std::shared_ptr<const engine::RoadNetwork> roads,
                                           const std::vector<Junction>& junctions, const Settings& settings,
                                           std::string* error);

  // One step of `dt` seconds. `player` (when given) is what the pool is kept round, `playerHeading` its forward
  // direction, so that cars appear ahead of it rather than behind. `obstacles`: other cars driven outside the pool
  // (the player's taxi among them) that pool cars stop behind.
  StepReport Step(float dt, const engine::Vec3* player, const engine::Vec3& playerHeading,
                  const std::vector<engine::Vec3>& obstacles = {});
  // The taxi ran into car `index`: it stands for `hitSeconds` (a hit while it stands changes nothing; one soon after
  // it drove on takes it out of the pool, as the taxi is stuck against it).
  void Hit(std::size_t index);

  const std::vector<Segment>& Segments() const { return segments_; }
  const std::vector<Junction>& Junctions() const { return junctions_; }
  const std::vector<Car>& Cars() const { return cars_; }
  std::size_t ActiveCount() const;
  const Settings& Config() const { return settings_; }
  double Time() const { return time_; }
  // The light lane `lane` shows at its end now (Green where nothing controls it), and the seconds until it changes
  // (infinity where nothing controls it).
  Light LightOf(std::size_t lane) const;
  double SecondsLeft(std::size_t lane) const;
  // A car's place and its forward direction.
  engine::Vec3 Position(const Car& car) const;
  engine::Vec3 Heading(const Car& car) const;
  // The point and direction `s` metres along segment `segment`.
  engine::Vec3 PointAt(std::size_t segment, float s, engine::Vec3* direction = nullptr) const;
  // Puts car `index` on `lane` at `s` (tests and scripted scenes); false when the place is taken.
  bool Place(std::size_t index, std::size_t lane, float s, float speed);

 private:
  TrafficFlow() = default;
  void BuildLanes();
  void BuildConnectors();
  void ChooseExit(Car& car);
  // Metres to what the car must keep behind (a car, or its line when it may not enter), that thing's speed, and
  // whether it is the line.
  float GapAhead(std::size_t index, float lookAhead, float* leaderSpeed, bool* atLine) const;
  bool MayEnter(std::size_t index) const;
  float LineDistance(const Car& car) const;
  void Remove(std::size_t index);
  void Spawn(const engine::Vec3& player, const engine::Vec3& heading, StepReport& report);
  bool LaneHasRoom(std::size_t lane, float s, float clear) const;
  void Index();

  std::shared_ptr<const engine::RoadNetwork> roads_;
  Settings settings_;
  std::vector<Junction> junctions_;
  std::vector<int> junctionOfNode_;
  std::vector<float> junctionReach_;                 // per node: how far from it the lanes stop
  std::vector<std::vector<std::size_t>> lanesInto_;  // per node: the lanes that end at it
  std::vector<Segment> segments_;
  std::vector<std::size_t> lanes_;  // indices of the lane segments
  std::vector<Car> cars_;
  std::vector<std::vector<std::size_t>> onSegment_;  // cars on each segment, nearest its end first
  std::vector<int> holders_;                         // per connector: cars holding it
  std::vector<engine::Vec3> obstacles_;              // this step's cars outside the pool
  engine::Random random_;
  double time_ = 0;
  std::uint32_t serials_ = 0;
};

}  // namespace taxi
