/*
 * Turns a parking document into the objects of the parking chapter. The text is first read and
 * checked in full into a ParkingDoc, so a bad document is turned down before any object is made.
 * The levels, each with its bay, obstacles and approach points, are then built under one inactive
 * root, and the barriers, gates and birds that the levels share under another. Last, the
 * controller gets the levels, the taxis, the camera and the fill indicator, and the chapter script
 * gets both roots in the slot of the parking mode.
 */
#include "scenes/parking_builder.h"

#include <cmath>
#include <initializer_list>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "modes/barrier_control.h"
#include "modes/barrier_trigger.h"
#include "modes/chapter_script.h"
#include "modes/eagle_trigger.h"
#include "modes/level_complete_handler.h"
#include "modes/level_fail_trigger.h"
#include "modes/level_parking_controller.h"
#include "modes/level_spawner.h"
#include "modes/parking_checker.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/json_depth.h"
#include "platform/json_document.h"
#include "platform/media/animator.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_rect.h"
#include "presentation/hud_builder.h"
#include "ride/vehicle_manager_controller.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

using Json = nlohmann::json;

// The layout itself nests 6 deep at most (document, levels, level, obstacles, obstacle, position),
// so 16 leaves room for growth.
constexpr int kMaxDepth = 16;
// Length of the chapter script's lists, which are indexed by game mode; it must stay above
// game_mode::kParking.
constexpr int kModeCount = 4;
constexpr int kFillerLayerOrder = 12;  // screen layer order of the fill indicator, above the driving controls

using engine::json_document::Fail;
using engine::json_document::Member;
using engine::json_document::Number;
using engine::json_document::OnlyKeys;
using engine::json_document::Point;

// The readers use a value straight after its check, so they rely on Fail not returning.
float Positive(const Json& v, const std::string& where) {
  const float f = Number(v, where);
  // Written as a negation so that a NaN, which compares false with everything, is turned down too.
  if (!(f > 0)) Fail(where, "must be above 0");
  return f;
}

// A side of 0 would give a collider without volume, so all three sides are checked.
engine::Vec3 Size(const Json& v, const std::string& where) {
  engine::Vec3 s = Point(v, where);
  if (!(s.x > 0 && s.y > 0 && s.z > 0)) Fail(where, "every side must be above 0");
  return s;
}

float OptionalYaw(const Json& o, const std::string& where) {
  auto it = o.find("yaw");
  return it == o.end() ? 0.0f : Number(*it, where + ".yaw");
}

// Leaves unknown keys to the caller, because a pose shares its object with other keys such as
// "size" or "kind".
ParkingDoc::Pose ReadPose(const Json& o, const std::string& where) {
  return {Point(Member(o, "position", where), where + ".position"), OptionalYaw(o, where)};
}

ParkingDoc::Volume ReadVolume(const Json& o, const std::string& where) {
  OnlyKeys(o, {"position", "yaw", "size"}, where);
  return {ReadPose(o, where), Size(Member(o, "size", where), where + ".size")};
}

// Null means that the key is absent; an empty list gives a pointer and simply loops zero times.
// The pointer leads into the parsed document, so it is valid only as long as that is.
const Json* OptionalList(const Json& o, const char* key, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return nullptr;
  if (!it->is_array()) Fail(where + "." + key, "expected a list");
  return &*it;
}

// `where` grows with the nesting, so an error names its exact place, such as
// "levels[0].obstacles[2].kind". These indices count from 0 while the built objects count from 1:
// "levels[0]" becomes "Level_1".
ParkingDoc::Level ReadLevel(const Json& o, const std::string& where) {
  OnlyKeys(o, {"objective", "spawn", "bay", "obstacles", "approach"}, where);
  ParkingDoc::Level level;
  if (auto it = o.find("objective"); it != o.end()) {
    if (!it->is_string()) Fail(where + ".objective", "expected text");
    level.objective = it->get<std::string>();
  }
  const Json& spawn = Member(o, "spawn", where);
  OnlyKeys(spawn, {"position", "yaw"}, where + ".spawn");
  level.spawn = ReadPose(spawn, where + ".spawn");
  const Json& bay = Member(o, "bay", where);
  const std::string b = where + ".bay";
  OnlyKeys(bay, {"position", "yaw", "size", "corner", "facing"}, b);
  level.bay.pose = ReadPose(bay, b);
  level.bay.size = Size(Member(bay, "size", b), b + ".size");
  level.bay.corner = Positive(Member(bay, "corner", b), b + ".corner");
  // Without "facing" the bay keeps the default that ParkingDoc gives facingOut.
  if (auto it = bay.find("facing"); it != bay.end()) {
    if (!it->is_string() || (*it != "in" && *it != "out")) Fail(b + ".facing", "expected \"in\" or \"out\"");
    level.bay.facingOut = *it == "out";
  }
  if (const Json* list = OptionalList(o, "approach", where))
    for (std::size_t i = 0; i < list->size(); ++i)
      level.approach.push_back(Point((*list)[i], where + ".approach[" + std::to_string(i) + "]"));
  if (const Json* list = OptionalList(o, "obstacles", where)) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string w = where + ".obstacles[" + std::to_string(i) + "]";
      const Json& entry = (*list)[i];
      OnlyKeys(entry, {"kind", "position", "yaw"}, w);
      const Json& kind = Member(entry, "kind", w);
      if (!kind.is_string()) Fail(w + ".kind", "expected text");
      const std::string k = kind.get<std::string>();
      // This list and ShapeOf must change together: ShapeOf treats every kind it doesn't know as a
      // car.
      if (k != "cone" && k != "crate" && k != "car") Fail(w + ".kind", "expected \"cone\", \"crate\" or \"car\"");
      level.obstacles.push_back({k, ReadPose(entry, w)});
    }
  }
  return level;
}

ParkingDoc::Bird ReadBird(const Json& o, const std::string& where) {
  OnlyKeys(o, {"position", "path", "speed", "auto"}, where);
  ParkingDoc::Bird bird;
  bird.position = Point(Member(o, "position", where), where + ".position");
  const Json& path = Member(o, "path", where);
  // One point is enough, since the bird's own position is given apart from its path.
  if (!path.is_array() || path.empty()) Fail(where + ".path", "expected a list of at least one point");
  for (std::size_t i = 0; i < path.size(); ++i)
    bird.path.push_back(Point(path[i], where + ".path[" + std::to_string(i) + "]"));
  if (auto it = o.find("speed"); it != o.end()) bird.speed = Positive(*it, where + ".speed");
  if (auto it = o.find("auto"); it != o.end()) {
    if (!it->is_boolean()) Fail(where + ".auto", "expected true or false");
    bird.autoStart = it->get<bool>();
  }
  return bird;
}

// Obstacle shapes: the solid box each one presents, metres.
struct ObstacleShape {
  // Full sides, not half sides: a crate's 1.0 is the whole edge, and half of the height lifts the
  // box onto the ground.
  engine::Vec3 size;
  const char* mesh;
};
// Cones and crates share the cube mesh, which BuildLevel scales to the size given here. The car
// mesh is drawn unscaled, so its size here has to fit the mesh as it is.
ObstacleShape ShapeOf(const std::string& kind) {
  if (kind == "cone") return {{0.45f, 0.75f, 0.45f}, "meshes/cube"};
  if (kind == "crate") return {{1.0f, 1.0f, 1.0f}, "meshes/cube"};
  return {{1.8f, 1.4f, 4.4f}, "meshes/other_car"};
}

engine::Quat Yaw(float degrees) { return engine::Quat::FromEuler({0, degrees, 0}); }

// Poses are set in world space, so the document's coordinates hold wherever the parent stands.
engine::SceneObject& Place(engine::Runtime& rt, const std::string& name, engine::SceneObject& parent,
                           const ParkingDoc::Pose& pose, bool active = true) {
  engine::SceneObject& o = rt.CreateObject(name, &parent, active);
  o.SetWorldPosition(pose.position);
  o.SetWorldRotation(Yaw(pose.yaw));
  return o;
}

// A drawn-only child carrying `mesh`, scaled to `scale`.
engine::SceneObject& Visual(engine::Runtime& rt, const char* name, engine::SceneObject& parent, const char* mesh,
                            const engine::Vec3& at, const engine::Vec3& scale, bool active = true) {
  engine::SceneObject& o = rt.CreateObject(name, &parent, active);
  o.SetLocalPosition(at);
  o.SetLocalScale(scale);
  o.AddComponent<engine::graphics::MeshRenderer>().SetMesh(mesh);
  return o;
}

// Builds one large trigger over the bay and four small ones at its corners, all reporting to the
// same LevelCompleteHandler. The colliders are raised by half their height because the pose lies
// on the ground: a height of 2 puts the centre at 1 and the box from 0 to 2.
void BuildBay(engine::Runtime& rt, const ParkingDoc::Bay& data, engine::SceneObject& level) {
  engine::SceneObject& bay = Place(rt, "Bay", level, data.pose);
  const float height = data.size.y;
  bay.AddComponent<engine::BoxCollider>(data.size, engine::Vec3{0, height / 2, 0}, true);
  auto& handler = bay.AddComponent<LevelCompleteHandler>();
  handler.mustFaceOut = data.facingOut;
  // The corner triggers follow the taxi's footprint, not the bay's size: for a taxi 2 wide and 4
  // long they would sit at x = -1 and 1, z = -2 and 2. A larger bay therefore doesn't move them;
  // only "corner" sets how much room each one gives.
  const float hx = kParkingTaxiWidth / 2, hz = kParkingTaxiLength / 2;
  const engine::Vec3 corners[4] = {{-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}, {-hx, 0, -hz}};
  for (int i = 0; i < 4; ++i) {
    engine::SceneObject& corner = rt.CreateObject("Corner_" + std::to_string(i + 1), &bay);
    corner.SetLocalPosition(corners[i]);
    corner.AddComponent<engine::BoxCollider>(engine::Vec3{data.corner, height, data.corner},
                                             engine::Vec3{0, height / 2, 0}, true);
    auto& checker = corner.AddComponent<ParkingChecker>();
    // Numbered 1 to 4 in the order of `corners`, going round the footprint from the -x, +z corner.
    checker.check = i + 1;
    checker.levelComplete = &handler;
  }
  // A thin plate over the whole bay, raised a little above the ground and hidden at first; the
  // handler gets the pointer to it.
  handler.greenPark =
      &Visual(rt, "GreenPark", bay, "meshes/cube", {0, 0.02f, 0}, {data.size.x, 0.02f, data.size.z}, false);
  // Hangs under the level and not under the bay, 3 m above the bay and turned the same way.
  engine::SceneObject& arrow = rt.CreateObject("Arrow", &level);
  arrow.SetWorldPosition(data.pose.position + engine::Vec3{0, 3, 0});
  arrow.SetWorldRotation(Yaw(data.pose.yaw));
  arrow.AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/arrow");
  handler.arrow = &arrow;
}

// Each level starts inactive, so its spawner has its objective text before the level is switched
// on.
void BuildLevel(engine::Runtime& rt, const ParkingDoc::Level& data, int number, engine::SceneObject& root) {
  engine::SceneObject& level = rt.CreateObject("Level_" + std::to_string(number), &root, false);
  auto& spawner = level.AddComponent<LevelSpawner>();
  spawner.ObjectiveText = data.objective;
  Place(rt, "SpawnPosition", level, data.spawn);
  BuildBay(rt, data.bay, level);
  engine::SceneObject& obstacles = rt.CreateObject("Obstacles", &level);
  // The number in an obstacle's name is its place in the whole list, not within its kind: a cone
  // followed by a car gives "cone_1" and "car_2".
  for (std::size_t i = 0; i < data.obstacles.size(); ++i) {
    const ParkingDoc::Obstacle& o = data.obstacles[i];
    const ObstacleShape shape = ShapeOf(o.kind);
    engine::SceneObject& obstacle = Place(rt, o.kind + "_" + std::to_string(i + 1), obstacles, o.pose);
    obstacle.AddComponent<engine::BoxCollider>(shape.size, engine::Vec3{0, shape.size.y / 2, 0});
    obstacle.AddComponent<LevelFailTrigger>();
    const bool car = o.kind == "car";
    // The cube is centred on its origin and has to be lifted by half its height, 0.5 for a crate;
    // the car's mesh is placed at the obstacle's own origin.
    Visual(rt, "Body", obstacle, shape.mesh, car ? engine::Vec3{} : engine::Vec3{0, shape.size.y / 2, 0},
           car ? engine::Vec3{1, 1, 1} : shape.size);
  }
  engine::SceneObject& approach = rt.CreateObject("Approach", &level);
  for (std::size_t i = 0; i < data.approach.size(); ++i)
    rt.CreateObject("Point_" + std::to_string(i + 1), &approach).SetWorldPosition(data.approach[i]);
}

// An arm on a post: the animated object with the child "Arm" its states turn.
engine::SceneObject& Arm(engine::Runtime& rt, const char* name, engine::SceneObject& parent, float across,
                         const std::string& controller, bool animatorOn) {
  // The holder moves to the left edge of the volume and the bar reaches back across it, so the arm
  // turns about its post. With `across` 6 the post stands at x = -3 and the bar, centred 3 further
  // on, covers -3 to 3.
  engine::SceneObject& holder = rt.CreateObject(name, &parent);
  holder.SetLocalPosition({-across / 2, 0, 0});
  Visual(rt, "Post", holder, "meshes/cube", {0, 0.6f, 0}, {0.25f, 1.2f, 0.25f});
  engine::SceneObject& arm = rt.CreateObject("Arm", &holder);
  arm.SetLocalPosition({0, 1.1f, 0});
  Visual(rt, "Bar", arm, "meshes/cube", {across / 2, 0, 0}, {across, 0.12f, 0.12f});
  auto& animator = holder.AddComponent<engine::media::Animator>();
  animator.SetController(controller);
  animator.SetEnabled(animatorOn);
  return holder;
}

void BuildScenery(engine::Runtime& rt, const ParkingDoc& doc, engine::SceneObject& scenery) {
  for (std::size_t i = 0; i < doc.barriers.size(); ++i) {
    const ParkingDoc::Volume& v = doc.barriers[i];
    engine::SceneObject& barrier = Place(rt, "Barrier_" + std::to_string(i + 1), scenery, v.pose);
    // BuildParkingChapter lets this layer meet only the taxi's trigger layer, so other colliders
    // don't set off the barrier. The gates below get no such layer.
    barrier.SetLayer(kBarrierVolumeLayer);
    barrier.AddComponent<engine::BoxCollider>(v.size, engine::Vec3{0, v.size.y / 2, 0}, true);
    auto& control = barrier.AddComponent<BarrierControl>();
    engine::SceneObject& arm = Arm(rt, "Barrier", barrier, v.size.x, "media/animator/barrier", true);
    // Arm adds the animator to the object it returns, so this lookup finds it.
    control.anim = arm.GetComponent<engine::media::Animator>();
  }
  for (std::size_t i = 0; i < doc.gates.size(); ++i) {
    const ParkingDoc::Volume& v = doc.gates[i];
    engine::SceneObject& gate = Place(rt, "Gate_" + std::to_string(i + 1), scenery, v.pose);
    gate.AddComponent<engine::BoxCollider>(v.size, engine::Vec3{0, v.size.y / 2, 0}, true);
    auto& trigger = gate.AddComponent<BarrierTrigger>();
    // The gate's machine starts switched off; the first opening switches it on.
    trigger.BarrierAnim = &Arm(rt, "Gate", gate, v.size.x, "media/animator/gate", false);
  }
  for (std::size_t i = 0; i < doc.birds.size(); ++i) {
    const ParkingDoc::Bird& b = doc.birds[i];
    engine::SceneObject& bird = rt.CreateObject("Eagle_" + std::to_string(i + 1), &scenery);
    bird.SetWorldPosition(b.position);
    // Sets how near something must come to the bird: a trigger sphere of radius 6 round its
    // starting position.
    bird.AddComponent<engine::SphereCollider>(6.0f, engine::Vec3{}, true);
    Visual(rt, "Body", bird, "meshes/cube", {}, {0.5f, 0.3f, 0.8f});
    auto& animator = bird.AddComponent<engine::media::Animator>();
    animator.SetController("media/animator/eagle");
    auto& mover = bird.AddComponent<engine::media::WaypointPathMover>();
    mover.SetPoints(b.path);
    mover.SetSpeed(b.speed);
    mover.SetLoop(false);
    mover.SetStartOnActivate(true);
    // The mover has its route and speed but stays switched off, so the bird waits at its position.
    // The EagleTrigger below gets the pointers to the mover and the animator.
    mover.SetEnabled(false);
    auto& eagle = bird.AddComponent<EagleTrigger>();
    eagle.auto_ = b.autoStart;
    eagle.eagleAnimator = &animator;
    eagle.eaglePathMover = &mover;
  }
}

engine::ui::Image& BuildFiller(engine::Runtime& rt, const HudParts& hud) {
  // Only the filler itself is hidden, not its layer, so activating the filler is enough to show
  // it. It starts at fill 0 and hangs under the HUD's root.
  engine::SceneObject& layer = rt.CreateObject("ParkingFillerLayer", hud.root);
  layer.AddComponent<engine::ui::ScreenLayer>(kFillerLayerOrder);
  engine::SceneObject& filler = rt.CreateObject("ParkingFiller", &layer, false);
  filler.AddComponent<engine::ui::UiRect>(engine::ui::Vec2{0.5f, 0.8f}, engine::ui::Vec2{0.5f, 0.8f},
                                          engine::ui::Vec2{0.5f, 0.5f}, engine::ui::Vec2{}, engine::ui::Vec2{160, 160});
  auto& image = filler.AddComponent<engine::ui::Image>("", engine::Color{0.2f, 0.85f, 0.3f, 1});
  image.SetFillMethod(engine::ui::FillMethod::Radial);
  image.SetFillAmount(0);
  return image;
}

}  // namespace

// Gives an empty result when the text can't be read or breaks a rule, with the reason in `error`.
// Keys outside the known set are turned down, so a misspelt optional key is reported and not
// silently ignored.
std::optional<ParkingDoc> ParseParkingDoc(std::string_view text, std::string* error) {
  return engine::json_document::ReadDocument<ParkingDoc>(
      text, "parking document", kMaxDepth, error, [](const Json& root) {
        OnlyKeys(root, {"levels", "barriers", "gates", "birds"}, "document");
        const Json& levels = Member(root, "levels", "document");
        // At least one level is required; barriers, gates and birds may be missing or empty.
        if (!levels.is_array() || levels.empty()) Fail("levels", "expected a list of at least one level");
        ParkingDoc doc;
        for (std::size_t i = 0; i < levels.size(); ++i)
          doc.levels.push_back(ReadLevel(levels[i], "levels[" + std::to_string(i) + "]"));
        if (const Json* list = OptionalList(root, "barriers", "document"))
          for (std::size_t i = 0; i < list->size(); ++i)
            doc.barriers.push_back(ReadVolume((*list)[i], "barriers[" + std::to_string(i) + "]"));
        if (const Json* list = OptionalList(root, "gates", "document"))
          for (std::size_t i = 0; i < list->size(); ++i)
            doc.gates.push_back(ReadVolume((*list)[i], "gates[" + std::to_string(i) + "]"));
        if (const Json* list = OptionalList(root, "birds", "document"))
          for (std::size_t i = 0; i < list->size(); ++i)
            doc.birds.push_back(ReadBird((*list)[i], "birds[" + std::to_string(i) + "]"));
        return doc;
      });
}

engine::SceneObject* BuildParkingChapter(engine::Runtime& rt, const std::string& contentName, const HudParts& hud,
                                         VehicleManagerController& vehicles, engine::SceneObject* parent,
                                         std::string* error) {
  // A missing document and an invalid one both end with `doc` empty and the reason in `why`, so
  // one branch below handles them.
  std::string why;
  std::optional<ParkingDoc> doc;
  if (std::optional<std::string> text = rt.Content().LoadText(contentName))
    doc = ParseParkingDoc(*text, &why);
  else
    why = "parking document \"" + contentName + "\" not found";
  // Nothing has been created or changed in the physics world yet, so a failure leaves the scene as
  // it was. `error` may be null, and it isn't touched on success.
  if (!doc) {
    rt.Log("Parking chapter not built: " + why);
    if (error) *error = why;
    return nullptr;
  }

  // Goes through every layer, the barrier layer itself included, and switches its contact with the
  // barrier volumes off for all but the taxi's trigger layer. The setting belongs to the physics
  // world, not to this chapter's objects.
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(rt);
  for (int layer = 0; layer < engine::kLayerCount; ++layer)
    physics.SetLayersCollide(kBarrierVolumeLayer, layer, layer == kTaxiTriggerLayer);

  // Both roots start inactive and are still so on return; whoever starts the chapter has to
  // activate them.
  engine::SceneObject& root = rt.CreateObject("ParkingLevels", parent, false);
  for (std::size_t i = 0; i < doc->levels.size(); ++i) BuildLevel(rt, doc->levels[i], static_cast<int>(i) + 1, root);
  engine::SceneObject& scenery = rt.CreateObject("ParkingScenery", parent, false);
  BuildScenery(rt, *doc, scenery);

  auto& controller = root.AddComponent<Level_ParkingController>();
  // Takes every child of the root as a level, in document order. An object of another kind added
  // under the root before this loop would end up among the levels.
  for (std::size_t i = 0; i < root.ChildCount(); ++i) controller.LevelsArray.push_back(root.Child(i));
  // Empty references are skipped, and so are vehicles whose name doesn't begin with "Taxi_":
  // "Taxi_2" is taken, "MyTaxi_2" is not.
  for (const engine::ObjectRef& entry : vehicles.vehicles) {
    engine::SceneObject* taxi = entry.Get();
    if (!taxi || taxi->Name().rfind("Taxi_", 0) != 0) continue;
    // Without this layer the taxi would not set off the barriers. A taxi that lacks the child is
    // still listed for the controller.
    if (engine::SceneObject* trig = taxi->FindChild("MyCar_Trig")) trig->SetLayer(kTaxiTriggerLayer);
    controller.vehicles.push_back(entry);
  }
  controller.DriveMainCamera = hud.driveCamera;
  controller.ParkingFiller = &BuildFiller(rt, hud);
  // The player drives from the first frame: there is no call scene to hand the controls over.
  if (hud.driveCanvas) hud.driveCanvas->SetActive(true);

  // Made inactive so that its lists are filled before its creation runs.
  engine::SceneObject& chapters = rt.CreateObject("ChapterScript", parent, false);
  auto& script = chapters.AddComponent<ChapterScript>();
  // Sized for all modes so that the parking index is valid; the slots of the other modes stay
  // empty.
  script.Chapters_Array.resize(kModeCount);
  script.Chapters_Essentials.resize(kModeCount);
  script.Chapters_Array[game_mode::kParking] = &root;
  script.Chapters_Essentials[game_mode::kParking] = &scenery;
  // Must come after the lists are filled, because activation lets the script's creation run and
  // read them.
  chapters.SetActive(true);
  return &root;
}

}  // namespace taxi
