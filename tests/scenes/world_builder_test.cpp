// BuildWorld on the real chapters in fresh runtimes, and its refusals on broken content.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>

#include "content_fixture.h"
#include "platform/graphics/directional_light.h"
#include "platform/graphics/environment.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/media/animation.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime.h"
#include "ride/traffic_system.h"
#include "scenes/world_builder.h"
#include "scenes/world_content.h"

namespace taxi::test {
namespace {

using engine::Vec3;

// Takes the path as closed: the modulo joins the last point back to the first, as a looping
// traffic car drives it. The result is the distance to the nearest point on any of its segments,
// or infinity for an empty path.
float DistanceToPath(const Vec3& p, const std::vector<Vec3>& path) {
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < path.size(); ++i) {
    const Vec3& a = path[i];
    const Vec3& b = path[(i + 1) % path.size()];
    const Vec3 ab = b - a;
    // The dot products give how far along the segment p falls, and the clamp keeps the foot
    // between its ends. For p (3, 0, 4) and a segment from the origin to (10, 0, 0), t = 30 / 100
    // = 0.3, the foot is (3, 0, 0) and the distance 4. The floor of 1e-6 keeps two equal points
    // from dividing by zero.
    const float t = std::clamp(Vec3::Dot(p - a, ab) / std::max(Vec3::Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    best = std::min(best, Vec3::Distance(a + ab * t, p));
  }
  return best;
}

// Holds the chapter twice: doc_ is the parsed document, the source of the expected counts and
// paths, and world_ is what BuildWorld made of the same chapter. The runtime is declared first, so
// it is destroyed last, after the build that came out of it.
class BuiltChapter : public testing::TestWithParam<Chapter> {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use doc_ and world_
  // without checking them again.
  void SetUp() override {
    std::string error;
    auto doc = ParseWorldDoc(ReadText(ContentDir() / "world" / (GetParam().name + ".json")), &error);
    ASSERT_TRUE(doc) << error;
    doc_ = std::move(*doc);
    world_ = BuildWorld(rt_, GetParam().name, nullptr);
    ASSERT_TRUE(world_.Ok()) << world_.error;
  }

  engine::Runtime rt_;
  WorldDoc doc_;
  WorldBuild world_;
};

TEST_P(BuiltChapter, MakesTheSunTheRoadsAndEveryPart) {
  ASSERT_TRUE(world_.root);
  EXPECT_EQ(world_.root->Name(), "World_" + GetParam().name);
  ASSERT_TRUE(world_.sun);
  auto* sun = world_.sun->GetComponent<engine::graphics::DirectionalLight>();
  ASSERT_NE(sun, nullptr);
  // For a direction of unit length, -0.3 puts the sun about 17 degrees above the horizon at the
  // lowest; the strict -1 rules out a sun straight overhead.
  EXPECT_GT(sun->Direction().y, -1.0f);
  EXPECT_LT(sun->Direction().y, -0.3f) << "the sun shines down";
  ASSERT_TRUE(world_.roads);
  EXPECT_EQ(world_.roads->Nodes().size(), ReadRoads(GetParam().roads)->Nodes().size());
  EXPECT_EQ(world_.trafficCars.size(), doc_.traffic.size());
  EXPECT_EQ(world_.pedestrians.size(), doc_.pedestrians.size());
  // The props, and a traffic light's pole at each line with a light.
  const auto* pool = world_.trafficPool ? world_.trafficPool->GetComponent<TrafficSystem>() : nullptr;
  // A chapter without a traffic pool has no lamps to add, so there the count is the document's
  // props alone.
  EXPECT_EQ(world_.root->FindChild("Props")->ChildCount(), doc_.props.size() + (pool ? pool->lamps.size() : 0));
  EXPECT_EQ(engine::graphics::Environment::Of(rt_).ambientColor, world_.ambient);
}

TEST_P(BuiltChapter, KeepsTheStaticWorldToAFewColliders) {
  rt_.Frame(0.05);  // bodies join the simulation at its first step
  auto* physics = engine::PhysicsWorld::Find(rt_);
  ASSERT_NE(physics, nullptr);
  // The boxes, the ground or terrain, and the four walls at the world's edge.
  const std::size_t statics = doc_.boxes.size() + (doc_.ground ? 1 : 0) + (doc_.terrainMesh.empty() ? 0 : 1) + 4;
  // Each traffic car and each pedestrian spot adds exactly one collider. The sum has no term for
  // the pool's cars or the walkers' figures, so a collider from one of them in this first step
  // breaks the equality. With 12 boxes, a ground and no terrain, statics is 12 + 1 + 0 + 4 = 17,
  // and the check below then needs at least 180 props.
  EXPECT_EQ(physics->ColliderCount(), statics + doc_.traffic.size() + doc_.pedestrians.size());
  // Colliders for blocks and walls, never one per building or tree.
  EXPECT_LT(statics, doc_.props.size() / 10);
  // Only the traffic cars have a body; static boxes, walls and pedestrian spots are colliders
  // without one. The raycast tests lean on this when they take a null body for a static surface.
  EXPECT_EQ(physics->BodyCount(), doc_.traffic.size());
}

TEST_P(BuiltChapter, SpotsHoldATriggerAndAHiddenFigure) {
  for (const auto& spot : world_.pedestrians) {
    ASSERT_TRUE(spot);
    auto* trigger = spot->GetComponent<engine::BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->IsTrigger());
    ASSERT_GE(spot->ChildCount(), 1u);
    // The figure has to be the spot's first child, and inactive as built; its renderer and mesh
    // must be there all the same.
    EXPECT_FALSE(spot->Child(0)->ActiveSelf());
    auto* figure = spot->Child(0)->GetComponent<engine::graphics::MeshRenderer>();
    ASSERT_NE(figure, nullptr);
    EXPECT_FALSE(figure->GetMesh()->Empty());
  }
}

TEST_P(BuiltChapter, TrafficCarsDriveAlongTheirLoops) {
  // Taken before the first frame, so the distance below covers the whole drive.
  std::vector<Vec3> start;
  for (const auto& car : world_.trafficCars) start.push_back(car->WorldPosition());
  const int frames = 150;
  for (int i = 0; i < frames; ++i) rt_.Frame(1.0 / 60);
  for (std::size_t i = 0; i < world_.trafficCars.size(); ++i) {
    SCOPED_TRACE("car " + std::to_string(i));
    const auto& car = world_.trafficCars[i];
    auto* mover = car->GetComponent<engine::media::WaypointPathMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_TRUE(mover->Loop());
    auto* body = car->GetComponent<engine::PhysicsBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematic());
    // 2.5 s at the path's speed: a car that turned a corner has come less far in a straight line.
    const float driven = Vec3::Distance(start[i], car->WorldPosition());
    // The factor leaves room for one right-angled corner. At 8 m/s a car covers 20 m of path and
    // has to end 12 m from its start; a right angle halfway still leaves about 14 m.
    EXPECT_GT(driven, doc_.traffic[i].speed * 2.5f * 0.6f);
    EXPECT_LT(DistanceToPath(car->WorldPosition(), doc_.traffic[i].points), 0.3f);
  }
}

// The level points stand on something a raycast car's wheels can touch, at the height the level gives.
TEST_P(BuiltChapter, GroundIsUnderEveryLevelPoint) {
  auto& physics = engine::PhysicsWorld::Of(rt_);
  // No frame has run in this test, so the objects' transforms are handed to the physics world
  // before the first ray.
  physics.SyncTransforms();
  const auto doc = ReadJson(GetParam().levels);
  for (const auto& l : doc["levels"]) {
    std::vector<Vec3> points = {V(l["spawn"]["position"]), V(l["otherStart"]["position"])};
    for (const auto& p : l["pickups"]) points.push_back(V(p["position"]));
    for (const auto& p : l["dropoffs"]) points.push_back(V(p["position"]));
    for (const Vec3& p : points) {
      // The ray covers 20 m above the point to 20 m below it and reports what it meets first, so a
      // roof or deck over a level point fails the height check just as a hole under it does.
      const auto hit = physics.Raycast(p + Vec3{0, 20, 0}, {0, -1, 0}, 40);
      ASSERT_TRUE(hit) << p.x << ", " << p.z;
      EXPECT_NEAR(hit->point.y, p.y, 0.6f) << p.x << ", " << p.z;
      EXPECT_EQ(hit->body, nullptr) << "a static surface, not a car";
    }
  }
}

// Every road of the network runs over a static surface (ground, terrain or the bridge deck) that a raycast car can
// climb: sampled every 5 m, the surface is there and rises or falls gently between samples.
TEST_P(BuiltChapter, RoadsRunOverGentleGround) {
  auto& physics = engine::PhysicsWorld::Of(rt_);
  physics.SyncTransforms();
  const auto& nodes = world_.roads->Nodes();
  for (const auto& road : world_.roads->Roads()) {
    const Vec3 a = nodes[road.from], b = nodes[road.to];
    // Rounding down makes the spacing 5 m or a little more: a road of 23 m gets 4 intervals of
    // 5.75 m. The minimum of 1 keeps a road shorter than 5 m from dividing by zero and still
    // samples both its ends.
    const int samples = std::max(1, static_cast<int>(road.length / 5));
    // Starts empty for each road, so the end of one road is never compared with the start of the
    // next.
    std::optional<Vec3> last;
    for (int k = 0; k <= samples; ++k) {
      const Vec3 p = Vec3::Lerp(a, b, static_cast<float>(k) / static_cast<float>(samples));
      const auto hit = physics.Raycast(p + Vec3{0, 15, 0}, {0, -1, 0}, 30);
      ASSERT_TRUE(hit) << "no ground at " << p.x << ", " << p.z;
      EXPECT_EQ(hit->body, nullptr);
      // The sample lies on the straight line between two nodes, while the ground may bend away
      // from it, so the height is held only loosely. The grade check below is the strict one.
      EXPECT_NEAR(hit->point.y, p.y, 3.0f) << p.x << ", " << p.z;
      if (last) {
        const float run = std::hypot(hit->point.x - last->x, hit->point.z - last->z);
        // Allows a 12 percent grade plus 16 cm for a small step: over a run of 5 m the surface may
        // change by at most 0.76 m. The run is measured between the hit points, on the level.
        EXPECT_LT(std::abs(hit->point.y - last->y), 0.12f * run + 0.16f)
            << "a step or a steep grade at " << p.x << ", " << p.z;
      }
      last = hit->point;
    }
  }
}

// The world has an edge the taxi cannot drive through: from the outermost road in each direction, a ray along the
// ground outwards meets something solid (a wall, a fence's wall, the ground rising) within 200 m.
TEST_P(BuiltChapter, AnEdgeStandsBeyondTheOutermostRoads) {
  auto& physics = engine::PhysicsWorld::Of(rt_);
  rt_.Frame(0.05);
  physics.SyncTransforms();
  const auto& nodes = world_.roads->Nodes();
  const Vec3 outwards[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& out : outwards) {
    const Vec3* far = &nodes[0];
    // The dot product with the outward axis ranks the nodes, so one loop serves all four
    // directions: going (-1, 0, 0), a node at x = -900 scores 900 and beats one at x = 20, which
    // scores -20.
    for (const Vec3& n : nodes)
      if (Vec3::Dot(n, out) > Vec3::Dot(*far, out)) far = &n;
    // Starts 0.8 m above the node so that the ray runs over the road surface instead of along it;
    // the distance check below then rejects a hit on the road itself.
    const auto hit = physics.Raycast(*far + Vec3{0, 0.8f, 0}, out, 200.0f);
    ASSERT_TRUE(hit) << "nothing beyond (" << far->x << ", " << far->z << ") going " << out.x << ", " << out.z;
    EXPECT_GT(hit->distance, 1.0f) << "not the road under the ray, going " << out.x << ", " << out.z;
  }
}

INSTANTIATE_TEST_SUITE_P(Chapters, BuiltChapter, testing::ValuesIn(Chapters()), ChapterName);

TEST(CityWorld, ShareOneWindowMaterialAcrossItsBuildings) {
  engine::Runtime rt;
  const WorldBuild world = BuildWorld(rt, "city");
  ASSERT_TRUE(world.Ok()) << world.error;
  ASSERT_TRUE(world.cityBuildings);
  EXPECT_EQ(world.cityBuildings->Name(), "CityBuildings");
  // Counts material slots, not props. The comparison is between pointers, so a copy of the
  // material that looks the same does not count: changing the one shared material has to reach all
  // these slots.
  int sharing = 0;
  for (engine::SceneObject* prop : world.root->FindChild("Props")->Children())
    for (const auto& m : prop->GetComponent<engine::graphics::MeshRenderer>()->Materials())
      sharing += m == world.cityBuildings;
  EXPECT_GT(sharing, 400);
}

TEST(CityWorld, LaysTheGeneratedSurfaceTexturesByWorldPositionOnItsGroundAndBuildings) {
  engine::Runtime rt;
  const WorldBuild world = BuildWorld(rt, "city");
  ASSERT_TRUE(world.Ok()) << world.error;
  std::set<std::string> textured;
  for (engine::SceneObject* prop : world.root->FindChild("Props")->Children())
    for (const auto& m : prop->GetComponent<engine::graphics::MeshRenderer>()->Materials()) {
      // Slots without a material or a texture are passed over, so a name gets into the set only
      // through a textured material. That is how the check on \"Windows\" below can tell that its
      // panes carry no texture.
      if (!m || m->Texture().empty()) continue;
      EXPECT_TRUE(m->IsKeywordEnabled(engine::graphics::Material::kWorldMappedKeyword)) << m->Name();
      // The texture's name is a path relative to the content folder, ending included, so the file
      // can be looked up directly.
      EXPECT_TRUE(std::filesystem::is_regular_file(rt.Content().Dir() / m->Texture())) << m->Texture();
      textured.insert(m->Name());
    }
  for (const char* surface : {"Asphalt", "Sidewalk", "Walls", "Roof", "Bark", "Lawn"})
    EXPECT_TRUE(textured.count(surface)) << surface;
  EXPECT_FALSE(textured.count("Windows")) << "the panes stay plain, to light up at night";
}

TEST(NightLights, AreTheLampsHeadAndTailLightsOfTheLoadedMeshesWithTheTailsGlowingRed) {
  engine::Runtime rt;
  // Has to come before the two LoadMesh calls: the function looks only at meshes already loaded in
  // this runtime.
  EXPECT_TRUE(NightLightMaterials(rt).empty()) << "nothing loaded yet";
  const engine::graphics::MeshPtr taxi = engine::graphics::LoadMesh(rt, "meshes/taxi_1");
  const engine::graphics::MeshPtr lamp = engine::graphics::LoadMesh(rt, "meshes/street_light");
  ASSERT_FALSE(taxi->Empty());
  ASSERT_FALSE(lamp->Empty());
  const std::vector<engine::graphics::MaterialPtr> lights = NightLightMaterials(rt);
  std::vector<std::string> names;
  for (const auto& m : lights) names.push_back(m->Name());
  std::sort(names.begin(), names.end());
  // The names are sorted first, so the order of the result does not matter, but the list must
  // match exactly: a material returned twice or an extra one from either mesh fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"Lamp", "Lights", "Tail"}));
  for (const auto& m : lights) {
    // The very materials the meshes draw with, so that switching one lights every car of the model.
    const bool shared = std::find(taxi->materials.begin(), taxi->materials.end(), m) != taxi->materials.end() ||
                        std::find(lamp->materials.begin(), lamp->materials.end(), m) != lamp->materials.end();
    EXPECT_TRUE(shared) << m->Name();
    if (m->Name() == "Tail") {
      EXPECT_GT(m->EmissionColor().r, 0.5f);
      EXPECT_LT(m->EmissionColor().g, 0.2f);
    }
  }
  EXPECT_FALSE(engine::graphics::MeshLibrary::Of(rt).IsLoaded("meshes/traffic_van")) << "it loads nothing itself";
  EXPECT_EQ(NightLightMaterials(rt).size(), lights.size()) << "a second call finds the same, the glow set once";
}

TEST(CityWorld, DrawsItsPropsThroughAFewBatchesThatKeepTheirTrianglesAndMaterials) {
  engine::Runtime rt;
  const WorldBuild world = BuildWorld(rt, "city");
  ASSERT_TRUE(world.Ok()) << world.error;
  // Props and batches are counted apart and must agree. A prop left out of the batches lowers the
  // second sum, and one merged twice raises it.
  std::size_t propTriangles = 0;
  for (engine::SceneObject* prop : world.root->FindChild("Props")->Children()) {
    auto* renderer = prop->GetComponent<engine::graphics::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->Enabled()) << prop->Name() << " would be drawn twice";
    propTriangles += renderer->GetMesh()->TriangleCount();
  }
  engine::SceneObject* batches = world.root->FindChild("Batches");
  ASSERT_NE(batches, nullptr);
  // With 1000 props there may be at most 99 batches.
  EXPECT_LT(batches->ChildCount(), world.root->FindChild("Props")->ChildCount() / 10) << "one draw for many props";
  std::size_t batchTriangles = 0;
  bool windows = false;
  engine::graphics::Bounds all;
  for (engine::SceneObject* batch : batches->Children()) {
    auto* renderer = batch->GetComponent<engine::graphics::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->Enabled());
    const engine::graphics::Mesh& mesh = *renderer->GetMesh();
    batchTriangles += mesh.TriangleCount();
    // Joining meshes means shifting indices: index 3 of a mesh placed after 250 vertices becomes
    // 253. An index at or past the number of positions would read outside the vertex data.
    for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.positions.size());
    for (const auto& m : renderer->Materials()) windows = windows || m == world.cityBuildings;
    all.Encapsulate(renderer->WorldBounds());
  }
  EXPECT_EQ(batchTriangles, propTriangles);
  EXPECT_TRUE(windows) << "the night's lit windows reach the batches";
  // Placed where the props stand: every prop's own bounds lie inside the batches'.
  for (engine::SceneObject* prop : world.root->FindChild("Props")->Children()) {
    // Each corner is moved 1 cm inwards before the test, so rounding in the merged vertices does
    // not fail a prop that lies right on the edge of the batches' bounds.
    const engine::graphics::Bounds b = prop->GetComponent<engine::graphics::MeshRenderer>()->WorldBounds();
    // A prop whose mesh is empty has no bounds to place.
    if (b.Empty()) continue;
    EXPECT_TRUE(all.Contains(b.min + engine::Vec3{0.01f, 0.01f, 0.01f}) &&
                all.Contains(b.max - engine::Vec3{0.01f, 0.01f, 0.01f}))
        << prop->Name();
  }
}

// The pool in the scene: cars shown round the taxi where their traffic has them, kinematic, on the lanes' ground,
// facing the way they drive; in the simulation near the taxi only; a car the taxi hits stands.
TEST(CityWorld, KeepsItsTrafficPoolRoundTheTaxi) {
  engine::Runtime rt;
  const WorldBuild world = BuildWorld(rt, "city");
  ASSERT_TRUE(world.Ok()) << world.error;
  ASSERT_TRUE(world.trafficPool);
  ASSERT_GE(world.poolCars.size(), 40u);
  engine::SceneObject& taxi = rt.CreateObject("Taxi");
  taxi.SetTag("MyCar");
  taxi.SetWorldPosition({-450, 0.3f, 305});
  // Two seconds of game time, enough for the pool to fill round the taxi, which the checks below
  // take as given.
  for (int i = 0; i < 120; ++i) rt.Frame(1.0 / 60);
  auto* system = world.trafficPool->GetComponent<TrafficSystem>();
  ASSERT_NE(system, nullptr);
  ASSERT_TRUE(system->flow);
  const auto& cars = system->flow->Cars();
  int shown = 0, simulated = 0;
  // One index serves both lists: poolCars[i] is the scene object of cars[i] in the flow, and
  // CarHit further down takes the same index.
  for (std::size_t i = 0; i < world.poolCars.size(); ++i) {
    engine::SceneObject* car = world.poolCars[i].Get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->ActiveSelf(), cars[i].active) << i;
    if (!cars[i].active) continue;
    ++shown;
    EXPECT_LT(Vec3::Distance(car->WorldPosition(), system->flow->Position(cars[i])), 1e-3f);
    EXPECT_NEAR(car->WorldPosition().y, 0, 1e-3f);
    const Vec3 forward = car->WorldRotation() * Vec3{0, 0, 1};
    // A dot product of 0.99 lets the car's nose, its local +z, stray about 8 degrees from the
    // flow's heading.
    EXPECT_GT(Vec3::Dot(forward, system->flow->Heading(cars[i])), 0.99f);
    auto* body = car->GetComponent<engine::PhysicsBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematic());
    // Between 80 and 90 m either state is accepted, so the exact distance at which a body is
    // switched can lie anywhere in that band.
    const bool near = Vec3::Distance(car->WorldPosition(), taxi.WorldPosition()) < 80;
    if (near) {
      EXPECT_TRUE(body->Enabled()) << "near the taxi it can be touched";
    }
    if (Vec3::Distance(car->WorldPosition(), taxi.WorldPosition()) > 90) {
      EXPECT_FALSE(body->Enabled());
    }
    simulated += body->Enabled();
  }
  EXPECT_EQ(shown, static_cast<int>(world.poolCars.size())) << "the pool is full";
  EXPECT_GT(simulated, 0);
  EXPECT_LT(simulated, shown);

  // The lights' lamps near the taxi show their lines' lights; the far ones are not drawn.
  int lit = 0;
  ASSERT_GT(system->lamps.size(), 100u);
  for (const auto& lamp : system->lamps) {
    engine::SceneObject* o = lamp.object.Get();
    ASSERT_NE(o, nullptr);
    const float d = Vec3::Distance(o->WorldPosition(), taxi.WorldPosition());
    if (d > 170) {
      EXPECT_FALSE(o->ActiveSelf());
    }
    // Lamps from 150 to 170 m may be shown or not, so they are left out. A nearer lamp that is
    // hidden is skipped too, and the minimum count after the loop makes sure enough lamps were
    // really compared.
    if (d > 150 || !o->ActiveSelf()) continue;
    ++lit;
    const auto light = system->flow->LightOf(lamp.lane);
    const auto& shown = o->GetComponent<engine::graphics::MeshRenderer>()->Materials()[0];
    EXPECT_EQ(shown, light == TrafficFlow::Light::Green   ? system->lampGreen
                     : light == TrafficFlow::Light::Amber ? system->lampAmber
                                                          : system->lampRed);
    // On the pavement beside the line, not in the road.
    const Vec3 at = o->WorldPosition();
    // The height is set to 0 for the query, so that only the distance on the level counts and not
    // how high the lamp stands.
    EXPECT_GT(world.roads->Nearest({at.x, 0, at.z}).distance, 6.0f);
  }
  EXPECT_GT(lit, 4);

  // People round the taxi, each figure where its walker is, on the pavement, walking with its clip.
  ASSERT_TRUE(system->people);
  ASSERT_EQ(system->figures.size(), system->people->Walkers().size());
  int walking = 0;
  for (std::size_t i = 0; i < system->figures.size(); ++i) {
    const auto& w = system->people->Walkers()[i];
    engine::SceneObject* figure = system->figures[i].Get();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->ActiveSelf(), w.active);
    if (!w.active) continue;
    const Vec3 at = system->people->Position(w);
    // The figure stands 0.15 m above the position the flow gives, on crossings as well as on the
    // pavement.
    EXPECT_LT(Vec3::Distance(figure->WorldPosition(), at + Vec3{0, 0.15f, 0}), 1e-3f);
    if (!system->people->Ways()[w.way].crossing) {
      EXPECT_GT(world.roads->Nearest({at.x, 0, at.z}).distance, 6.0f) << "on the pavement, not in the road";
    }
    auto* anim = figure->GetComponent<engine::media::Animation>();
    ASSERT_NE(anim, nullptr);
    walking += anim->IsPlaying("Walk");
  }
  // The share is taken of all figures, hidden ones included: with 41 figures at least 21 must be
  // playing the clip. The others may be standing, as a walker waiting at a crossing does.
  EXPECT_GT(walking, static_cast<int>(system->figures.size()) / 2);

  // The list's size stands for \"none found\", which the assertion after the loop catches before
  // it is used as an index. The loop keeps the last car that matches.
  std::size_t moving = cars.size();
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (cars[i].active && cars[i].speed > 2) moving = i;
  ASSERT_LT(moving, cars.size());
  system->CarHit(moving);
  // Read after the hit and before any frame. At more than 2 m/s the car would otherwise come over
  // 4 m in the two seconds that follow, far beyond the millimetre allowed.
  const Vec3 before = world.poolCars[moving]->WorldPosition();
  for (int i = 0; i < 120; ++i) rt.Frame(1.0 / 60);
  EXPECT_LT(Vec3::Distance(before, world.poolCars[moving]->WorldPosition()), 1e-3f) << "it stands after the hit";
}

TEST(TrafficHook, ReachesEveryLiveCarOnce) {
  engine::Runtime rt;
  const WorldBuild world = BuildWorld(rt, "offroad");  // the chapter whose traffic drives fixed paths
  ASSERT_TRUE(world.Ok()) << world.error;
  // The handle of the destroyed car stays in trafficCars, so the list keeps its length and the
  // hook has to skip the dead entry; hence the minus one in the final count. The frame in between
  // lets the removal take effect.
  rt.Destroy(*world.trafficCars[0]);
  rt.Frame(1.0 / 60);
  int reached = 0;
  AddTrafficComponents(world, [&](engine::SceneObject& car) {
    EXPECT_EQ(car.Tag(), "TrafficCar");
    ++reached;
  });
  EXPECT_EQ(reached, static_cast<int>(world.trafficCars.size()) - 1);
}

// A content folder of its own, written per case.
class BrokenContent : public testing::Test {
 protected:
  // The folder carries the running test's name, so cases do not share files. In a parameterised
  // case that name contains a slash and the folder is nested, which create_directories copes with.
  // Anything left by an interrupted run is cleared first.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("taxi_world_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "world");
    std::filesystem::create_directories(dir_ / "roads");
    // The smallest network that loads: two nodes 100 m apart and one road between them. The
    // documents below name it without its ending, as \"roads/town\".
    Write("roads/town.json", R"({"nodes": [[0, 0, 0], [100, 0, 0]], "twoWay": [[0, 1]]})");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before a
  // build reads it. It creates no folders: a name must lie in one that SetUp made.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // The runtime lives only as long as this call, so whatever needs its scene is checked in here.
  // Callers should use the result for its error and its empty handles; a test that looks at built
  // objects needs a runtime of its own.
  WorldBuild Build(const std::string& chapter) {
    engine::Runtime::Options options;
    options.contentDir = dir_;
    engine::Runtime rt(std::move(options));
    WorldBuild w = BuildWorld(rt, chapter);
    if (!w.Ok()) {
      EXPECT_TRUE(rt.Roots().empty()) << "a refused world makes nothing";
    }
    return w;
  }

  std::filesystem::path dir_;
};

struct Refusal {
  const char* name;
  const char* chapter;
  const char* document;  // null: no file
  // A part of the message that has to appear somewhere after the fixed opening, not the whole
  // text.
  const char* expected;
};

// BrokenContent is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusedWorld : public BrokenContent, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedWorld, SaysWhyAndBuildsNothing) {
  if (GetParam().document) Write(std::string("world/") + GetParam().chapter + ".json", GetParam().document);
  const WorldBuild w = Build(GetParam().chapter);
  EXPECT_FALSE(w.Ok());
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // opening of the message: for \"city\" it must begin with World \"city\" refused: and then give
  // the reason.
  EXPECT_EQ(w.error.rfind(std::string("World \"") + GetParam().chapter + "\" refused: ", 0), 0u) << w.error;
  EXPECT_NE(w.error.find(GetParam().expected), std::string::npos) << w.error;
  EXPECT_FALSE(w.root);
  EXPECT_FALSE(w.roads);
}

// Each row is in order up to the one thing it breaks, so that the build gets as far as that check.
// The last two, for instance, carry a valid sun, and the terrain row also names the road network
// that SetUp writes.
const Refusal kRefusals[] = {
    {"UnknownChapter", "harbour", nullptr, "no such chapter"},
    {"MissingDocument", "city", nullptr, "world/city.json not found"},
    {"BrokenDocument", "city", R"({"roadNetwork": "roads/town", "sun": )", "parse"},
    {"MissingRoadNetwork", "city", R"({"roadNetwork": "roads/nowhere", "sun": {"rotation": [50, 0, 0]}})",
     "road network \"roads/nowhere\""},
    {"MissingTerrain", "offroad",
     R"({"roadNetwork": "roads/town", "sun": {"rotation": [50, 0, 0]}, "terrain": {"mesh": "meshes/gone"}})",
     "terrain mesh \"meshes/gone\""},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedWorld, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(BrokenContent, AMissingPropMeshIsDrawnAsNothingAndTheRestIsBuilt) {
  Write("world/city.json", R"({"roadNetwork": "roads/town", "sun": {"rotation": [50, 0, 0]},
    "ground": {"center": [0, -0.5, 0], "size": [200, 1, 200]},
    "props": [{"mesh": "meshes/gone", "position": [1, 0, 1]}],
    "traffic": [{"points": [[0, 0, 0], [100, 0, 0]], "loop": true, "speed": 5}]})");
  engine::Runtime::Options options;
  options.contentDir = dir_;
  // Built here and not through Build, because the checks below read the scene while its runtime is
  // still alive.
  engine::Runtime rt(std::move(options));
  const WorldBuild w = BuildWorld(rt, "city");
  ASSERT_TRUE(w.Ok()) << w.error;
  EXPECT_EQ(w.trafficCars.size(), 1u);
  auto* prop = w.root->FindChild("Props")->Child(0)->GetComponent<engine::graphics::MeshRenderer>();
  ASSERT_NE(prop, nullptr);
  // The renderer still holds a mesh, one without geometry, so code that goes through the props
  // need not expect a null pointer here.
  EXPECT_TRUE(prop->GetMesh()->Empty());
}

}  // namespace
}  // namespace taxi::test
