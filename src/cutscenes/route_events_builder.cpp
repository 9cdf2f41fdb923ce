/*
 * Turns a JSON text into route event volumes, scene cameras, scene durations and a pine tree for
 * one chapter, and separately builds the driving hint overlay. Read checks the entire document and
 * throws on the first fault; BuildRouteEvents catches that, logs it and returns before it has
 * created or changed an object. The tag ties the parts together: it names the trigger box, picks
 * the HUD scene object through kRows and picks the duration field in SetDuration. Scene objects
 * and durations belong to the HUD controller, so they must exist before the volumes are laid.
 */
#include "cutscenes/route_events_builder.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "cutscenes/mid_cut_scene_handler.h"
#include "cutscenes/tutorial_game_controllers.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/json_depth.h"
#include "platform/media/audio_listener.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_rect.h"
#include "presentation/gpui_controller.h"
#include "ride/vehicle_manager_controller.h"

namespace taxi {
namespace {

using engine::SceneObject;
using engine::Vec3;
using nlohmann::json;

// Ties a volume's tag to the HUD field holding its scene object. The field is a member pointer, so
// the table stays constant and is applied to whichever controller is at hand.
struct SceneRow {
  const char* tag;
  engine::ObjectRef GPUIController::*scene;
};

// A tag missing here makes Read reject the document, so a new event needs a row here and a line in
// SetDuration, or its duration would be accepted and dropped.
const SceneRow kRows[] = {
    {"RoadCross", &GPUIController::RoadCrossingCutScene},
    {"RoadAccident", &GPUIController::RoadAccidentCutScene},
    {"FuelStation", &GPUIController::FuelCutScene},
    {"FireHydrantBroken", &GPUIController::FireHydrantCutScene},
    {"zebrapassing", &GPUIController::ZebraCrossingCutscene},
    {"lakeview", &GPUIController::LakeViewCutscene},
    {"fullview", &GPUIController::FullviewCutscene},
    {"storm", &GPUIController::StormCutscene},
    {"woodenbridge", &GPUIController::WoodenbridgeCutscene},
};

// The size holds when the document gives none: 16 wide, 6 high, 16 deep.
struct Volume {
  std::string tag, chapter;
  Vec3 position, size{16, 6, 16};
};

// What Read hands over after every check has passed. The pine fields mean something only while
// hasPine is true.
struct RouteEvents {
  std::vector<Volume> volumes;
  std::vector<std::pair<std::string, double>> durations;
  bool hasPine = false;
  std::string pineChapter;
  Vec3 pine;
};

Vec3 ReadVec3(const json& j, const std::string& what) {
  if (!j.is_array() || j.size() != 3) throw std::runtime_error(what + " must be [x, y, z]");
  Vec3 v;
  float* out[3] = {&v.x, &v.y, &v.z};
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number() || !std::isfinite(j[i].get<double>())) throw std::runtime_error(what + " must hold numbers");
    *out[i] = j[i].get<float>();
  }
  return v;
}

// Matches the tag exactly, case included. Null means an unknown tag; the row itself is static, so
// the pointer stays valid.
const SceneRow* RowOf(const std::string& tag) {
  for (const SceneRow& row : kRows)
    if (tag == row.tag) return &row;
  return nullptr;
}

// Asks for the key before indexing, because indexing a const JSON object with an absent key is
// undefined. `where` only words the error.
std::string Text(const json& j, const char* key, const std::string& where) {
  if (!j.contains(key) || !j[key].is_string()) throw std::runtime_error(where + " needs a text \"" + key + "\"");
  return j[key].get<std::string>();
}

RouteEvents Read(const std::string& text) {
  // The depth is measured on the raw text, before the parser builds anything from it.
  if (engine::FirstTooDeep(text, 16)) throw std::runtime_error("nested too deeply");
  // With exceptions off, bad syntax gives a discarded value, which the next line turns into the
  // same kind of error as the other checks.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("not a JSON object");
  RouteEvents events;
  if (doc.contains("durations")) {
    const json& d = doc["durations"];
    if (!d.is_object()) throw std::runtime_error("durations must be an object of tag to seconds");
    for (const auto& [tag, seconds] : d.items()) {
      // One unknown tag rejects the whole document, not just its entry. That way a misspelt event
      // shows up in the log.
      if (!RowOf(tag)) throw std::runtime_error("durations: unknown route event \"" + tag + "\"");
      if (!seconds.is_number() || seconds.get<double>() < 0 || seconds.get<double>() > 600)
        throw std::runtime_error("durations: \"" + tag + "\" must be seconds from 0 to 600");
      events.durations.emplace_back(tag, seconds.get<double>());
    }
  }
  if (!doc.contains("volumes") || !doc["volumes"].is_array()) throw std::runtime_error("no list \"volumes\"");
  for (const json& v : doc["volumes"]) {
    if (!v.is_object()) throw std::runtime_error("a volume must be an object");
    Volume volume;
    volume.tag = Text(v, "tag", "a volume");
    if (!RowOf(volume.tag)) throw std::runtime_error("a volume has the unknown tag \"" + volume.tag + "\"");
    volume.chapter = Text(v, "chapter", "volume \"" + volume.tag + "\"");
    if (!v.contains("position")) throw std::runtime_error("volume \"" + volume.tag + "\" has no position");
    volume.position = ReadVec3(v["position"], "volume \"" + volume.tag + "\" position");
    if (v.contains("size")) {
      // A given size replaces all three default numbers; a zero or negative side is refused, since
      // the box is built from it.
      volume.size = ReadVec3(v["size"], "volume \"" + volume.tag + "\" size");
      if (volume.size.x <= 0 || volume.size.y <= 0 || volume.size.z <= 0)
        throw std::runtime_error("volume \"" + volume.tag + "\" size must be positive");
    }
    events.volumes.push_back(volume);
  }
  if (doc.contains("pinetree")) {
    const json& p = doc["pinetree"];
    if (!p.is_object() || !p.contains("position")) throw std::runtime_error("pinetree needs a position");
    events.hasPine = true;
    events.pineChapter = Text(p, "chapter", "pinetree");
    events.pine = ReadVec3(p["position"], "pinetree position");
  }
  return events;
}

// The first four events take whole seconds, rounded to the nearest with halves going up, and the
// other five keep the fraction: 4.5 becomes 5 for "FuelStation" but stays 4.5 for "storm".
void SetDuration(GPUIController& hud, const std::string& tag, double seconds) {
  const int whole = static_cast<int>(std::lround(seconds));
  const float part = static_cast<float>(seconds);
  if (tag == "RoadCross") hud.RoadCrossTime = whole;
  if (tag == "RoadAccident") hud.RoadAccidentTime = whole;
  if (tag == "FuelStation") hud.FuelTime = whole;
  if (tag == "FireHydrantBroken") hud.FireHydrantTime = whole;
  if (tag == "zebrapassing") hud.ZebraCrossingtime = part;
  if (tag == "lakeview") hud.LakeViewtime = part;
  if (tag == "fullview") hud.Fullviewtime = part;
  if (tag == "storm") hud.Stormtime = part;
  if (tag == "woodenbridge") hud.Woodenbridgetime = part;
}

// The scene's own camera, high behind the volume and looking at it, above the driving camera while shown.
void FillScene(engine::Runtime& rt, SceneObject& scene, const Volume& volume) {
  // The camera becomes a child of the scene object, so it is shown and hidden with it. It stands
  // 18 m to the side, 18 m back and 12 m up, aimed 1.5 m above the volume's position.
  SceneObject& cameraObject = rt.CreateObject("Camera", &scene);
  const Vec3 at = volume.position + Vec3{0, 1.5f, 0};
  const Vec3 from = volume.position + Vec3{18, 12, -18};
  cameraObject.SetWorldPosition(from);
  cameraObject.SetWorldRotation(engine::Quat::LookRotation(at - from));
  auto& camera = cameraObject.AddComponent<engine::graphics::Camera>();
  camera.SetFarClipPlane(1500);
  camera.SetDepth(2);
  cameraObject.AddComponent<engine::media::AudioListener>();  // heard from where it is seen
}

}  // namespace

int BuildRouteEvents(engine::Runtime& rt, const HudParts& hud, VehicleManagerController* vehicles,
                     const std::string& chapter, engine::SceneObject* parent, const std::string& document) {
  RouteEvents events;
  // Reading comes first and whole, so a fault in the last volume leaves no earlier one behind.
  // JSON library errors derive from std::exception too and end in the same log line.
  try {
    const std::optional<std::string> text = rt.Content().LoadText(document);
    if (!text) throw std::runtime_error("missing");
    events = Read(*text);
  } catch (const std::exception& e) {
    rt.Log("Route events: \"" + document + "\": " + e.what() + "; the level plays without route events");
    return 0;
  }
  if (!hud.hud) {
    rt.Log("Route events: no HUD to hold the route scenes; none laid");
    return 0;
  }
  GPUIController& controller = *hud.hud;
  // Durations are set for all chapters' events alike, as they carry no chapter of their own.
  for (const auto& [tag, seconds] : events.durations) SetDuration(controller, tag, seconds);

  SceneObject& root = rt.CreateObject("RouteEvents", parent);
  int laid = 0;
  for (const Volume& volume : events.volumes) {
    // Volumes of other chapters are passed over and not counted, so a valid document can also give
    // 0.
    if (volume.chapter != chapter) continue;
    SceneObject& box = rt.CreateObject(volume.tag, &root);
    box.SetTag(volume.tag);
    box.SetWorldPosition(volume.position);
    // The collider's centre is raised by half its height, so the box stands on the given position:
    // with the default height of 6 the centre lies 3 up and the box spans 0 to 6.
    box.AddComponent<engine::BoxCollider>(volume.size, Vec3{0, volume.size.y / 2, 0}, true);
    // RowOf cannot give null here, because Read has refused unknown tags. A scene that already has
    // children keeps them and gets no camera.
    if (SceneObject* scene = (controller.*RowOf(volume.tag)->scene).Get())
      if (scene->ChildCount() == 0) FillScene(rt, *scene, volume);
    ++laid;
  }
  // The tree is only placed and given its mesh here; its visibility is left as it was.
  if (events.hasPine && events.pineChapter == chapter)
    if (SceneObject* pine = controller.pinetree.Get()) {
      pine->SetWorldPosition(events.pine);
      pine->AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/pine_tree");
    }
  // The map layer is up while driving; the scenes that hide it show it again.
  if (SceneObject* map = controller.mapcanvas.Get()) map->SetActive(true);

  // The handler goes on the child "MyCar_Trig" of vehicles tagged "MyCar"; empty references and
  // other vehicles are passed over. The check for an existing handler matters, as two on one
  // trigger would each answer the same volume.
  if (vehicles)
    for (const engine::ObjectRef& vehicle : vehicles->vehicles) {
      SceneObject* car = vehicle.Get();
      if (!car || car->Tag() != "MyCar") continue;
      if (SceneObject* trigger = car->FindChild("MyCar_Trig"))
        if (!trigger->GetComponent<MidCutSceneHandler>()) trigger->AddComponent<MidCutSceneHandler>();
    }
  return laid;
}

// The overlay is a child of the driving controls layer, so it shows only while that layer does.
// Its size is 900 by 160, centred at 0.5, 0.6 of the layer. Returns null without that layer.
engine::SceneObject* BuildTutorial(engine::Runtime& rt, const HudParts& hud) {
  if (!hud.driveCanvas) {
    rt.Log("Tutorial: no driving controls layer; no tutorial");
    return nullptr;
  }
  SceneObject& overlay = rt.CreateObject("Tutorial", hud.driveCanvas);
  overlay.AddComponent<engine::ui::UiRect>(engine::ui::Vec2{0.5f, 0.6f}, engine::ui::Vec2{0.5f, 0.6f},
                                           engine::ui::Vec2{0.5f, 0.5f}, engine::ui::Vec2{},
                                           engine::ui::Vec2{900, 160});
  overlay.AddComponent<engine::ui::Image>("", engine::Color{0, 0, 0, 0.6f});
  overlay.AddComponent<engine::ui::Label>("Hold the throttle to drive, steer left and right, brake to stop", 36)
      .SetColor(engine::Color::White());
  overlay.AddComponent<tutorialGameControllers>();
  return &overlay;
}

}  // namespace taxi
