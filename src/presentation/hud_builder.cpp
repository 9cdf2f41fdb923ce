#include "presentation/hud_builder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/driving/chase_camera.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/graphics/mini_map_item.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"
#include "presentation/ambience_beds.h"
#include "presentation/camera_on.h"
#include "presentation/camera_shake.h"
#include "presentation/coinsanim.h"
#include "presentation/day_night_manager.h"
#include "presentation/driving_controls_toggle.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_readouts.h"
#include "presentation/map_camera_controller.h"
#include "presentation/sound_controller.h"
#include "presentation/star_enabler.h"
#include "state/mode_traits.h"

namespace taxi {
namespace {

using engine::SceneObject;
using Group = engine::media::AudioSource::Group;
using engine::ui::AddBox;
using engine::ui::AddLabel;
using engine::ui::Vec2;

// Layers draw in this order; dialogs cover the driving controls, the loading overlay covers everything.
constexpr int kControlsLayer = 10;
// The coin bar sits between the controls and the dialogs, so an open dialog also draws over the
// balance.
constexpr int kBarLayer = 20;
constexpr int kDialogLayer = 30;
constexpr int kLoadingLayer = 50;

// The minimap's corner window: x, y (from the bottom left), width and height as fractions of the screen.
constexpr float kMiniMapViewport[4] = {0.026f, 0.63f, 0.16f, 0.18f};

// The HUD's keys: dark and neutral, so they read over sky, street and buildings alike.
constexpr engine::Color kControlColor{0.08f, 0.08f, 0.09f, 0.8f};

// Adds a child object with its own draw order. The callers here pass false for `active`, so each
// layer starts hidden and shows nothing until it is switched on.
SceneObject& Layer(engine::Runtime& rt, SceneObject& parent, const char* name, int order, bool active) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  o.AddComponent<engine::ui::ScreenLayer>(order);
  return o;
}

// A button with its caption on child "Label", bound to `operation` of `target` when given.
engine::ui::Button& MakeButton(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                               const std::string& caption, Vec2 anchor, Vec2 size, engine::Component* target = nullptr,
                               const std::string& operation = "", const std::string& style = "button",
                               Vec2 offset = {}) {
  engine::ui::Button& button = engine::ui::AddButton(rt, parent, name, caption, anchor, size, style);
  if (offset.x != 0 || offset.y != 0) button.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition(offset);
  if (target) button.AddBinding(*target, operation);
  return button;
}

// A driving control drawn as a mobile game's: the pedal or arrow `icon` on a see-through key, with the desktop's
// keys in small type at its foot on the child "Label".
engine::ui::Button& DrivingControl(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                                   const std::string& keys, const std::string& icon, Vec2 anchor, Vec2 size) {
  SceneObject& o = AddBox(rt, parent, name, anchor, size);
  o.AddComponent<engine::ui::Image>("", kControlColor).SetLook("chip");
  auto& button = o.AddComponent<engine::ui::Button>();
  const float side = std::min(size.x, size.y) * 0.72f;
  engine::ui::AddIcon(rt, o, "Icon", icon, {0.5f, 0.58f}, {side, side});
  engine::ui::Label& hint = AddLabel(rt, o, "Label", keys, {0.5f, 0.04f}, {size.x - 16, 34}, 22);
  hint.SetColor({1, 1, 1, 0.75f});
  return button;
}

// An icon button of the HUD with its key on the child "Label", bound to `operation` of `target`.
engine::ui::Button& HudIconButton(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                                  const std::string& icon, const std::string& key, Vec2 anchor, Vec2 offset,
                                  engine::Component& target, const std::string& operation) {
  engine::ui::Button& button = engine::ui::AddIconButton(rt, parent, name, icon, anchor, 110);
  button.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition(offset);
  button.Object().GetComponent<engine::ui::Image>()->SetColor(kControlColor);
  button.Object().GetComponent<engine::ui::Image>()->SetLook("chip");
  engine::ui::Label& hint = AddLabel(rt, button.Object(), "Label", key, {0.86f, 0.1f}, {34, 30}, 20);
  hint.SetColor({1, 1, 1, 0.7f});
  button.AddBinding(target, operation);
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
  camera.SetViewport({kMiniMapViewport[0], kMiniMapViewport[1], kMiniMapViewport[2], kMiniMapViewport[3]});
  o.AddComponent<MapCameraController>();
  return o;
}

// Dialogs dim the level behind them and take every press off it; their parts sit on the layer itself (scripts and
// tests find them as "<Dialog>/<Part>"), placed in layout units from the panel's middle.
void BuildPauseDialog(engine::Runtime& rt, SceneObject& root, GPUIController& hud) {
  SceneObject& dialog = Layer(rt, root, "PauseDialog", kDialogLayer, false);
  hud.pauseDialog = &dialog;
  engine::ui::AddDialog(rt, dialog, {640, 600});
  engine::ui::AddTitle(rt, dialog, "Title", "Paused", {0.5f, 0.5f}, {560, 100})
      .Object()
      .GetComponent<engine::ui::UiRect>()
      ->SetAnchoredPosition({0, 205});
  MakeButton(rt, dialog, "ResumeButton", "Resume", {0.5f, 0.5f}, {420, 100}, &hud, "ResumeGame", "primary", {0, 70});
  MakeButton(rt, dialog, "RestartButton", "Restart", {0.5f, 0.5f}, {420, 100}, &hud, "RestartLevel", "button",
             {0, -55});
  MakeButton(rt, dialog, "MenuButton", "Main Menu", {0.5f, 0.5f}, {420, 100}, &hud, "GotoMainMenu", "secondary",
             {0, -180});
}

void BuildCompleteDialog(engine::Runtime& rt, SceneObject& root, GPUIController& hud) {
  SceneObject& dialog = Layer(rt, root, "LevelCompleteDialog", kDialogLayer, false);
  hud.levelCompleteDialog = &dialog;
  engine::ui::AddDialog(rt, dialog, {1040, 740});
  engine::ui::AddTitle(rt, dialog, "Title", "Level Complete", {0.5f, 0.5f}, {900, 100})
      .Object()
      .GetComponent<engine::ui::UiRect>()
      ->SetAnchoredPosition({0, 290});

  SceneObject& stars = AddBox(rt, dialog, "Stars", {0.5f, 0.5f}, {480, 150}, true, {0, 160});
  auto& enabler = stars.AddComponent<StarEnabler>();
  enabler.time = 0.5f;
  std::array<engine::ObjectRef*, 3> slots{&enabler.Star1, &enabler.Star2, &enabler.Star3};
  for (int i = 0; i < 3; ++i) {
    const Vec2 at{0.17f + 0.33f * i, 0.5f};
    const float side = i == 1 ? 150.0f : 120.0f;  // the middle star stands taller
    engine::ui::AddIcon(rt, stars, "Slot" + std::to_string(i + 1), "star_empty", at, {side, side});
    *slots[i] = &engine::ui::AddIcon(rt, stars, "Star" + std::to_string(i + 1), "star", at, {side, side}, false);
  }

  SceneObject& reward = engine::ui::AddPanel(rt, dialog, "Reward", {0.5f, 0.5f}, {420, 96}, "chip");
  reward.GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({0, 20});
  engine::ui::AddIcon(rt, reward, "CoinIcon", "coin", {0.06f, 0.5f}, {72, 72});
  SceneObject& counter = AddBox(rt, dialog, "CoinsCounter", {0.5f, 0.5f}, {260, 80}, true, {40, 20});
  auto& coins = counter.AddComponent<engine::ui::Label>("0", 52);
  coins.SetColor(engine::ui::ThemeOf(rt).ColorOr("coin", engine::Color::White()));
  auto& counting = counter.AddComponent<coinsanim>();
  // The balance the fare is counted into, where the HUD's stands, bright over the dimmed level.
  engine::ui::Label& balance = AddLabel(rt, dialog, "Balance", "0", {1, 1}, {250, 76}, 42, {-30, -160});
  balance.Object().AddComponent<engine::ui::Image>("", engine::ui::ThemeOf(rt).ColorOf("chip")).SetLook("chip");
  balance.SetColor(engine::ui::ThemeOf(rt).ColorOr("coin", engine::Color::White()));
  balance.SetAlignment(engine::ui::TextAlignment::Right);
  SceneObject& balanceCoin = engine::ui::AddIcon(rt, balance.Object(), "CoinIcon", "coin", {0.05f, 0.5f}, {60, 60});
  counting.balanceTxt = &balance;
  auto& flight = counter.AddComponent<CoinFlight>();
  flight.from = &counter;
  flight.to = &balanceCoin;
  counting.flight = &flight;

  hud.doubleRewardButton = &MakeButton(rt, dialog, "DoubleButton", "Double Reward", {0.5f, 0.5f}, {460, 100}, &hud,
                                       "DoubleRewardButton", "primary", {0, -105});
  MakeButton(rt, dialog, "RestartButton", "Restart", {0.5f, 0.5f}, {290, 100}, &hud, "RestartLevel", "button",
             {-310, -250});
  MakeButton(rt, dialog, "MenuButton", "Main Menu", {0.5f, 0.5f}, {290, 100}, &hud, "GotoMainMenu", "secondary",
             {0, -250});
  MakeButton(rt, dialog, "NextButton", "Next", {0.5f, 0.5f}, {290, 100}, &hud, "NextLevel", "primary", {310, -250});
  // Made last, so that the flying coins pass over every other part of the dialog.
  for (int i = 0; i < CoinFlight::kPoolSize; ++i) {
    flight.coins[i] =
        &engine::ui::AddIcon(rt, dialog, "FlyingCoin" + std::to_string(i + 1), "coin", {0.5f, 0.5f}, {56, 56}, false);
  }
}

void BuildFailDialog(engine::Runtime& rt, SceneObject& root, GPUIController& hud) {
  SceneObject& dialog = Layer(rt, root, "LevelFailDialog", kDialogLayer, false);
  hud.levelFailDialog = &dialog;
  engine::ui::AddDialog(rt, dialog, {900, 540});
  engine::ui::Label& title = engine::ui::AddTitle(rt, dialog, "Title", "Level Failed", {0.5f, 0.5f}, {800, 100});
  title.SetColor(engine::ui::ThemeOf(rt).ColorOr("danger", engine::Color::White()));
  title.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({0, 170});
  hud.failReasonLabel = &AddLabel(rt, dialog, "Reason", "", {0.5f, 0.5f}, {820, 80}, 44, {0, 40});
  MakeButton(rt, dialog, "RestartButton", "Retry", {0.5f, 0.5f}, {320, 100}, &hud, "RestartLevel", "primary",
             {-190, -150});
  MakeButton(rt, dialog, "MenuButton", "Main Menu", {0.5f, 0.5f}, {320, 100}, &hud, "GotoMainMenu", "secondary",
             {190, -150});
}

// The speedometer at the bottom middle, the distance and the objective at the top middle, on the driving
// controls' layer so that they come and go with the controls.
HudReadouts& BuildReadouts(engine::Runtime& rt, SceneObject& controls) {
  const engine::ui::Theme& theme = engine::ui::ThemeOf(rt);
  auto& readouts = controls.AddComponent<HudReadouts>();

  SceneObject& speedo = engine::ui::AddPanel(rt, controls, "Speedometer", {0.5f, 0}, {240, 140}, "chip");
  speedo.GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({0, 24});
  speedo.GetComponent<engine::ui::Image>()->SetColor(kControlColor);
  speedo.GetComponent<engine::ui::Image>()->SetRaycastTarget(false);
  engine::ui::Label& speed = AddLabel(rt, speedo, "Speed", "0", {0.5f, 0.66f}, {200, 76}, 64);
  speed.SetColor(theme.ColorOf("text"));
  engine::ui::Label& unit = AddLabel(rt, speedo, "Unit", "km/h", {0.5f, 0.3f}, {200, 32}, 24);
  unit.SetColor({1, 1, 1, 0.7f});
  AddBox(rt, speedo, "Track", {0.5f, 0.12f}, {190, 12})
      .AddComponent<engine::ui::Image>("", theme.ColorOf("barTrack"))
      .SetRaycastTarget(false);
  SceneObject& gauge = AddBox(rt, speedo, "Gauge", {0.5f, 0.12f}, {190, 12});
  auto& fill = gauge.AddComponent<engine::ui::Image>("", theme.ColorOf("bar"));
  fill.SetFillMethod(engine::ui::FillMethod::Horizontal);
  fill.SetFillAmount(0);
  fill.SetRaycastTarget(false);
  readouts.speedText = &speed;
  readouts.speedGauge = &fill;

  SceneObject& distance = engine::ui::AddPanel(rt, controls, "Distance", {0.5f, 1}, {300, 76}, "chip");
  distance.GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({0, -24});
  distance.GetComponent<engine::ui::Image>()->SetColor(kControlColor);
  distance.GetComponent<engine::ui::Image>()->SetRaycastTarget(false);
  engine::ui::AddIcon(rt, distance, "Pin", "pin", {0.06f, 0.5f}, {56, 56});
  engine::ui::Label& metres = AddLabel(rt, distance, "Metres", "", {0.9f, 0.5f}, {210, 64}, 40);
  metres.SetColor(theme.ColorOf("text"));
  readouts.distanceText = &metres;
  readouts.distanceChip = &distance;

  SceneObject& objective = engine::ui::AddPanel(rt, controls, "Objective", {0.5f, 1}, {880, 60}, "chip");
  objective.GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({0, -112});
  objective.GetComponent<engine::ui::Image>()->SetRaycastTarget(false);
  engine::ui::Label& line = AddLabel(rt, objective, "Text", "", {0.5f, 0.5f}, {840, 52}, 30);
  line.SetColor(theme.ColorOf("text"));
  readouts.objectiveText = &line;
  readouts.objectiveChip = &objective;

  // Where the fare goes, on the minimap: a green pin the readouts keep on the destination.
  SceneObject& marker = rt.CreateObject("DestinationMarker", &controls, false);
  marker.AddComponent<engine::graphics::MiniMapItem>("ui/pin", theme.ColorOf("primary"), 34.0f);
  readouts.destinationMarker = &marker;
  return readouts;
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
  // Overhead: deep blue at night, violet at dawn, blue by day, warm at dusk; the fog (the horizon) dims and warms the
  // same way.
  days.SkyColor = {Key{0.0f, {0.02f, 0.03f, 0.08f, 1}}, Key{0.22f, {0.1f, 0.1f, 0.22f, 1}},
                   Key{0.28f, {0.42f, 0.42f, 0.6f, 1}}, Key{0.5f, {0.45f, 0.64f, 0.92f, 1}},
                   Key{0.74f, {0.45f, 0.4f, 0.55f, 1}}, Key{0.8f, {0.1f, 0.08f, 0.2f, 1}},
                   Key{1.0f, {0.02f, 0.03f, 0.08f, 1}}};
  if (options.dayFogColor) {
    days.DayFogColor = *options.dayFogColor;
    days.FogTint = {Key{0.0f, {0.1f, 0.11f, 0.18f, 1}},   Key{0.22f, {0.2f, 0.2f, 0.3f, 1}},
                    Key{0.28f, {0.95f, 0.75f, 0.65f, 1}}, Key{0.5f, {1, 1, 1, 1}},
                    Key{0.74f, {1.0f, 0.7f, 0.55f, 1}},   Key{0.8f, {0.2f, 0.17f, 0.25f, 1}},
                    Key{1.0f, {0.1f, 0.11f, 0.18f, 1}}};
  }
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
  driveCamera.AddComponent<CameraShake>();
  hud.DriveCamera = &rig;
  parts.driveCamera = &rig;

  SceneObject& controls = Layer(rt, root, "DriveCanvas", kControlsLayer, false);
  controls.AddComponent<CameraOn>().Camera = &rig;
  hud.DriveCanvas = &controls;
  parts.driveCanvas = &controls;
  // Pedals at the right thumb, steering arrows at the left, the camera and pause at the top right.
  DrivingControl(rt, controls, "Throttle", "W / Up", "pedal_gas", {0.97f, 0.06f}, {170, 250});
  DrivingControl(rt, controls, "Brake", "S / Down", "pedal_brake", {0.83f, 0.06f}, {230, 170});
  DrivingControl(rt, controls, "Left", "A / Left", "arrow_left", {0.03f, 0.06f}, {180, 180});
  DrivingControl(rt, controls, "Right", "D / Right", "arrow_right", {0.17f, 0.06f}, {180, 180});
  // The switch that hides the pedals and arrows for a player on the keys, at the left under the minimap.
  auto& toggle = controls.AddComponent<DrivingControlsToggle>();
  for (const char* name : {"Throttle", "Brake", "Left", "Right"})
    toggle.controls.emplace_back(controls.FindChild(name));
  engine::ui::Button& hideControls = engine::ui::AddIconButton(rt, controls, "ControlsButton", "pedals", {0, 0.5f}, 96);
  hideControls.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({30, -40});
  hideControls.Object().GetComponent<engine::ui::Image>()->SetColor(kControlColor);
  hideControls.Object().GetComponent<engine::ui::Image>()->SetLook("chip");
  hideControls.AddBinding(toggle, "Toggle");
  HudIconButton(rt, controls, "CameraButton", "camera", "C", {1, 1}, {-160, -30}, hud, "ChangeCamera");
  HudIconButton(rt, controls, "PauseButton", "pause", "Esc", {1, 1}, {-30, -30}, hud, "ShowPauseDialog");
  // Bound by AddDrivingControls to the on-screen controls' reset, like the pedals to their holds.
  engine::ui::Button& reset = engine::ui::AddIconButton(rt, controls, "ResetButton", "restart", {1, 1}, 110);
  reset.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({-290, -30});
  reset.Object().GetComponent<engine::ui::Image>()->SetColor(kControlColor);
  reset.Object().GetComponent<engine::ui::Image>()->SetLook("chip");
  AddLabel(rt, reset.Object(), "Label", "R", {0.86f, 0.1f}, {34, 30}, 20).SetColor({1, 1, 1, 0.7f});
  parts.readouts = &BuildReadouts(rt, controls);

  // The balance under the camera and pause buttons: the label (the bar's first child) on its chip, with the coin.
  SceneObject& bar = Layer(rt, root, "CoinBar", kBarLayer, false);
  engine::ui::Label& balance = AddLabel(rt, bar, "CoinLabel", "1", {1, 1}, {250, 76}, 42, {-30, -160});
  balance.Object().AddComponent<engine::ui::Image>("", engine::ui::ThemeOf(rt).ColorOf("chip")).SetLook("chip");
  balance.SetColor(engine::ui::ThemeOf(rt).ColorOr("coin", engine::Color::White()));
  balance.SetAlignment(engine::ui::TextAlignment::Right);
  engine::ui::AddIcon(rt, balance.Object(), "CoinIcon", "coin", {0.05f, 0.5f}, {60, 60});
  hud.coinBar = &bar;

  BuildPauseDialog(rt, root, hud);
  BuildCompleteDialog(rt, root, hud);
  BuildFailDialog(rt, root, hud);
  parts.pauseDialog = hud.pauseDialog.Get();
  parts.levelCompleteDialog = hud.levelCompleteDialog.Get();
  parts.levelFailDialog = hud.levelFailDialog.Get();

  SceneObject& loading = Layer(rt, root, "MapLoading", kLoadingLayer, false);
  loading.GetComponent<engine::ui::ScreenLayer>()->SetFollowsSafeArea(false);  // it covers the whole screen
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
  const bool offroad = ModeTraitsOf(options.mode).miniMapCamera == MiniMapCamera::Offroad;
  parts.mapCamera = &MapCameraObject(rt, mini, "MapCamera", !offroad);
  parts.offroadMapCamera = &MapCameraObject(rt, mini, "OffroadMapCamera", offroad);
  // The offroad track has no city bounds to keep to.
  auto* offroadController = parts.offroadMapCamera->GetComponent<MapCameraController>();
  offroadController->minX = offroadController->minZ = -100000;
  offroadController->maxX = offroadController->maxZ = 100000;
  parts.miniMapView->SetCamera(
      (offroad ? parts.offroadMapCamera : parts.mapCamera)->GetComponent<engine::graphics::Camera>());
  // The district's name on a chip just under the map's frame; hidden with the map.
  SceneObject& mapLabels = Layer(rt, mini, "MiniMapLabels", kBarLayer, true);
  mapLabels.GetComponent<engine::ui::ScreenLayer>()->SetFollowsSafeArea(false);  // placed by the map's viewport
  engine::ui::Label& district =
      AddLabel(rt, mapLabels, "District", "", {kMiniMapViewport[0] + kMiniMapViewport[2] / 2, kMiniMapViewport[1]},
               {230, 40}, 24, {0, -14});
  district.Object().GetComponent<engine::ui::UiRect>()->SetPivot({0.5f, 1});  // centred, hanging below the frame
  district.Object().AddComponent<engine::ui::Image>("", kControlColor).SetLook("chip");
  district.SetColor(engine::Color::White());
  district.Object().SetActive(false);
  for (SceneObject* camera : {parts.mapCamera, parts.offroadMapCamera})
    camera->GetComponent<MapCameraController>()->districtLabel = &district;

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
