#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/driving/road_network.h"
#include "platform/graphics/material.h"
#include "platform/handle.h"
#include "platform/runtime.h"
#include "scenes/world_content.h"

namespace taxi {

// What BuildWorld made for one chapter. Everything hangs under `root`; the handles read as empty once the objects
// are gone.
struct WorldBuild {
  std::string error;       // empty when the world was built; otherwise nothing was made
  engine::ObjectRef root;  // "World_<chapter>"
  engine::ObjectRef sun;   // carries the chapter's DirectionalLight
  // One empty object per viewpoint, "Viewpoints/<name>", placed and turned as the document says (a warp target).
  std::vector<engine::ObjectRef> viewpoints;
  std::shared_ptr<const engine::RoadNetwork> roads;
  // Each car: MeshRenderer, kinematic PhysicsBody with a BoxCollider, WaypointPathMover looping its path (tag
  // "TrafficCar").
  std::vector<engine::ObjectRef> trafficCars;
  // The traffic pool (when the chapter has one): the object carrying its TrafficSystem, and one car object per slot
  // (tag "TrafficCar", MeshRenderer, kinematic PhysicsBody, BoxCollider, TrafficCarBumper), hidden while free.
  engine::ObjectRef trafficPool;
  std::vector<engine::ObjectRef> poolCars;
  // Each spot: a trigger BoxCollider, child 0 an inactive passenger figure (tag "Pedestrian").
  std::vector<engine::ObjectRef> pedestrians;
  // The window panes every building of the chapter shares (lit while its emission keyword is on); null when the
  // chapter has no buildings.
  engine::graphics::MaterialPtr cityBuildings;
  // The map's area, the districts, the junction controls and the traffic pool, as the document gives them.
  std::optional<WorldDoc::Area> map;
  std::vector<WorldDoc::District> districts;
  std::vector<WorldDoc::Junction> junctions;
  std::optional<WorldDoc::TrafficPool> trafficRules;
  engine::Color ambient{0.2f, 0.2f, 0.2f, 1};
  bool hasFog = false;
  engine::Color fogColor;
  float fogDensity = 0;
  // The ground's extent (its top for the ground box; the whole terrain mesh), inside the boundary walls that keep
  // cars in the world. Zero when the chapter has neither ground nor terrain.
  engine::Vec3 boundsMin, boundsMax;

  bool Ok() const { return error.empty(); }
};

// Builds chapter `chapter` ("city", "offroad" or "parking") from content/world/<chapter>.json under `parent` (a root
// when null): the static world with a handful of colliders, the sun, the traffic cars moving on their paths, the
// pedestrian spots, and the chapter's road network. Applies the chapter's ambient light and fog. A missing or
// refused document, road network or terrain mesh makes nothing, logs "World \"<chapter>\" refused: ..." and returns
// the reason in `error`.
WorldBuild BuildWorld(engine::Runtime& rt, const std::string& chapter, engine::SceneObject* parent = nullptr);

// The materials that light up at night in the meshes the runtime has loaded so far (call it once the scene is built):
// street lamps, headlights and tail lights of every car model. A tail light gets its red glow here (the meshes carry
// it unlit); the emission keyword is left as it is, for the day-night cycle to switch.
std::vector<engine::graphics::MaterialPtr> NightLightMaterials(engine::Runtime& rt);

// Sets the runtime's ambient light and fog to the chapter's (when the scene switches between chapters).
void ApplyWorldLighting(engine::Runtime& rt, const WorldBuild& world);

// The game's hook for its traffic behaviour: runs `addComponents` on every live traffic car of `world` (the ride
// builder adds its traffic controller and collision detection here).
void AddTrafficComponents(const WorldBuild& world, const std::function<void(engine::SceneObject& car)>& addComponents);
// The same for the pedestrian spots.
void AddPedestrianComponents(const WorldBuild& world,
                             const std::function<void(engine::SceneObject& spot)>& addComponents);

}  // namespace taxi
