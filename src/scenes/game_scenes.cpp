#include "scenes/game_scenes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "cutscenes/cutscene_builder.h"
#include "cutscenes/route_events_builder.h"
#include "modes/level_parking_controller.h"
#include "modes/level_spawner.h"
#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "presentation/day_night_manager.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_builder.h"
#include "presentation/hud_readouts.h"
#include "presentation/map_camera_controller.h"
#include "ride/game_manager_controller.h"
#include "ride/level_controller.h"
#include "ride/ride_builder.h"
#include "ride/vehicle_manager_controller.h"
#include "scenes/free_mode_builder.h"
#include "scenes/free_mode_commands.h"
#include "scenes/game_commands.h"
#include "scenes/package_composition.h"
#include "scenes/package_scenes.h"
#include "scenes/parking_builder.h"
#include "scenes/world_builder.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/mode_traits.h"
#include "state/my_game_constants.h"
#include "state/sound_delegate.h"
#include "state/stored_keys.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

// The levels document of a level-based chapter, with the reason logged when it cannot be read.
std::optional<ride_builder::LevelsDocument> ReadLevels(engine::Runtime& rt, const std::string& contentName) {
  std::optional<std::string> text = rt.Content().LoadText(contentName);
  if (!text) {
    rt.Log("GamePlay: no levels document \"" + contentName + "\"");
    return std::nullopt;
  }
  std::string error;
  std::optional<ride_builder::LevelsDocument> document = ride_builder::ParseLevelsDocument(*text, &error);
  if (!document) rt.Log("GamePlay: levels document \"" + contentName + "\" refused: " + error);
  return document;
}

// The offroad map camera keeps to the offroad chapter the way the city's keeps to the city.
void ClampToRoads(engine::SceneObject* mapCamera, const engine::RoadNetwork* roads) {
  auto* controller = mapCamera ? mapCamera->GetComponent<MapCameraController>() : nullptr;
  if (!controller || !roads || roads->Nodes().empty()) return;
  float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
  for (const engine::Vec3& p : roads->Nodes()) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  controller->minX = minX;
  controller->maxX = maxX;
  controller->minZ = minZ;
  controller->maxZ = maxZ;
}

// A stored selection outside what the content has would start no level or spawn no taxi: the nearest value the
// content has is used, logged with the key and stored back. An absent key is left absent (its readers' defaults hold).
int ClampStored(engine::Runtime& rt, const char* key, int low, int high) {
  engine::StoredSettings& prefs = rt.Settings();
  if (!prefs.HasKey(key) || low > high) return prefs.GetInt(key, low);
  const int stored = prefs.GetInt(key, low);
  if (stored >= low && stored <= high) return stored;
  const int used = std::clamp(stored, low, high);
  rt.Log("GamePlay: stored \"" + std::string(key) + "\" " + std::to_string(stored) + " is outside " +
         std::to_string(low) + " to " + std::to_string(high) + "; using " + std::to_string(used));
  prefs.SetInt(key, used);
  return used;
}

int TaxiTemplates(const VehicleManagerController& vehicles) {
  int count = 0;
  for (const engine::ObjectRef& ref : vehicles.vehicles)
    if (const engine::SceneObject* o = ref.Get(); o && o->Name().starts_with("Taxi_")) ++count;
  return count;
}

// The first active child of a points container: the point the fare goes to now.
const engine::SceneObject* ActivePoint(const engine::ObjectRef& points) {
  if (const engine::SceneObject* container = points.Get())
    for (const engine::SceneObject* point : container->Children())
      if (point->ActiveInHierarchy()) return point;
  return nullptr;
}

// What the HUD's readouts point at and say in each mode.
constexpr const char* kParkingObjective = "Park squarely in the marked bay without touching anything";

void WireReadouts(engine::Runtime& rt, const HudParts& hud, ModePlay play) {
  HudReadouts* readouts = hud.readouts;
  if (!readouts) return;
  engine::Runtime* runtime = &rt;
  if (play == ModePlay::Fares) {
    readouts->destination = [runtime]() -> const engine::SceneObject* {
      const LevelController* level = runtime->FindFirstActive<LevelController>();
      if (!level || level->timeOver || level->customerReached) return nullptr;
      if (const engine::SceneObject* dropoff = ActivePoint(level->levelDropingPoints)) return dropoff;
      return ActivePoint(level->levelPickingPoints);
    };
    readouts->objective = [runtime]() -> std::string {
      const LevelController* level = runtime->FindFirstActive<LevelController>();
      if (!level || level->timeOver || level->customerReached) return {};
      if (ActivePoint(level->levelDropingPoints)) return "Take your passenger to the drop-off";
      if (ActivePoint(level->levelPickingPoints)) return "Pick up the passenger";
      return {};
    };
  } else if (play == ModePlay::Parking) {
    // The running level's own objective (a bay to reverse into says so), else the chapter's.
    readouts->objective = [] {
      const Level_ParkingController* root = Level_ParkingController::instance();
      const LevelSpawner* spawner = root ? root->CurrentSpawner() : nullptr;
      if (spawner && !spawner->ObjectiveText.empty()) return spawner->ObjectiveText;
      return std::string(kParkingObjective);
    };
  } else if (play == ModePlay::FreeDrive) {
    readouts->destination = [runtime] { return FreeModeDestination(*runtime); };
    readouts->objective = [runtime]() -> std::string {
      const engine::SceneObject* target = FreeModeDestination(*runtime);
      if (!target) return {};
      return target->Tag() == "Task" ? "Drive into a yellow marker for a task" : "";
    };
  }
}

}  // namespace

void RegisterGameScenes(engine::SceneManager& scenes) {
  scenes.Owner().Settings().SetCommitPolicy(stored_keys::IsProgressKey);
  ComposeDeploymentValues(scenes.Owner());
  scenes.Register(kSplashScene, BuildSplashScene);
  scenes.Register(kMainMenuScene, BuildMainMenuScene);
  scenes.Register("GamePlay", BuildGamePlayScene);
}

void BuildGamePlayScene(engine::Runtime& rt) {
  engine::SceneObject& hubs = rt.CreateObject("Delegates");
  hubs.AddComponent<GameDelegates>();
  hubs.AddComponent<LevelDelegates>();
  hubs.AddComponent<VehicleDelegates>();
  hubs.AddComponent<SoundDelegate>();

  const engine::StoredSettings& prefs = rt.Settings();
  ClampStored(rt, MyGameConstants::CurrentMode.c_str(), AllModeTraits().front().mode, AllModeTraits().back().mode);
  const ModeTraits mode = StoredModeTraits(prefs);
  const bool parking = mode.play == ModePlay::Parking;
  const std::string chapter(mode.chapter);
  const std::string levelsDocument(mode.levelsDocument);

  // Only the chapter the stored mode plays is built: the others would cost their build and their physics for nothing.
  engine::SceneObject& chapters = rt.CreateObject("Chapters");
  WorldBuild world = BuildWorld(rt, chapter, &chapters);
  rt.Statics<ChapterRoads>() = {world.roads, world.boundsMin, world.boundsMax};
  AddTrafficComponents(world, ride_builder::AddTrafficCarBehaviour);
  AddPedestrianComponents(world, ride_builder::AddPedestrianBehaviour);

  HudOptions hudOptions;
  hudOptions.mode = mode.mode;
  (mode.sun == ModeSun::Offroad ? hudOptions.offroadSun : hudOptions.citySun) = world.sun.Get();
  hudOptions.cityBuildings = world.cityBuildings;
  if (world.hasFog) hudOptions.dayFogColor = world.fogColor;
  HudParts hud = BuildHud(rt, nullptr, hudOptions);
  AddDrivingControls(hud);
  const bool offroadMap = mode.miniMapCamera == MiniMapCamera::Offroad;
  engine::SceneObject* mapCamera = offroadMap ? hud.offroadMapCamera : hud.mapCamera;
  auto* mapController = mapCamera ? mapCamera->GetComponent<MapCameraController>() : nullptr;
  if (world.map && mapController)
    mapController->ShowArea(world.map->minX, world.map->maxX, world.map->minZ, world.map->maxZ);
  else if (offroadMap)
    ClampToRoads(hud.offroadMapCamera, world.roads.get());
  if (mapController)
    for (const WorldDoc::District& d : world.districts)
      mapController->districts.push_back({d.name, d.area.minX, d.area.maxX, d.area.minZ, d.area.maxZ});

  // Free mode's start pose comes with its tasks (below).
  ride_builder::VehicleOptions vehicleOptions;
  vehicleOptions.roads = world.roads;
  vehicleOptions.resetRoads = world.roads;
  // Below the lowest ground by more than a car's height it is falling out of the world.
  vehicleOptions.fallLimitY = world.boundsMin.y - 10;
  vehicleOptions.dust = chapter == "offroad";
  VehicleManagerController& vehicles = ride_builder::BuildVehicleManager(rt, nullptr, vehicleOptions);
  ClampStored(rt, stored_keys::kCurrentTaxi, 0, TaxiTemplates(vehicles) - 1);
  if (parking) ClampStored(rt, stored_keys::kCurrentLevel, kFirstLevel, kLastLevel);

  // Parking levels spawn their own copy of the stored taxi from the manager's templates.
  if (parking) BuildParkingChapter(rt, levelsDocument, hud, vehicles, &chapters);

  if (mode.callScene) {
    if (std::optional<ride_builder::LevelsDocument> levels = ReadLevels(rt, levelsDocument)) {
      ride_builder::BuildLevels(rt, *levels, &chapters, hud.driveCamera);
      ClampStored(rt, stored_keys::kCurrentLevel, kFirstLevel, static_cast<int>(levels->levels.size()));
      // The call scene is laid round the spawn of the level about to be played.
      const int level = prefs.GetInt(stored_keys::kCurrentLevel, 1);
      CutsceneAnchor anchor;
      if (level >= 1 && level <= static_cast<int>(levels->levels.size())) {
        const ride_builder::LevelData& played = levels->levels[level - 1];
        anchor.position = played.spawn.position;
        anchor.yaw = played.spawn.yaw;
        // The level's own hour, whether the day has begun with the HUD or begins when the HUD comes alive.
        if (played.timeOfDay && hud.dayNight) {
          hud.dayNight->startHour = *played.timeOfDay;
          hud.dayNight->TimeOfDay = *played.timeOfDay;
          hud.dayNight->UpdateLighting(*played.timeOfDay / 24);
        }
      }
      // Cut scenes: the call scene the stored mode and level play, the route events, the first-play tutorial.
      BuildCallScene(rt, hud, anchor);
      BuildRouteEvents(rt, hud, &vehicles, chapter, &chapters);
      BuildTutorial(rt, hud);
    }
  }

  if (mode.play == ModePlay::FreeDrive) {
    // Free mode's tasks, panels and start pose, on the city; a broken tasks document leaves free mode without tasks.
    if (hud.hud) free_mode::BuildFreeMode(rt, *hud.hud, vehicles, "freemode/tasks");
  }

  // Every car and lamp mesh the scene uses is loaded by now.
  if (hud.dayNight) hud.dayNight->NightLights = NightLightMaterials(rt);
  WireReadouts(rt, hud, mode.play);

  engine::SceneObject& manager = rt.CreateObject("GameManager");
  manager.AddComponent<GameManagerController>();
}

}  // namespace taxi
