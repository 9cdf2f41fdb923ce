/*
 * Sets up a whole ride scene for tests and gives them short ways to drive through it. Build writes
 * the settings, creates the event hubs, HUD, sound, levels and vehicles, and steps a frame so that
 * components subscribe. StartLevel then raises the event that begins the level, and from there
 * DriveInto and Board move the taxi. The pointers kept here do not own their objects and are null
 * until Build has run.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/driving/ai_driver.h"
#include "platform/driving/chase_camera.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/media/audio_source.h"
#include "platform/physics/physics_body.h"
#include "presentation/gpui_controller.h"
#include "presentation/sound_controller.h"
#include "ride/level_controller.h"
#include "ride/ride_builder.h"
#include "ride/ride_objects.h"
#include "ride/vehicle_manager_controller.h"
#include "ride_test_support.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/vehicle_delegates.h"

namespace taxi::ridetest {

// The ride part of the gameplay scene as the builder makes it, on flat ground, from tests/ride/test_levels.json:
// level 1 ordinary (pickup in a hurry), 2 spy, 3 criminal, 4 cop, 5 two passengers, 6 no kind.
class RideScene : public RuntimeTest {
 protected:
  // Without a taxi number the CurrentTaxi setting is left untouched. The function returns void
  // because ASSERT_TRUE, used below, cannot stand in one that returns a value.
  void Build(int level, std::optional<int> taxi = std::nullopt, int mode = 0) {
    rt_.Settings().SetInt("CurrentMode", mode);
    rt_.Settings().SetInt("CurrentLevel", level);
    if (taxi) rt_.Settings().SetInt("CurrentTaxi", *taxi);
    // The hubs must exist before the first frame below, when the other components subscribe to
    // them.
    engine::SceneObject& hubs = rt_.CreateObject("Delegates");
    hubs.AddComponent<GameDelegates>();
    hubs.AddComponent<LevelDelegates>();
    hubs.AddComponent<VehicleDelegates>();
    hubs.AddComponent<SoundDelegate>();
    Ground();

    engine::SceneObject& hudObject = rt_.CreateObject("GPUI");
    hud_ = &hudObject.AddComponent<GPUIController>();
    hud_->DriveCanvas = &rt_.CreateObject("DriveCanvas", &hudObject);
    engine::SceneObject& camera = rt_.CreateObject("DriveCamera", &hudObject);
    camera.AddComponent<engine::graphics::Camera>();
    chase_ = &camera.AddComponent<engine::ChaseCamera>();
    hud_->DriveCamera = &camera;
    hud_->MiniMap = &rt_.CreateObject("MiniMap", &hudObject);
    miniMap_ = &rt_.CreateObject("Map", hud_->MiniMap.Get()).AddComponent<engine::graphics::MiniMap>();
    for (int i = 0; i < 3; ++i) hud_->Customers.push_back(&rt_.CreateObject("HudCustomer", &hudObject, false));

    engine::SceneObject& sound = rt_.CreateObject("Sound");
    auto& controller = sound.AddComponent<SoundController>();
    coinSound_ = &rt_.CreateObject("Coin", &sound).AddComponent<engine::media::AudioSource>();
    coinSound_->SetClip("media/audio/beep_1s");
    controller.CoinSound = coinSound_;

    std::string error;
    auto document = ride_builder::ParseLevelsDocument(ReadTestFile("test_levels.json"), &error);
    ASSERT_TRUE(document) << error;
    levels_ = &ride_builder::BuildLevels(rt_, *document);
    freeStart_ = &rt_.CreateObject("FreeStart");
    freeStart_->SetWorldPosition({100, 0.4f, 100});
    ride_builder::VehicleOptions options;
    options.freeModeStart = freeStart_;
    vmc_ = &ride_builder::BuildVehicleManager(rt_, nullptr, options);
    Frames(1);  // every component's first frame: the subscriptions
  }

  // SetTheLevel, as the bootstrap raises it one second after the scene starts.
  void StartLevel() {
    LevelDelegates::Instance()->SetTheLevel();
    Frames(1);
  }

  LevelController& Flow() { return *levels_->GetComponent<LevelController>(); }
  engine::SceneObject* Taxi() { return vmc_->CurrentTaxi(); }
  // Levels are numbered from 1 and found by position, so Level(1) is child 0 and a changed name
  // makes no difference.
  engine::SceneObject& Level(int n) { return *levels_->Child(static_cast<std::size_t>(n - 1)); }
  // Container 1 is the pickups and 2 the drop-offs, while index counts from 0: Point(5, 2, 1) is
  // the second drop-off of level 5.
  engine::SceneObject& Point(int level, int container, int index) {
    return *Level(level).Child(static_cast<std::size_t>(container))->Child(static_cast<std::size_t>(index));
  }
  engine::PhysicsBody& TaxiBody() { return *Taxi()->GetComponent<engine::PhysicsBody>(); }
  // Reads the object's own flag, so an object under a hidden parent can still count as shown.
  bool Shown(const engine::SceneObject& o) const { return o.ActiveSelf(); }
  bool Shown(engine::ObjectRef o) const { return o && o->ActiveSelf(); }

  // Puts the taxi on the point (through the physics: its trigger reports the arrival) and lets a few steps run.
  void DriveInto(engine::SceneObject& point) {
    // The lift of 0.4 keeps the taxi at the height of the spawn points instead of in the ground. A
    // taxi must already be in play, as the pointer is used unchecked.
    ride::PlaceAt(*Taxi(), point.WorldPosition() + engine::Vec3{0, 0.4f, 0}, engine::Quat::Identity());
    Frames(3);
  }
  void Board(int level) {
    DriveInto(Point(level, 1, Flow().currentPoint));
    // Boarding takes 5 s of game time, so 5.1 s carries the ride just past it.
    Run(5.1);
  }

  GPUIController* hud_ = nullptr;
  engine::ChaseCamera* chase_ = nullptr;
  engine::graphics::MiniMap* miniMap_ = nullptr;
  engine::media::AudioSource* coinSound_ = nullptr;
  engine::SceneObject* levels_ = nullptr;
  engine::SceneObject* freeStart_ = nullptr;
  VehicleManagerController* vmc_ = nullptr;
};

}  // namespace taxi::ridetest
