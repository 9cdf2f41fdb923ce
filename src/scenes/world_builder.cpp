#include "scenes/world_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/graphics/directional_light.h"
#include "platform/graphics/environment.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/media/animation.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/heightfield_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/triangle_mesh_collider.h"
#include "ride/pedestrian_flow.h"
#include "ride/traffic_car_bumper.h"
#include "ride/traffic_flow.h"
#include "ride/traffic_system.h"
#include "scenes/world_content.h"

namespace taxi {
namespace {

using engine::Color;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace gfx = engine::graphics;

constexpr const char* kTrafficMesh = "meshes/traffic_car";
constexpr const char* kTrafficLightMesh = "meshes/traffic_light";
constexpr const char* kWalkAnimation = "media/animation/passenger_walk";
constexpr const char* kLampMesh = "meshes/cube";
// The generator's stop lines lie this far beyond the widest road's kerb at a junction (a margin and the crossing).
constexpr float kStopLineBeyondKerb = 6;
constexpr float kPoleOffKerb = 0.8f;
const Vec3 kLampAt{0, 4.2f, 0.2f};  // on the pole's head, towards the cars
const Vec3 kLampSize{0.32f, 0.32f, 0.12f};
// A traffic car's solid box: the car meshes' 4.4 m x 1.8 m footprint, 1.5 m high, standing on the ground.
constexpr Vec3 kTrafficBox{1.8f, 1.5f, 4.4f};
constexpr float kTrafficMassKg = 1150;
// The world's edge: walls 2 m thick, 6 m above the highest ground and 30 m below the lowest.
constexpr const char* kWallMesh = "meshes/cube";
constexpr float kWallThickness = 2;
constexpr float kWallHeight = 6;
constexpr float kWallBelow = 30;
constexpr Color kWallColor{0.62f, 0.6f, 0.56f, 1};
// A pedestrian spot's trigger: a few metres of sidewalk and the road's edge beside it.
constexpr Vec3 kSpotTrigger{8.0f, 3.0f, 8.0f};
// Spots take these in turn by index, so spot 3 gets the first figure again.
constexpr std::array<const char*, 3> kFigures = {"meshes/passenger_boy", "meshes/passenger_girl",
                                                 "meshes/passenger_lady"};
constexpr std::array<Color, 6> kTrafficPaint = {{{0.3f, 0.45f, 0.75f, 1},
                                                 {0.75f, 0.15f, 0.12f, 1},
                                                 {0.85f, 0.85f, 0.88f, 1},
                                                 {0.15f, 0.35f, 0.2f, 1},
                                                 {0.35f, 0.35f, 0.38f, 1},
                                                 {0.6f, 0.45f, 0.25f, 1}}};

Quat Yaw(float degrees) { return Quat::FromEuler({0, degrees, 0}); }

// The surfaces that carry a world-mapped texture (content/meshes/textures/, made by make_textures.py), by the name of
// their material in the meshes: near-white grain, joints and courses under the material's own colour.
constexpr std::array<std::pair<const char*, const char*>, 15> kSurfaceTextures = {{
    {"Asphalt", "meshes/textures/asphalt.png"},
    {"Sidewalk", "meshes/textures/pavement.png"},
    {"Plaza", "meshes/textures/pavement.png"},
    {"Concrete", "meshes/textures/concrete.png"},
    {"Kerb", "meshes/textures/concrete.png"},
    {"Stone", "meshes/textures/concrete.png"},
    {"Grass", "meshes/textures/grass.png"},
    {"Lawn", "meshes/textures/grass.png"},
    {"ParkGrass", "meshes/textures/grass.png"},
    {"Path", "meshes/textures/dirt.png"},
    {"Dirt", "meshes/textures/dirt.png"},
    {"Bark", "meshes/textures/bark.png"},
    {"Walls", "meshes/textures/walls.png"},
    {"Roof", "meshes/textures/roof.png"},
    {"Planks", "meshes/textures/bark.png"},
}};

// Gives the mesh's surfaces their textures, once: the mesh library shares a mesh's materials among its renderers, so
// every prop drawing it (and every paint made from them afterwards) has them too.
void LaySurfaceTextures(const gfx::Mesh& mesh) {
  for (const gfx::MaterialPtr& material : mesh.materials) {
    if (!material || !material->Texture().empty()) continue;
    for (const auto& [surface, texture] : kSurfaceTextures) {
      if (material->Name() != surface) continue;
      material->SetTexture(texture);
      material->EnableKeyword(gfx::Material::kWorldMappedKeyword);
      break;
    }
  }
}

// The submesh whose material has `name`, or the mesh's submesh count when none has.
std::size_t SubmeshNamed(const gfx::Mesh& mesh, const std::string& name) {
  // The name belongs to the material, so each submesh's material index is followed into the mesh's
  // list. The first match wins.
  for (std::size_t i = 0; i < mesh.submeshes.size(); ++i)
    if (mesh.materials[mesh.submeshes[i].material]->Name() == name) return i;
  return mesh.submeshes.size();
}

// The position is local to the parent. The group objects made here keep a zero offset, so the
// document's coordinates end up relative to the world root.
SceneObject& Child(engine::Runtime& rt, const std::string& name, SceneObject& parent, const Vec3& position = {}) {
  SceneObject& o = rt.CreateObject(name, &parent);
  o.SetLocalPosition(position);
  return o;
}

// Props painted alike share one material, so a city of buildings needs a few materials, not one each.
class Paints {
 public:
  // Returns one copy of `base` per colour. The copy keeps the mesh's own material from being
  // recoloured for everything else that uses it. BatchProps groups by material pointer, so this
  // sharing also decides how many submeshes a batch needs.
  gfx::MaterialPtr Get(const gfx::MaterialPtr& base, const Color& color) {
    // Alpha is left out of the key because the document's colours are read with alpha fixed at 1.
    // The base pointer is part of it, so two meshes with different materials do not share a paint.
    const auto key = std::make_tuple(base.get(), color.r, color.g, color.b);
    auto& slot = made_[key];
    if (!slot) {
      slot = std::make_shared<gfx::Material>(*base);
      slot->SetBaseColor(color);
    }
    return slot;
  }

 private:
  std::map<std::tuple<const gfx::Material*, float, float, float>, gfx::MaterialPtr> made_;
};

// The static props drawn as one mesh per material and ground cell: hundreds of buildings, lights and trees would
// otherwise cost as many draw calls each, every frame and again in the shadow pass. Each prop keeps its object and
// its renderer, switched off, so that what looks a prop up by name or material still finds it; the cells keep the
// props' own (shared) materials, so a change to one (the windows lit at night) shows on the batch.
void BatchProps(engine::Runtime& rt, SceneObject& props, SceneObject& root) {
  constexpr float kCellMetres = 150;
  struct Part {
    gfx::MaterialPtr material;
    std::vector<std::uint32_t> indices;
  };
  struct Cell {
    std::shared_ptr<gfx::Mesh> mesh = std::make_shared<gfx::Mesh>();
    std::vector<Part> parts;  // in the order their materials first came, so that a build is the same every time
  };
  std::map<std::pair<int, int>, Cell> cells;
  for (SceneObject* prop : props.Children()) {
    auto* renderer = prop->GetComponent<gfx::MeshRenderer>();
    if (!renderer || !renderer->Enabled() || !renderer->GetMesh() || renderer->GetMesh()->Empty()) continue;
    const gfx::Mesh& mesh = *renderer->GetMesh();
    const Vec3 position = prop->WorldPosition(), scale = prop->WorldScale();
    const Quat rotation = prop->WorldRotation();
    auto inverse = [](float v) { return v != 0 ? 1 / v : 0.0f; };
    const Vec3 inverseScale{inverse(scale.x), inverse(scale.y), inverse(scale.z)};
    Cell& cell = cells[{static_cast<int>(std::floor(position.x / kCellMetres)),
                        static_cast<int>(std::floor(position.z / kCellMetres))}];
    gfx::Mesh& out = *cell.mesh;
    // Every vertex of the prop once, then each submesh's triangles into its material's part.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
      const Vec3 p = mesh.positions[v];
      out.positions.push_back(position + rotation * Vec3{p.x * scale.x, p.y * scale.y, p.z * scale.z});
      const Vec3 n = mesh.normals[v];
      out.normals.push_back(
          (rotation * Vec3{n.x * inverseScale.x, n.y * inverseScale.y, n.z * inverseScale.z}).Normalized());
      out.uvs.push_back(mesh.uvs[v]);
      out.bounds.Encapsulate(out.positions.back());
    }
    for (std::size_t s = 0; s < mesh.submeshes.size(); ++s) {
      const gfx::Submesh& sub = mesh.submeshes[s];
      const gfx::MaterialPtr material = renderer->MaterialAt(s);
      if (!material || sub.indexCount == 0) continue;
      auto part =
          std::find_if(cell.parts.begin(), cell.parts.end(), [&](const Part& p) { return p.material == material; });
      if (part == cell.parts.end()) part = cell.parts.insert(cell.parts.end(), Part{material, {}});
      for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; ++i)
        part->indices.push_back(base + mesh.indices[i]);
    }
    renderer->SetEnabled(false);
  }
  if (cells.empty()) return;
  SceneObject& batches = Child(rt, "Batches", root);
  int n = 0;
  for (auto& [key, cell] : cells) {
    gfx::Mesh& mesh = *cell.mesh;
    mesh.name = "batch/props";
    for (Part& part : cell.parts) {
      gfx::Submesh sub;
      sub.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
      sub.indexCount = static_cast<std::uint32_t>(part.indices.size());
      sub.material = static_cast<std::uint32_t>(mesh.materials.size());
      mesh.indices.insert(mesh.indices.end(), part.indices.begin(), part.indices.end());
      mesh.submeshes.push_back(sub);
      mesh.materials.push_back(part.material);
    }
    Child(rt, "Batch_" + std::to_string(n++), batches).AddComponent<gfx::MeshRenderer>(gfx::MeshPtr(cell.mesh));
  }
}

// Walls round the ground the chapter stands on, so that no car leaves the world: solid, taller than a car can jump,
// reaching below the lowest ground, and drawn as a concrete barrier so a player sees the edge coming.
void BuildBoundary(engine::Runtime& rt, SceneObject& statics, const Vec3& lo, const Vec3& hi) {
  SceneObject& walls = Child(rt, "Boundary", statics);
  const float bottom = lo.y - kWallBelow, top = hi.y + kWallHeight;
  const float midY = (bottom + top) / 2, height = top - bottom;
  const float midX = (lo.x + hi.x) / 2, midZ = (lo.z + hi.z) / 2;
  const float spanX = hi.x - lo.x + 2 * kWallThickness, spanZ = hi.z - lo.z + 2 * kWallThickness;
  const std::array<std::pair<Vec3, Vec3>, 4> sides = {{
      {{lo.x - kWallThickness / 2, midY, midZ}, {kWallThickness, height, spanZ}},
      {{hi.x + kWallThickness / 2, midY, midZ}, {kWallThickness, height, spanZ}},
      {{midX, midY, lo.z - kWallThickness / 2}, {spanX, height, kWallThickness}},
      {{midX, midY, hi.z + kWallThickness / 2}, {spanX, height, kWallThickness}},
  }};
  gfx::MeshPtr cube = gfx::LoadMesh(rt, kWallMesh);
  for (std::size_t i = 0; i < sides.size(); ++i) {
    SceneObject& wall = Child(rt, "Wall_" + std::to_string(i), walls, sides[i].first);
    wall.AddComponent<engine::BoxCollider>(sides[i].second);
    if (cube->Empty()) continue;  // the library has logged why; the wall still holds
    SceneObject& look = Child(rt, "Look", wall);
    look.SetLocalScale(sides[i].second);
    look.AddComponent<gfx::MeshRenderer>(cube).OwnMaterial(0)->SetBaseColor(kWallColor);
  }
}

void BuildStatic(engine::Runtime& rt, const WorldDoc& doc, SceneObject& root, const gfx::MeshPtr& terrain,
                 WorldBuild& out) {
  SceneObject& statics = Child(rt, "Static", root);
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  auto extend = [&](const Vec3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  };
  if (doc.ground) {
    SceneObject& ground = Child(rt, "Ground", statics, doc.ground->center);
    ground.AddComponent<engine::BoxCollider>(doc.ground->size);
    const Vec3 half = doc.ground->size * 0.5f;
    extend({doc.ground->center.x - half.x, doc.ground->center.y + half.y, doc.ground->center.z - half.z});
    extend({doc.ground->center.x + half.x, doc.ground->center.y + half.y, doc.ground->center.z + half.z});
  }
  if (terrain) {
    LaySurfaceTextures(*terrain);
    SceneObject& t = Child(rt, "Terrain", statics);
    t.AddComponent<gfx::MeshRenderer>(terrain);
    if (doc.terrainGrid) {
      // The same ground as the mesh, as a grid of heights: contacts look up only the cells a shape covers.
      auto field = std::make_shared<engine::Heightfield>();
      field->columns = doc.terrainGrid->columns;
      field->rows = doc.terrainGrid->rows;
      field->cellSize = doc.terrainGrid->cell;
      field->heights = doc.terrainGrid->heights;
      SceneObject& grid = Child(rt, "Heightfield", statics, doc.terrainGrid->origin);
      grid.AddComponent<engine::HeightfieldCollider>(std::move(field));
    } else {
      t.AddComponent<engine::TriangleMeshCollider>(terrain->positions, terrain->indices);
    }
    for (const Vec3& p : terrain->positions) extend(p);
  }
  if (lo.x <= hi.x) {
    out.boundsMin = lo;
    out.boundsMax = hi;
    BuildBoundary(rt, statics, lo, hi);
  }
  for (std::size_t i = 0; i < doc.boxes.size(); ++i) {
    const WorldDoc::Box& b = doc.boxes[i];
    SceneObject& o = Child(rt, "Box_" + std::to_string(i), statics, b.center);
    if (b.yaw != 0) o.SetLocalRotation(Yaw(b.yaw));
    o.AddComponent<engine::BoxCollider>(b.size);
  }

  SceneObject& props = Child(rt, "Props", root);
  Paints paints;
  for (std::size_t i = 0; i < doc.props.size(); ++i) {
    const WorldDoc::Prop& p = doc.props[i];
    gfx::MeshPtr mesh = gfx::LoadMesh(rt, p.mesh);
    LaySurfaceTextures(*mesh);
    SceneObject& o = Child(rt, "Prop_" + std::to_string(i), props, p.position);
    o.SetLocalRotation(Yaw(p.yaw));
    o.SetLocalScale(p.scale);
    auto& renderer = o.AddComponent<gfx::MeshRenderer>(mesh);
    if (mesh->Empty()) continue;  // the library has logged why
    if (p.color) renderer.SetMaterial(0, paints.Get(renderer.Materials()[0], *p.color));
    if (p.windows) {
      const std::size_t w = SubmeshNamed(*mesh, "Windows");
      if (w == mesh->submeshes.size()) continue;
      if (!out.cityBuildings) {
        out.cityBuildings = std::make_shared<gfx::Material>(*renderer.Materials()[w]);
        out.cityBuildings->SetName("CityBuildings");
      }
      renderer.SetMaterial(w, out.cityBuildings);
    }
  }
}

void BuildTraffic(engine::Runtime& rt, const WorldDoc& doc, SceneObject& root, WorldBuild& out) {
  SceneObject& traffic = Child(rt, "Traffic", root);
  gfx::MeshPtr mesh = gfx::LoadMesh(rt, kTrafficMesh);
  // If no submesh is called Body this equals the submesh count, and the painting below is passed
  // over.
  const std::size_t body = mesh->Empty() ? 0 : SubmeshNamed(*mesh, "Body");
  for (std::size_t i = 0; i < doc.traffic.size(); ++i) {
    const WorldDoc::Traffic& path = doc.traffic[i];
    // Points 0 and 1 can be read unchecked because ParseWorldDoc refuses a path with fewer than
    // two. The car starts on the first, facing the second.
    SceneObject& car = Child(rt, "TrafficCar_" + std::to_string(i), traffic, path.points[0]);
    car.SetTag("TrafficCar");
    car.LookAt(path.points[1]);
    auto& renderer = car.AddComponent<gfx::MeshRenderer>(mesh);
    // The cars share one mesh, so the colour goes on the material from OwnMaterial and not on the
    // mesh's. Paints repeat after six: car 7 takes paint 1.
    if (body < mesh->submeshes.size())
      renderer.OwnMaterial(body)->SetBaseColor(kTrafficPaint[i % kTrafficPaint.size()]);
    auto& rb = car.AddComponent<engine::PhysicsBody>(kTrafficMassKg, true);
    // The path mover places the car, so gravity must not pull it off its path.
    rb.SetUseGravity(false);
    // The object's origin is at ground level, so the box is raised by half its height, 0.75 m, to
    // stand on it.
    car.AddComponent<engine::BoxCollider>(kTrafficBox, Vec3{0, kTrafficBox.y / 2, 0});
    auto& mover = car.AddComponent<engine::media::WaypointPathMover>();
    mover.SetPoints(path.points);
    mover.SetLoop(path.loop);
    mover.SetSpeed(path.speed);
    mover.SetStartOnActivate(true);
    // Comes after the points, loop and speed are set, so that the mover starts with its full path.
    mover.Start();
    out.trafficCars.push_back(car.Handle());
  }
}

// The pool's looks: its models, each car painted on its own.
constexpr std::array<const char*, 5> kPoolModels = {"meshes/traffic_car", "meshes/traffic_sedan", "meshes/traffic_van",
                                                    "meshes/traffic_wagon", "meshes/traffic_coupe"};
constexpr std::array<Color, 10> kPoolPaint = {{{0.3f, 0.45f, 0.75f, 1},
                                               {0.75f, 0.15f, 0.12f, 1},
                                               {0.85f, 0.85f, 0.88f, 1},
                                               {0.15f, 0.35f, 0.2f, 1},
                                               {0.35f, 0.35f, 0.38f, 1},
                                               {0.6f, 0.45f, 0.25f, 1},
                                               {0.1f, 0.1f, 0.12f, 1},
                                               {0.55f, 0.1f, 0.35f, 1},
                                               {0.2f, 0.55f, 0.6f, 1},
                                               {0.9f, 0.6f, 0.15f, 1}}};

// Everything the pool needs is read before anything is made: a refused traffic leaves the chapter without a pool.
bool BuildTrafficPool(engine::Runtime& rt, const WorldDoc& doc, const std::shared_ptr<const engine::RoadNetwork>& roads,
                      SceneObject& root, WorldBuild& out) {
  if (!doc.trafficPool) return true;
  TrafficFlow::Settings settings;
  settings.cars = doc.trafficPool->cars;
  settings.laneOffset = doc.trafficPool->laneOffset;
  settings.speedLimit = doc.trafficPool->speedLimit;
  settings.spawnMin = doc.trafficPool->spawnMin;
  settings.spawnMax = doc.trafficPool->spawnMax;
  settings.removeRadius = doc.trafficPool->removeRadius;
  settings.seed = 20270104;  // its own draws, so that the traffic leaves the game's random numbers alone
  std::vector<TrafficFlow::Junction> junctions;
  for (const WorldDoc::Junction& j : doc.junctions)
    junctions.push_back(
        {j.node,
         j.control == WorldDoc::Control::Signals ? TrafficFlow::Control::Signals : TrafficFlow::Control::GiveWay,
         j.major, j.reach});
  std::string error;
  std::unique_ptr<TrafficFlow> flow = TrafficFlow::Make(roads, junctions, settings, &error);
  if (!flow) {
    rt.Log("Traffic pool not built: " + error);
    return false;
  }
  SceneObject& pool = Child(rt, "TrafficPool", root);
  auto& system = pool.AddComponent<TrafficSystem>();
  for (int i = 0; i < settings.cars; ++i) {
    SceneObject& car = rt.CreateObject("PoolCar_" + std::to_string(i), &pool, false);
    car.SetTag("TrafficCar");
    car.SetLayer(kTrafficPoolLayer);
    gfx::MeshPtr mesh = gfx::LoadMesh(rt, kPoolModels[static_cast<std::size_t>(i) % kPoolModels.size()]);
    auto& renderer = car.AddComponent<gfx::MeshRenderer>(mesh);
    if (!mesh->Empty()) {
      const std::size_t body = SubmeshNamed(*mesh, "Body");
      if (body < mesh->submeshes.size())
        renderer.OwnMaterial(body)->SetBaseColor(kPoolPaint[static_cast<std::size_t>(i * 7) % kPoolPaint.size()]);
    }
    auto& rb = car.AddComponent<engine::PhysicsBody>(kTrafficMassKg, true);
    rb.SetUseGravity(false);
    car.AddComponent<engine::BoxCollider>(kTrafficBox, Vec3{0, kTrafficBox.y / 2, 0});
    auto& bumper = car.AddComponent<TrafficCarBumper>();
    bumper.traffic = pool.Handle();
    bumper.slot = static_cast<std::size_t>(i);
    system.cars.push_back(car.Handle());
    out.poolCars.push_back(car.Handle());
  }
  // A pole at the right of each line with a light, facing the cars that stop there, with its lamp (lit by the
  // traffic system in the light's colour); the pole is a prop like any other.
  SceneObject& props = *root.FindChild("Props");
  gfx::MeshPtr pole = gfx::LoadMesh(rt, kTrafficLightMesh);
  gfx::MeshPtr lamp = gfx::LoadMesh(rt, kLampMesh);
  for (std::size_t lane = 0; lane < flow->Segments().size(); ++lane) {
    const TrafficFlow::Segment& seg = flow->Segments()[lane];
    if (seg.connector || seg.junction < 0) continue;
    const TrafficFlow::Junction& j = flow->Junctions()[static_cast<std::size_t>(seg.junction)];
    if (j.control != TrafficFlow::Control::Signals) continue;
    const Vec3 along = (seg.points.back() - seg.points.front()).Normalized();
    const Vec3 right{along.z, 0, -along.x};
    // The kerb of the widest road at the junction: its stop line lies kStopLineBeyondKerb past the kerb line.
    const float kerb = j.reach - kStopLineBeyondKerb;
    SceneObject& o = Child(rt, "TrafficLight_" + std::to_string(lane), props,
                           seg.points.back() + right * (kerb + kPoleOffKerb - settings.laneOffset));
    o.SetLocalRotation(Quat::LookRotation(along * -1.0f, {0, 1, 0}));
    o.AddComponent<gfx::MeshRenderer>(pole);
    SceneObject& head = rt.CreateObject("Lamp", &o, false);
    head.SetLocalPosition(kLampAt);
    head.SetLocalScale(kLampSize);
    auto& lit = head.AddComponent<gfx::MeshRenderer>(lamp);
    if (!lamp->Empty()) lit.SetMaterial(0, system.lampRed);
    system.lamps.push_back({head.Handle(), head.WorldPosition(), lane, TrafficFlow::Light::Red});
  }
  // The people on the pavements, on the traffic's lights.
  if (doc.walkers > 0 && !doc.pavements.empty()) {
    std::vector<PedestrianFlow::Block> blocks;
    for (const WorldDoc::Area& a : doc.pavements) blocks.push_back({a.minX, a.minZ, a.maxX, a.maxZ});
    PedestrianFlow::Settings walking;
    walking.walkers = doc.walkers;
    system.people = std::make_unique<PedestrianFlow>(blocks, *flow, walking);
    for (int i = 0; i < doc.walkers; ++i) {
      SceneObject& figure = rt.CreateObject("Walker_" + std::to_string(i), &pool, false);
      figure.SetTag("Pedestrian");
      figure.AddComponent<gfx::MeshRenderer>(
          gfx::LoadMesh(rt, kFigures[static_cast<std::size_t>(i) % kFigures.size()]));
      figure.AddComponent<engine::media::Animation>().AddClip("Walk", kWalkAnimation);
      system.figures.push_back(figure.Handle());
    }
  }
  system.flow = std::move(flow);
  engine::PhysicsWorld::Of(rt).SetLayersCollide(kTrafficPoolLayer, kMarkerLayer, false);
  engine::PhysicsWorld::Of(rt).SetLayersCollide(kTrafficPoolLayer, kWatchZoneLayer, false);
  out.trafficPool = pool.Handle();
  return true;
}

void BuildPedestrians(engine::Runtime& rt, const WorldDoc& doc, SceneObject& root, WorldBuild& out) {
  SceneObject& spots = Child(rt, "Pedestrians", root);
  for (std::size_t i = 0; i < doc.pedestrians.size(); ++i) {
    SceneObject& spot = Child(rt, "PedestrianSpot_" + std::to_string(i), spots, doc.pedestrians[i]);
    spot.SetTag("Pedestrian");
    spot.SetLayer(kMarkerLayer);
    SceneObject& figure = rt.CreateObject("Figure", &spot, false);
    figure.AddComponent<gfx::MeshRenderer>(gfx::LoadMesh(rt, kFigures[i % kFigures.size()]));
    spot.AddComponent<engine::BoxCollider>(kSpotTrigger, Vec3{0, kSpotTrigger.y / 2, 0}, true);
    out.pedestrians.push_back(spot.Handle());
  }
}

// The returned build carries nothing but the error, which is also logged, so Ok() is false and its
// handles are empty.
WorldBuild Refuse(engine::Runtime& rt, const std::string& chapter, const std::string& why) {
  WorldBuild out;
  out.error = "World \"" + chapter + "\" refused: " + why;
  rt.Log(out.error);
  return out;
}

}  // namespace

WorldBuild BuildWorld(engine::Runtime& rt, const std::string& chapter, SceneObject* parent) {
  if (chapter != "city" && chapter != "offroad" && chapter != "parking") return Refuse(rt, chapter, "no such chapter");
  const std::string name = "world/" + chapter;
  const auto text = rt.Content().LoadText(name);
  if (!text) return Refuse(rt, chapter, name + ".json not found in the content folder");
  std::string error;
  const auto doc = ParseWorldDoc(*text, &error);
  if (!doc) return Refuse(rt, chapter, error);

  // Everything that can refuse the chapter is read before the first object is made.
  auto roads = engine::LoadRoadNetwork(rt, doc->roadNetwork);
  if (!roads) return Refuse(rt, chapter, "road network \"" + doc->roadNetwork + "\" could not be loaded");
  for (std::size_t i = 0; i < doc->junctions.size(); ++i)
    if (doc->junctions[i].node >= roads->Nodes().size())
      return Refuse(rt, chapter,
                    "junctions[" + std::to_string(i) + "] names node " + std::to_string(doc->junctions[i].node) +
                        ", which the road network lacks");
  gfx::MeshPtr terrain;
  if (!doc->terrainMesh.empty()) {
    terrain = gfx::LoadMesh(rt, doc->terrainMesh);
    if (terrain->Empty()) return Refuse(rt, chapter, "terrain mesh \"" + doc->terrainMesh + "\" could not be loaded");
  }

  WorldBuild out;
  out.roads = std::move(roads);
  SceneObject& root = rt.CreateObject("World_" + chapter, parent);
  out.root = root.Handle();
  BuildStatic(rt, *doc, root, terrain, out);

  SceneObject& sun = Child(rt, "Sun", root);
  sun.SetLocalRotation(Quat::FromEuler(doc->sunRotation));
  sun.AddComponent<gfx::DirectionalLight>(doc->sunColor, doc->sunIntensity);
  out.sun = sun.Handle();

  BuildTraffic(rt, *doc, root, out);
  BuildTrafficPool(rt, *doc, out.roads, root, out);
  // The props, the traffic lights' poles among them, drawn through a few batches.
  BatchProps(rt, *root.FindChild("Props"), root);
  if (!doc->viewpoints.empty()) {
    SceneObject& views = Child(rt, "Viewpoints", root);
    for (const WorldDoc::Viewpoint& v : doc->viewpoints) {
      SceneObject& o = Child(rt, v.name, views, v.position);
      o.SetLocalRotation(Yaw(v.yaw));
      out.viewpoints.push_back(o.Handle());
    }
  }
  BuildPedestrians(rt, *doc, root, out);

  out.map = doc->map;
  out.districts = doc->districts;
  out.junctions = doc->junctions;
  out.trafficRules = doc->trafficPool;
  if (doc->ambient) out.ambient = *doc->ambient;
  if (doc->fogColor) {
    out.hasFog = true;
    out.fogColor = *doc->fogColor;
    out.fogDensity = doc->fogDensity;
  }
  ApplyWorldLighting(rt, out);
  return out;
}

std::vector<gfx::MaterialPtr> NightLightMaterials(engine::Runtime& rt) {
  static constexpr std::array<const char*, 16> kLitMeshes = {
      "meshes/street_light", "meshes/traffic_car",   "meshes/traffic_coupe", "meshes/traffic_sedan",
      "meshes/traffic_van",  "meshes/traffic_wagon", "meshes/police_car",    "meshes/other_car",
      "meshes/taxi_1",       "meshes/taxi_2",        "meshes/taxi_3",        "meshes/taxi_4",
      "meshes/taxi_5",       "meshes/taxi_6",        "meshes/taxi_7",        "meshes/taxi_8"};
  const Color kTailGlow{0.9f, 0.05f, 0.03f, 1};
  std::vector<gfx::MaterialPtr> out;
  gfx::MeshLibrary& library = gfx::MeshLibrary::Of(rt);
  for (const char* name : kLitMeshes) {
    if (!library.IsLoaded(name)) continue;
    for (const gfx::MaterialPtr& material : library.Get(rt, name)->materials) {
      if (!material) continue;
      const std::string& kind = material->Name();
      if (kind != "Lamp" && kind != "Lights" && kind != "Tail") continue;
      const Color e = material->EmissionColor();
      if (kind == "Tail" && e.r + e.g + e.b <= 0) material->SetEmissionColor(kTailGlow);
      if (std::find(out.begin(), out.end(), material) == out.end()) out.push_back(material);
    }
  }
  return out;
}

void ApplyWorldLighting(engine::Runtime& rt, const WorldBuild& world) {
  auto& env = gfx::Environment::Of(rt);
  env.ambientColor = world.ambient;
  // Written even when false, so that a chapter without fog switches off the fog of the one before
  // it. The old colour and density may then stay, as the fog is disabled.
  env.fog.enabled = world.hasFog;
  if (world.hasFog) {
    env.fog.color = world.fogColor;
    env.fog.mode = gfx::FogMode::ExponentialSquared;
    env.fog.density = world.fogDensity;
  }
}

// Runs the callback at once, in the order the cars were built, and skips cars whose objects are
// gone.
void AddTrafficComponents(const WorldBuild& world, const std::function<void(SceneObject& car)>& addComponents) {
  for (const engine::ObjectRef& car : world.trafficCars)
    if (SceneObject* o = car.Get()) addComponents(*o);
}

void AddPedestrianComponents(const WorldBuild& world, const std::function<void(SceneObject& spot)>& addComponents) {
  for (const engine::ObjectRef& spot : world.pedestrians)
    if (SceneObject* o = spot.Get()) addComponents(*o);
}

}  // namespace taxi
