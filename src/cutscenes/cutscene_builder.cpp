/*
 * Turns JSON documents into the scene objects of two phone-call cut scenes and chooses between
 * them. BuildCallScene looks up the stored mode and level and asks PlaysCallSceneTwo whether the
 * second scene's document lists them; otherwise it builds the opening scene. Each builder checks
 * its whole document before creating an object, so a bad one leaves nothing half built and the
 * driving controls are shown instead. It then creates camera, driver, phone and overlays under one
 * root and stores them in the scene component, whose methods are bound by name to buttons and path
 * points.
 */
#include "cutscenes/cutscene_builder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "cutscenes/cut_scene_handler.h"
#include "cutscenes/cut_scene_pause_handler.h"
#include "cutscenes/starting_cut_scene.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/json_depth.h"
#include "platform/media/animation.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/physics_body.h"
#include "platform/stored_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"
#include "presentation/camera_off.h"
#include "presentation/sound_controller.h"
#include "state/mode_traits.h"
#include "state/my_game_constants.h"
#include "state/stored_keys.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

using engine::SceneObject;
using engine::Vec3;
using engine::ui::Vec2;
using nlohmann::json;

// Position and rotation are in world space; ReadStation has already applied the anchor.
struct Station {
  Vec3 position;
  engine::Quat rotation;
};

// The opening scene's document after checking. Path, camera and stations are in world space, while
// `phone` stays relative to the driver.
struct Layout {
  float speed = 1.4f;
  std::vector<Vec3> path;
  std::size_t callAt = 1;
  Vec3 phone;
  Station camera;
  std::vector<Station> stations;
};

// Turns local anchor-frame values into world ones.
struct Frame {
  Vec3 origin;
  engine::Quat turn;
  // Turns first, then shifts: with no turn and the origin at (10, 0, 5), the local point (0, 0, 2)
  // becomes (10, 0, 7).
  Vec3 Point(const Vec3& local) const { return origin + turn * local; }
};

Vec3 ReadVec3(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 3) throw std::runtime_error(std::string(what) + " must be [x, y, z]");
  Vec3 v;
  float* out[3] = {&v.x, &v.y, &v.z};
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number()) throw std::runtime_error(std::string(what) + " must hold numbers");
    *out[i] = j[i].get<float>();
  }
  return v;
}

// The returned reference points into `j`, so the document must outlive it. The key is checked
// first because operator[] on a const JSON object must not be given a missing key.
const json& Field(const json& j, const char* key, const char* where) {
  if (!j.is_object() || !j.contains(key)) throw std::runtime_error(std::string(where) + " has no \"" + key + "\"");
  return j[key];
}

// A station looks at a point, or gives its rotation as Euler degrees; both in the anchor's frame.
Station ReadStation(const json& j, const Frame& frame, const char* where) {
  Station s;
  const Vec3 local = ReadVec3(Field(j, "position", where), where);
  s.position = frame.Point(local);
  // If both are given, "lookAt" wins and "rotation" is not read.
  if (j.contains("lookAt")) {
    const Vec3 at = frame.Point(ReadVec3(j["lookAt"], where));
    s.rotation = engine::Quat::LookRotation(at - s.position);
  } else {
    // The anchor's turn is applied on top of the station's own: an anchor yaw of 90 degrees and a
    // station yaw of 30 give 120.
    s.rotation = frame.turn * engine::Quat::FromEuler(ReadVec3(Field(j, "rotation", where), where));
  }
  return s;
}

// The driver's walk of both call scenes: an optional positive "speed" and a "path" of two points or more. Returns the
// "driver" section for the scene's own fields.
const json& ReadDriverWalk(const json& doc, const Frame& frame, float& speed, std::vector<Vec3>& points) {
  const json& driver = Field(doc, "driver", "the document");
  // Without a "speed" the caller's value stays, 1.4 in both layouts. Zero is refused because the
  // driver would never reach the end of the path, whose event carries the scene on.
  if (driver.contains("speed")) {
    if (!driver["speed"].is_number() || driver["speed"].get<float>() <= 0)
      throw std::runtime_error("driver speed must be a positive number");
    speed = driver["speed"].get<float>();
  }
  const json& path = Field(driver, "path", "driver");
  // AddCallDriver takes the starting direction from the first two points, so one point is not
  // enough.
  if (!path.is_array() || path.size() < 2) throw std::runtime_error("driver path needs at least two points");
  for (const json& p : path) points.push_back(frame.Point(ReadVec3(p, "a driver path point")));
  return driver;
}

Layout ReadLayout(const std::string& text, const Frame& frame) {
  // Checked on the raw text, before the parser has to walk the nesting.
  if (engine::FirstTooDeep(text, 16)) throw std::runtime_error("nested too deeply");
  // With exceptions turned off a syntax error comes back as a discarded value, which the next line
  // tests.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("not a JSON object");
  Layout layout;
  const json& driver = ReadDriverWalk(doc, frame, layout.speed, layout.path);
  const json& callAt = Field(driver, "callAt", "driver");
  // The last point is kept for OnCarReach: a path of 5 points allows callAt 0 to 3.
  if (!callAt.is_number_integer() || callAt.get<long long>() < 0 ||
      callAt.get<long long>() >= static_cast<long long>(layout.path.size()) - 1)
    throw std::runtime_error("driver callAt must name a path point before the last");
  layout.callAt = callAt.get<std::size_t>();
  // Not passed through the frame: AddPhoneAndVoices uses it as a local position under the driver,
  // so it follows his turning.
  layout.phone = driver.contains("phone") ? ReadVec3(driver["phone"], "driver phone") : Vec3{0.3f, 1.5f, 0.25f};
  layout.camera = ReadStation(Field(doc, "camera", "the document"), frame, "camera");
  const json& stations = Field(doc, "stations", "the document");
  if (!stations.is_array() || stations.size() < 4) throw std::runtime_error("four camera stations are needed");
  for (const json& s : stations) layout.stations.push_back(ReadStation(s, frame, "a camera station"));
  return layout;
}

void Show(const engine::ObjectRef& object, bool visible) {
  if (SceneObject* o = object.Get()) o->SetActive(visible);
}

engine::ui::Label& Subtitle(engine::Runtime& rt, SceneObject& parent, const char* name, Vec2 anchor) {
  auto& label = engine::ui::AddBox(rt, parent, name, anchor, {1600, 90}).AddComponent<engine::ui::Label>("", 44);
  label.SetColor(engine::Color::White());
  return label;
}

// `operation` must be a name that the scene registers in DescribeOperations. AddButton is relied
// on to give the object an Image to colour.
engine::ui::Button& UiButton(engine::Runtime& rt, SceneObject& parent, const char* name, const char* caption,
                             Vec2 anchor, Vec2 size, const engine::Color& color, engine::Component& scene,
                             const char* operation) {
  engine::ui::Button& button = engine::ui::AddButton(rt, parent, name, caption, anchor, size);
  button.Object().GetComponent<engine::ui::Image>()->SetColor(color);
  button.AddBinding(scene, operation);
  return button;
}

std::shared_ptr<const engine::media::AudioClip> Voice(engine::Runtime& rt, const char* name) {
  // A missing clip is logged by the cache; its line then waits only the extra second.
  return engine::media::LoadAudioClip(rt, name);
}

// The scene's own camera at `station`, drawn over the driving camera, and heard from where it is seen.
SceneObject& CallCamera(engine::Runtime& rt, SceneObject& root, const char* name, const Station& station) {
  SceneObject& cameraObject = rt.CreateObject(name, &root);
  cameraObject.SetWorldPosition(station.position);
  cameraObject.SetWorldRotation(station.rotation);
  auto& camera = cameraObject.AddComponent<engine::graphics::Camera>();
  camera.SetFarClipPlane(1500);
  camera.SetDepth(2);
  cameraObject.AddComponent<engine::media::AudioListener>();
  return cameraObject;
}

// References to objects that live under the scene's root. The builders use them while wiring and
// keep what lasts in the scene's own fields.
struct CallDriver {
  SceneObject& driver;
  engine::media::Animation& animation;
  engine::media::WaypointPathMover& mover;
};

// The driver at the start of `path`, facing along it, walking it at `speed` with `clips` ("Idle" first, the
// default).
CallDriver AddCallDriver(engine::Runtime& rt, SceneObject& root, const std::vector<Vec3>& path, float speed,
                         std::initializer_list<std::pair<const char*, const char*>> clips) {
  SceneObject& driver = rt.CreateObject("Driver", &root);
  driver.SetWorldPosition(path.front());
  driver.SetWorldRotation(engine::Quat::LookRotation(path[1] - path[0]));
  rt.CreateObject("Body", &driver).AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/driver");
  auto& animation = driver.AddComponent<engine::media::Animation>();
  for (const auto& [clip, file] : clips) animation.AddClip(clip, file);
  // The clip list must contain "Idle", which also plays as soon as the driver becomes active.
  animation.SetDefaultClip("Idle");
  animation.SetPlayOnActivate(true);
  auto& mover = driver.AddComponent<engine::media::WaypointPathMover>();
  mover.SetPoints(path);
  mover.SetSpeed(speed);
  mover.SetFacing(engine::media::Facing::Yaw);
  return {driver, animation, mover};
}

// The phone in the driver's hand at `at`, ringing while it is shown, and the two spoken lines of the call.
template <class Scene>
void AddPhoneAndVoices(engine::Runtime& rt, SceneObject& driver, Vec3 at, bool shown, Scene& scene) {
  // `shown` decides when the ringing starts, because the source plays on activation: at once in
  // the second scene, and in the opening scene when the phone is made visible. It loops until
  // something stops it.
  SceneObject& phone = rt.CreateObject("CellPhoneModel", &driver, shown);
  phone.SetLocalPosition(at);
  phone.AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/phone");
  auto& ring = phone.AddComponent<engine::media::AudioSource>();
  ring.SetClip(std::string("audio/phone_ring"));
  ring.SetLoop(true);
  ring.SetPlayOnActivate(true);
  scene.CellPhoneModel = &phone;

  scene.FemaleVoice = Voice(rt, "audio/voice_passenger_call");
  scene.DriverVoice = Voice(rt, "audio/voice_driver_call");
}

// The subtitles of both speakers and the skip button.
template <class Scene>
SceneObject& AddSubtitleCanvas(engine::Runtime& rt, SceneObject& root, bool shown, Scene& scene) {
  SceneObject& canvas = rt.CreateObject("CutsceneCanvas", &root, shown);
  canvas.AddComponent<engine::ui::ScreenLayer>(40);
  scene.FemaleText = &Subtitle(rt, canvas, "FemaleText", {0.5f, 0.18f});
  scene.DriverText = &Subtitle(rt, canvas, "DriverText", {0.5f, 0.1f});
  // Both scene classes must register "SkipCutScene", as the template binds the button by that
  // name.
  UiButton(rt, canvas, "SkipButton", "Skip", {0.97f, 0.05f}, {220, 90}, {0.1f, 0.1f, 0.1f, 0.7f}, scene,
           "SkipCutScene");
  scene.CutsceneCanvas = &canvas;
  return canvas;
}

// Despite its name it blurs nothing: it is a near-black image at 60 percent opacity, created
// hidden for the scene to show.
SceneObject& AddBlurScreen(engine::Runtime& rt, SceneObject& root) {
  SceneObject& blur = rt.CreateObject("BlurScreen", &root, false);
  blur.AddComponent<engine::ui::ScreenLayer>(48);
  blur.AddComponent<engine::ui::Image>("", engine::Color{0.05f, 0.05f, 0.05f, 0.6f});
  return blur;
}

}  // namespace

// Returns the scene component, or null if the HUD has no cut-scene parent or the document can't be
// used. In the second case the driving controls are shown here, because there will be no scene to
// show them.
StartingCutScene* BuildOpeningCallScene(engine::Runtime& rt, const HudParts& hud, const CutsceneAnchor& anchor,
                                        const std::string& document) {
  if (!hud.cutsceneParent) {
    rt.Log("Opening call scene: the HUD has no cut-scene parent; nothing built");
    return nullptr;
  }
  const Frame frame{anchor.position, engine::Quat::FromEuler({0, anchor.yaw, 0})};
  Layout layout;
  try {
    const std::optional<std::string> text = rt.Content().LoadText(document);
    if (!text) throw std::runtime_error("missing");
    layout = ReadLayout(*text, frame);
  } catch (const std::exception& e) {
    rt.Log("Opening call scene: \"" + document + "\": " + e.what() + "; the level starts without its opening scene");
    Show(hud.driveCanvas, true);
    return nullptr;
  }

  SceneObject& root = rt.CreateObject("StartingCutScene", hud.cutsceneParent);
  auto& scene = root.AddComponent<StartingCutScene>();
  // Both spoken lines play here, in the voice group: the music ducks under them.
  root.AddComponent<engine::media::AudioSource>().SetGroup(engine::media::AudioSource::Group::Voice);
  // The driving camera stays off until the controls appear (their layer switches it back on).
  if (hud.driveCamera) root.AddComponent<CameraOff>().Camera = hud.driveCamera;

  scene.CameraCutScene = &CallCamera(rt, root, "CutSceneCamera", layout.camera);
  SceneObject& stations = rt.CreateObject("CameraPositions", &root);
  // The markers carry nothing but a placement, and CameraPositions keeps them in the document's
  // order.
  for (std::size_t i = 0; i < layout.stations.size(); ++i) {
    SceneObject& marker = rt.CreateObject("Station" + std::to_string(i), &stations);
    marker.SetWorldPosition(layout.stations[i].position);
    marker.SetWorldRotation(layout.stations[i].rotation);
    scene.CameraPositions.push_back(&marker);
  }

  const CallDriver walker = AddCallDriver(rt, root, layout.path, layout.speed,
                                          {{"Idle", "media/animation/driver_idle"},
                                           {"Walk", "media/animation/driver_walk"},
                                           {"CellPhone", "media/animation/driver_cellphone"},
                                           {"EnteringCar", "media/animation/driver_entering_car"}});
  scene.DriverAnimator = &walker.animation;
  // With 5 path points and callAt 1, OnCall comes at point 1 and OnCarReach at point 4. The range
  // check in ReadLayout keeps the two from falling on one point.
  walker.mover.AddEvent(layout.callAt, scene, "OnCall");
  walker.mover.AddEvent(layout.path.size() - 1, scene, "OnCarReach");
  scene.Driver = &walker.driver;

  // The phone comes out when the call rings.
  AddPhoneAndVoices(rt, walker.driver, layout.phone, false, scene);
  AddSubtitleCanvas(rt, root, true, scene);

  SceneObject& phoneUi = rt.CreateObject("CellPhoneUI", &root, false);
  phoneUi.AddComponent<engine::ui::ScreenLayer>(45);
  engine::ui::AddBox(rt, phoneUi, "Screen", {0.5f, 0.5f}, {420, 760})
      .AddComponent<engine::ui::Image>("", engine::Color{0.08f, 0.08f, 0.1f, 0.95f});
  engine::ui::AddBox(rt, phoneUi, "Caller", {0.5f, 0.62f}, {400, 80})
      .AddComponent<engine::ui::Label>("Incoming call", 40)
      .SetColor(engine::Color::White());
  UiButton(rt, phoneUi, "AnswerButton", "Answer", {0.5f, 0.35f}, {220, 220}, {0.1f, 0.7f, 0.2f, 1}, scene,
           "OnCallPicked");
  scene.CellPhoneUI = &phoneUi;

  scene.BlurScreen = &AddBlurScreen(rt, root);

  scene.GameControls = hud.driveCanvas;
  scene.MapCamera = hud.mapCamera;
  scene.offroadmapcamera = hud.offroadMapCamera;
  return &scene;
}

namespace {

// The second scene's document after checking. It has no call point or stations: the call begins
// with the scene, and one fixed camera shows it.
struct CallTwoLayout {
  float speed = 1.4f;
  std::vector<Vec3> path;
  Vec3 phone;
  Station camera;
  int mode = game_mode::kOffroad;
  std::vector<int> levels;
};

// Which levels play the second call scene: {"mode": M, "levels": [..]}.
void ReadPlayedBy(const json& doc, CallTwoLayout& layout) {
  const json& playedBy = Field(doc, "playedBy", "the document");
  const json& mode = Field(playedBy, "mode", "playedBy");
  // ModeTraitsOf decides whether a mode may have a call scene. The numbers in the message are
  // plain text, so they need changing by hand when those traits change.
  if (!mode.is_number_integer() || !ModeTraitsOf(mode.get<int>()).callScene)
    throw std::runtime_error("playedBy mode must be 0 (ride) or 3 (offroad)");
  layout.mode = mode.get<int>();
  const json& levels = Field(playedBy, "levels", "playedBy");
  if (!levels.is_array()) throw std::runtime_error("playedBy levels must be a list");
  // An empty list is accepted and means that no level plays this scene.
  for (const json& l : levels) {
    // The range is tested at full width before narrowing: as an int, 4294967297 could turn into 1
    // and pass.
    if (!l.is_number_integer() || l.get<long long>() < kFirstLevel || l.get<long long>() > kLastLevel)
      throw std::runtime_error("playedBy levels must be level numbers from 1 to 10");
    layout.levels.push_back(l.get<int>());
  }
}

// The whole document is checked even when the caller wants just the mode and levels, so a faulty
// camera section also keeps the scene from being chosen.
CallTwoLayout ReadCallTwoLayout(const std::string& text, const Frame& frame) {
  if (engine::FirstTooDeep(text, 16)) throw std::runtime_error("nested too deeply");
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("not a JSON object");
  CallTwoLayout layout;
  ReadPlayedBy(doc, layout);
  const json& driver = ReadDriverWalk(doc, frame, layout.speed, layout.path);
  layout.phone = driver.contains("phone") ? ReadVec3(driver["phone"], "driver phone") : Vec3{0.3f, 1.5f, 0.25f};
  layout.camera = ReadStation(Field(doc, "camera", "the document"), frame, "camera");
  return layout;
}

// Turns a missing or invalid document into a log line and an empty result, so neither caller
// handles exceptions.
std::optional<CallTwoLayout> LoadCallTwo(engine::Runtime& rt, const std::string& document, const Frame& frame) {
  try {
    const std::optional<std::string> text = rt.Content().LoadText(document);
    if (!text) throw std::runtime_error("missing");
    return ReadCallTwoLayout(*text, frame);
  } catch (const std::exception& e) {
    rt.Log("Call scene two: \"" + document + "\": " + e.what());
    return std::nullopt;
  }
}

}  // namespace

bool PlaysCallSceneTwo(engine::Runtime& rt, int mode, int level, const std::string& document) {
  // Mode and levels don't depend on placement, so a default frame will do; the positions read with
  // it are thrown away.
  const std::optional<CallTwoLayout> layout = LoadCallTwo(rt, document, Frame{});
  if (!layout || layout->mode != mode) return false;
  return std::find(layout->levels.begin(), layout->levels.end(), level) != layout->levels.end();
}

CutSceneHandler* BuildCallSceneTwo(engine::Runtime& rt, const HudParts& hud, const CutsceneAnchor& anchor,
                                   const std::string& document) {
  if (!hud.cutsceneParent) {
    rt.Log("Call scene two: the HUD has no cut-scene parent; nothing built");
    return nullptr;
  }
  const Frame frame{anchor.position, engine::Quat::FromEuler({0, anchor.yaw, 0})};
  // Read afresh in the real anchor's frame, since PlaysCallSceneTwo keeps nothing of its own
  // reading.
  const std::optional<CallTwoLayout> read = LoadCallTwo(rt, document, frame);
  if (!read) {
    rt.Log("Call scene two: the level starts without its call scene");
    Show(hud.driveCanvas, true);
    return nullptr;
  }
  const CallTwoLayout& layout = *read;

  SceneObject& root = rt.CreateObject("CutSceneHandler", hud.cutsceneParent);
  auto& scene = root.AddComponent<CutSceneHandler>();
  // Both spoken lines play here, in the voice group: the music ducks under them.
  root.AddComponent<engine::media::AudioSource>().SetGroup(engine::media::AudioSource::Group::Voice);

  scene.StartCAm1 = &CallCamera(rt, root, "StartCAm1", layout.camera);

  const CallDriver walker = AddCallDriver(rt, root, layout.path, layout.speed,
                                          {{"Idle", "media/animation/driver_idle"},
                                           {"Walk", "media/animation/driver_walk"},
                                           {"CellPhone", "media/animation/driver_cellphone"}});
  scene.DriverAnimator = &walker.animation;
  // The index of the last point: for a path of 3 points, StartGame is bound to point 2.
  walker.mover.AddEvent(layout.path.size() - 1, scene, "StartGame");
  scene.Driver = &walker.driver;

  // The driver is already on the phone as the scene opens.
  AddPhoneAndVoices(rt, walker.driver, layout.phone, true, scene);
  // Hidden at first, so the subtitles and the skip button appear when CallpickingScenario shows
  // the canvas after its first second.
  SceneObject& canvas = AddSubtitleCanvas(rt, root, false, scene);
  canvas.AddComponent<CutScenePauseHandler>().CutScene = &root;
  // No answer button in this scene: the phone on screen stays hidden.
  SceneObject& phoneUi = rt.CreateObject("CellPhoneUI", &root, false);
  phoneUi.AddComponent<engine::ui::ScreenLayer>(45);
  scene.CellPhoneUI = &phoneUi;

  scene.BlurScreen = &AddBlurScreen(rt, root);

  // Taken from the stored mode, not the document's; it selects which of the HUD's two map cameras
  // the scene turns on at its end.
  const bool offroad = StoredModeTraits(rt.Settings()).miniMapCamera == MiniMapCamera::Offroad;
  scene.GameControls = hud.driveCanvas;
  scene.MapCamera = offroad ? hud.offroadMapCamera : hud.mapCamera;
  // Three fields share the one driving camera: OnFirstFrame switches its camera off through
  // DriveCamera, StartGame restores it through CarCAm4 and DriveCamera, and a skip through
  // Drive_Cam.
  scene.DriveCamera = hud.driveCamera;
  scene.Drive_Cam = hud.driveCamera;
  scene.CarCAm4 = hud.driveCamera;
  scene.minimapTarget = hud.miniMapView;
  if (hud.sound) scene.buttonSound = hud.sound->buttonClick;
  Show(hud.driveCanvas, false);
  // The taxi stands held at the spawn while the story plays; StartGame or the skip lets it go.
  if (VehicleDelegates* vehicles = VehicleDelegates::Instance())
    vehicles->VehicleHasSet.Add(scene, [](engine::ObjectRef taxi) {
      // The body is held when the taxi is announced, not during the build; ReleaseTaxi later
      // undoes it.
      if (engine::SceneObject* t = taxi.Get())
        if (auto* body = t->GetComponent<engine::PhysicsBody>()) body->SetKinematic(true);
    });
  return &scene;
}

// If the second document lists mode 3 and levels 2 and 4, a stored mode 3 with level 4 gives the
// second scene, and level 3 the opening one. A missing or invalid second document also leads to
// the opening scene.
void BuildCallScene(engine::Runtime& rt, const HudParts& hud, const CutsceneAnchor& anchor) {
  const engine::StoredSettings& prefs = rt.Settings();
  const int mode = prefs.GetInt(MyGameConstants::CurrentMode, 0);
  const int level = prefs.GetInt(stored_keys::kCurrentLevel, 1);
  if (PlaysCallSceneTwo(rt, mode, level))
    BuildCallSceneTwo(rt, hud, anchor);
  else
    BuildOpeningCallScene(rt, hud, anchor);
}

}  // namespace taxi
