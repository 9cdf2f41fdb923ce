#include "presentation/hud_builder.h"

#include <array>
#include <utility>

#include "platform/driving/chase_camera.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"
#include "presentation/ambience_beds.h"
#include "presentation/camera_on.h"
#include "presentation/coinsanim.h"
#include "presentation/day_night_manager.h"
#include "presentation/gpui_controller.h"
#include "presentation/map_camera_controller.h"
#include "presentation/sound_controller.h"
#include "presentation/star_enabler.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

using engine::SceneObject;
using Group = engine::media::AudioSource::Group;
using engine::ui::AddBox;
using engine::ui::AddLabel;
using engine::ui::Vec2;

// Layers draw in this order; dialogs cover the driving controls, the loading overlay covers everything.
constexpr int kControlsLayer = 10;
constexpr int kBarLayer = 20;
constexpr int kDialogLayer = 30;
constexpr int kLoadingLayer = 50;

SceneObject& Layer(engine::Runtime& rt, SceneObject& parent, const char* name, int order, bool active) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  o.AddComponent<engine::ui::ScreenLayer>(order);
  return o;
}

// A button with its caption on child "Label", bound to `operation` of `target` when given.
engine::ui::Button& MakeButton(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                               const std::string& caption, Vec2 anchor, Vec2 size, engine::Component* target = nullptr,
                               const std::string& operation = "") {
  SceneObject& o = AddBox(rt, parent, name, anchor, size);
  o.AddComponent<engine::ui::Image>("", engine::Color{0.15f, 0.15f, 0.15f, 0.8f});
  auto& button = o.AddComponent<engine::ui::Button>();
  AddLabel(rt, o, "Label", caption, {0.5f, 0.5f}, size, 36).SetColor(engine::Color::White());
  if (target) button.AddBinding(*target, operation);
  return button;
}

// A map camera looking straight down, orthographic, drawn over the driving camera.
SceneObject& MapCameraObject(engine::Runtime& rt, SceneObject& parent, const char* name, bool active) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  o.SetLocalPosition({-1050, 1017, -912});
  o.SetLocalRotation(engine::Quat::FromEuler({90, 0, 0}));
  auto& camera = o.AddComponent<engine::graphics::Camera>();
  camera.SetOrthographic(true);
  camera.SetOrthographicSize(150);
  camera.SetNearClipPlane(1);
  camera.SetFarClipPlane(2000);
  camera.SetDepth(1);
  camera.SetViewport({0.026f, 0.63f, 0.16f, 0.18f});
  o.AddComponent<MapCameraController>();
  return o;
}

void BuildPauseDialog(engine::Runtime& rt, SceneObject& root, GPUIController& hud) {
  SceneObject& dialog = Layer(rt, root, "PauseDialog", kDialogLayer, false);
  hud.pauseDialog = &dialog;
  AddLabel(rt, dialog, "Title", "Paused", {0.5f, 0.75f}, {600, 100}, 64);
  MakeButton(rt, dialog, "ResumeButton", "Resume", {0.5f, 0.55f}, {400, 100}, &hud, "ResumeGame");
  MakeButton(rt, dialog, "RestartButton", "Restart", {0.5f, 0.42f}, {400, 100}, &hud, "RestartLevel");
  MakeButton(rt, dialog, "MenuButton", "Main Menu", {0.5f, 0.29f}, {400, 100}, &hud, "GotoMainMenu");
}

void BuildCompleteDialog(engine::Runtime& rt, SceneObject& root, GPUIController& hud) {
  SceneObject& dialog = Layer(rt, root, "LevelCompleteDialog", kDialogLayer, false);
  hud.levelCompleteDialog = &dialog;
  AddLabel(rt, dialog, "Title", "Level Complete", {0.5f, 0.8f}, {800, 100}, 64);

  SceneObject& stars = AddBox(rt, dialog, "Stars", {0.5f, 0.65f}, {600, 150});
  auto& enabler = stars.AddComponent<StarEnabler>();
  enabler.time = 0.5f;
  std::array<engine::ObjectRef*, 3> slots{&enabler.Star1, &enabler.Star2, &enabler.Star3};
  for (int i = 0; i < 3; ++i) {
    SceneObject& star = AddBox(rt, stars, "Star" + std::to_string(i + 1), {0.2f + 0.3f * i, 0.5f}, {120, 120}, false);
    star.AddComponent<engine::ui::Image>("", engine::Color{1, 0.85f, 0.1f, 1});
    *slots[i] = &star;
  }

  SceneObject& counter = AddBox(rt, dialog, "CoinsCounter", {0.5f, 0.5f}, {400, 80});
  counter.AddComponent<engine::ui::Label>("0", 48);
  counter.AddComponent<coinsanim>();

  MakeButton(rt, dialog, "NextButton", "Next", {0.65f, 0.3f}, {300, 100}, &hud, "NextLevel");
  hud.doubleRewardButton =
      &MakeButton(rt, dialog, "DoubleButton", "Double Reward", {0.35f, 0.3f}, {400, 100}, &hud, "DoubleRewardButton");
  MakeButton(rt, dialog, "RestartButton", "Restart", {0.35f, 0.15f}, {300, 100}, &hud, "RestartLevel");
  MakeButton(rt, dialog, "MenuButton", "Main Menu", {0.65f, 0.15f}, {300, 100}, &hud, "GotoMainMenu");
}

void BuildFailDialog(engine::Runtime& rt, SceneObject& root, GPUIController& hud) {
  SceneObject& dialog = Layer(rt, root, "LevelFailDialog", kDialogLayer, false);
  hud.levelFailDialog = &dialog;
  AddLabel(rt, dialog, "Title", "Level Failed", {0.5f, 0.7f}, {800, 100}, 64);
  hud.failReasonLabel = &AddLabel(rt, dialog, "Reason", "", {0.5f, 0.57f}, {900, 80}, 44);
  MakeButton(rt, dialog, "RestartButton", "Retry", {0.35f, 0.4f}, {300, 100}, &hud, "RestartLevel");
  MakeButton(rt, dialog, "MenuButton", "Main Menu", {0.65f, 0.4f}, {300, 100}, &hud, "GotoMainMenu");
}

// One audio source per cue, named after its field, with the clip of the same content name under content/audio.
SoundController& BuildSound(engine::Runtime& rt, SceneObject& root) {
  SceneObject& object = rt.CreateObject("SoundController", &root);
  auto& sound = object.AddComponent<SoundController>();
  struct Cue {
    engine::Ref<engine::media::AudioSource>* field;
    const char* name;
    const char* clip;
    bool loop;
    Group group;
  };
  const Cue cues[] = {
      {&sound.gamePlaySound_Normal, "gamePlaySound_Normal", "music_normal", true, Group::Music},
      {&sound.gamePlaySound_PoliceChase, "gamePlaySound_PoliceChase", "music_police_chase", true, Group::Music},
      {&sound.gamePlaySound_CriminalChase, "gamePlaySound_CriminalChase", "music_criminal_chase", true, Group::Music},
      {&sound.buttonClick, "buttonClick", "button_click", false, Group::Effects},
      {&sound.levelCompleteSound, "levelCompleteSound", "jingle_level_complete", false, Group::Music},
      {&sound.levelFailSound, "levelFailSound", "jingle_level_fail", false, Group::Music},
      {&sound.goGoGo, "goGoGo", "voice_go_go_go", false, Group::Voice},
      {&sound.catchCar, "catchCar", "voice_catch_car", false, Group::Voice},
      {&sound.inHurry, "inHurry", "voice_in_hurry", false, Group::Voice},
      {&sound.keepQuite, "keepQuite", "voice_keep_quiet", false, Group::Voice},
      {&sound.warningSound, "warningSound", "warning", false, Group::Effects},
      {&sound.CoinSound, "CoinSound", "coin", false, Group::Effects},
      {&sound.CoinAddUpSound, "CoinAddUpSound", "coin_add_up", false, Group::Effects},
  };
  for (const Cue& cue : cues) {
    auto& source = rt.CreateObject(cue.name, &object).AddComponent<engine::media::AudioSource>();
    // A missing file is logged by the clip cache; the cue then stays silent.
    source.SetClip(std::string("audio/") + cue.clip);
    source.SetLoop(cue.loop);
    source.SetGroup(cue.group);
    *cue.field = &source;
  }
  return sound;
}

// The beds of every place, each a looping source of its own; the component picks the level's place.
AmbienceBeds& BuildAmbience(engine::Runtime& rt, SceneObject& root, DayNightManager& days) {
  SceneObject& object = rt.CreateObject("AmbienceBeds", &root);
  auto& beds = object.AddComponent<AmbienceBeds>();
  beds.Days = &days;
  beds.Volume = 0.8f;
  const std::pair<engine::Ref<engine::media::AudioSource>*, const char*> clips[] = {
      {&beds.Traffic, "bed_city_traffic"},   {&beds.Birds, "bed_birds"},
      {&beds.Crickets, "bed_crickets"},      {&beds.Wind, "bed_offroad_wind"},
      {&beds.ParkingLot, "bed_parking_lot"},
  };
  for (const auto& [field, clip] : clips) {
    auto& source = rt.CreateObject(clip, &object).AddComponent<engine::media::AudioSource>();
    source.SetClip(std::string("audio/") + clip);
    source.SetLoop(true);
    *field = &source;
  }
  return beds;
}

DayNightManager& BuildDayNight(engine::Runtime& rt, SceneObject& root, const HudOptions& options) {
  SceneObject& object = rt.CreateObject("DayNightManager", &root);
  auto& days = object.AddComponent<DayNightManager>();
  using Key = engine::graphics::ColorGradient::Key;
  days.AmbientColor = {Key{0.0f, {0.05f, 0.06f, 0.12f, 1}}, Key{0.25f, {0.35f, 0.3f, 0.3f, 1}},
                       Key{0.5f, {0.5f, 0.5f, 0.55f, 1}}, Key{0.75f, {0.35f, 0.28f, 0.3f, 1}},
                       Key{1.0f, {0.05f, 0.06f, 0.12f, 1}}};
  days.DirectionalColor = {Key{0.0f, {0.1f, 0.1f, 0.2f, 1}}, Key{0.25f, {1.0f, 0.6f, 0.35f, 1}},
                           Key{0.5f, {1.0f, 0.97f, 0.9f, 1}}, Key{0.75f, {1.0f, 0.5f, 0.3f, 1}},
                           Key{1.0f, {0.1f, 0.1f, 0.2f, 1}}};
  days.TimeSpeed = options.dayHoursPerSecond;
  days.StarsFx = &rt.CreateObject("StarsFx", &object, false);
  days.CloudsFx = &rt.CreateObject("CloudsFx", &object, false);
  days.CityBuildings = options.cityBuildings;
  return days;
}

}  // namespace

HudParts BuildHud(engine::Runtime& rt, SceneObject* parent, const HudOptions& options) {
  HudParts parts;
  SceneObject& root = rt.CreateObject("GPUI", parent);
  auto& hud = root.AddComponent<GPUIController>();
  parts.root = &root;
  parts.hud = &hud;

  // The driving camera rig: the chase camera moves the rig, the camera sits on it.
  SceneObject& rig = rt.CreateObject("DriveCamera", &root);
  parts.chaseCamera = &rig.AddComponent<engine::ChaseCamera>();
  SceneObject& driveCamera = rt.CreateObject("Camera", &rig);
  auto& camera = driveCamera.AddComponent<engine::graphics::Camera>();
  camera.SetFarClipPlane(1500);
  // The player hears the world from the driving camera: the taxi close behind, traffic as it passes.
  driveCamera.AddComponent<engine::media::AudioListener>();
  hud.DriveCamera = &rig;
  parts.driveCamera = &rig;

  SceneObject& controls = Layer(rt, root, "DriveCanvas", kControlsLayer, false);
  controls.AddComponent<CameraOn>().Camera = &rig;
  hud.DriveCanvas = &controls;
  parts.driveCanvas = &controls;
  // The pedals and the steering arrows are held (AddDrivingControls binds them); the brake reverses from rest.
  MakeButton(rt, controls, "Throttle", "Gas", {0.9f, 0.25f}, {180, 220});
  MakeButton(rt, controls, "Brake", "Brake", {0.76f, 0.2f}, {220, 160});
  MakeButton(rt, controls, "Left", "Left", {0.08f, 0.2f}, {180, 180});
  MakeButton(rt, controls, "Right", "Right", {0.2f, 0.2f}, {180, 180});
  MakeButton(rt, controls, "ResetButton", "Reset", {0.83f, 0.9f}, {150, 120});
  MakeButton(rt, controls, "CameraButton", "C", {0.9f, 0.9f}, {120, 120}, &hud, "ChangeCamera");
  MakeButton(rt, controls, "PauseButton", "Pause", {0.97f, 0.9f}, {120, 120}, &hud, "ShowPauseDialog");

  SceneObject& bar = Layer(rt, root, "CoinBar", kBarLayer, false);
  AddLabel(rt, bar, "CoinLabel", "1", {0.85f, 0.95f}, {300, 80}, 44);
  hud.coinBar = &bar;

  BuildPauseDialog(rt, root, hud);
  BuildCompleteDialog(rt, root, hud);
  BuildFailDialog(rt, root, hud);
  parts.pauseDialog = hud.pauseDialog.Get();
  parts.levelCompleteDialog = hud.levelCompleteDialog.Get();
  parts.levelFailDialog = hud.levelFailDialog.Get();

  SceneObject& loading = Layer(rt, root, "MapLoading", kLoadingLayer, false);
  loading.AddComponent<engine::ui::Image>("", engine::Color::Black());
  AddLabel(rt, loading, "Label", "Loading...", {0.5f, 0.5f}, {600, 100}, 56).SetColor(engine::Color::White());
  hud.MapLoading = &loading;

  // The minimap: its view first (child 0), then the map cameras, so that the map camera controller places the
  // camera after the minimap has followed its target in the same late step.
  SceneObject& mini = rt.CreateObject("MiniMap", &root);
  hud.MiniMap = &mini;
  parts.miniMap = &mini;
  SceneObject& view = rt.CreateObject("MiniMapView", &mini);
  parts.miniMapView = &view.AddComponent<engine::graphics::MiniMap>();
  const bool offroad = options.mode == game_mode::kOffroad;
  parts.mapCamera = &MapCameraObject(rt, mini, "MapCamera", !offroad);
  parts.offroadMapCamera = &MapCameraObject(rt, mini, "OffroadMapCamera", offroad);
  // The offroad track has no city bounds to keep to.
  auto* offroadController = parts.offroadMapCamera->GetComponent<MapCameraController>();
  offroadController->minX = offroadController->minZ = -100000;
  offroadController->maxX = offroadController->maxZ = 100000;
  parts.miniMapView->SetCamera(
      (offroad ? parts.offroadMapCamera : parts.mapCamera)->GetComponent<engine::graphics::Camera>());

  parts.cutsceneParent = &rt.CreateObject("CutsceneParent", &root, false);
  hud.CutsceneParent = parts.cutsceneParent;
  hud.FreeMode = &rt.CreateObject("FreeMode", &root, false);
  hud.AdLoading = &rt.CreateObject("AdLoading", &root, false);
  // The route event scenes and the map layer they switch: held here, inactive, for the route events to fill.
  SceneObject& routeScenes = rt.CreateObject("RouteScenes", &root);
  const std::pair<engine::ObjectRef GPUIController::*, const char*> kRouteScenes[] = {
      {&GPUIController::RoadCrossingCutScene, "RoadCrossingCutScene"},
      {&GPUIController::RoadAccidentCutScene, "RoadAccidentCutScene"},
      {&GPUIController::FuelCutScene, "FuelCutScene"},
      {&GPUIController::FireHydrantCutScene, "FireHydrantCutScene"},
      {&GPUIController::ZebraCrossingCutscene, "ZebraCrossingCutscene"},
      {&GPUIController::LakeViewCutscene, "LakeViewCutscene"},
      {&GPUIController::FullviewCutscene, "FullviewCutscene"},
      {&GPUIController::StormCutscene, "StormCutscene"},
      {&GPUIController::pinetree, "pinetree"},
      {&GPUIController::WoodenbridgeCutscene, "WoodenbridgeCutscene"},
      {&GPUIController::mapcanvas, "mapcanvas"}};
  for (const auto& [field, name] : kRouteScenes) hud.*field = &rt.CreateObject(name, &routeScenes, false);

  SoundController& sound = BuildSound(rt, root);
  parts.sound = &sound;
  hud.buttonSound = sound.buttonClick;

  DayNightManager& days = BuildDayNight(rt, root, options);
  parts.dayNight = &days;
  parts.ambience = &BuildAmbience(rt, root, days);
  hud.dnmanager = &days;
  hud.citysun = options.citySun;
  hud.offroadsun = options.offroadSun;
  return parts;
}

}  // namespace taxi
