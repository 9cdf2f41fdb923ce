/*
 * Drives a runtime frame by frame for the mode tests and records what it traces. The runtime hands
 * its trace records to Recorder, which tests later search for sounds and log lines. ParkingScene
 * adds a whole parking chapter: Build stores the settings, creates the hubs, ground, HUD and
 * vehicles, and then the chapter. The accessors for levels, bay and taxi work through chapter_, so
 * Build must have succeeded first.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modes/level_complete_handler.h"
#include "modes/level_parking_controller.h"
#include "modes/level_spawner.h"
#include "platform/driving/autopilot.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "platform/trace.h"
#include "presentation/hud_builder.h"
#include "ride/ride_builder.h"
#include "ride/vehicle_manager_controller.h"
#include "scenes/parking_builder.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/vehicle_delegates.h"

namespace taxi::modestest {

inline constexpr double kFrame = 1.0 / 60;

struct Recorder : engine::TraceSink {
  std::vector<nlohmann::ordered_json> records;
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    // Stored among the fields, so the searches below can index the kind without checking for it.
    // The clip, action and text may be absent and are read with a default.
    fields["kind"] = std::string(kind);
    records.push_back(std::move(fields));
  }
  int AudioPlays(const std::string& clip) const {
    int n = 0;
    for (const auto& r : records)
      if (r["kind"] == "audio" && r.value("clip", "") == clip && r.value("action", "") == "play") ++n;
    return n;
  }
  // Matches any part of a text, while AudioPlays needs the whole clip name.
  bool Logged(const std::string& text) const {
    for (const auto& r : records)
      if (r["kind"] == "log" && r.value("text", "").find(text) != std::string::npos) return true;
    return false;
  }
};

inline engine::Runtime::Options Traced(Recorder& trace) {
  engine::Runtime::Options o;
  o.trace = &trace;
  return o;
}

// A runtime with a trace, flat ground and helpers to run it.
class ModesTest : public ::testing::Test {
 protected:
  ModesTest() : rt_(Traced(trace_)) {}

  // Counts real seconds at 60 frames each; a time scale slows the scaled clock but not this count.
  // Adding 0.5 rounds to the nearest frame, so 0.35 s gives 21 frames even if the product falls
  // just short of 21.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt_.Frame(kFrame);
  }
  void Ground() {
    engine::SceneObject& ground = rt_.CreateObject("Ground");
    // The box is 1 m high, so this centre puts its top at y = 0.
    ground.SetWorldPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>(engine::Vec3{2000, 1, 2000});
  }

  // Declared before rt_, which is given a pointer to it: members are built in this order and
  // destroyed in reverse, so the recorder outlives the runtime.
  Recorder trace_;
  engine::Runtime rt_;
};

// The parking chapter as the gameplay scene builds it in mode 1 (the hubs, the HUD, the vehicle manager's templates
// and the chapter from content/levels/parking.json) on flat ground, level `level` running.
class ParkingScene : public ModesTest {
 protected:
  void Build(int level = 1, std::optional<int> taxi = std::nullopt) {
    rt_.Settings().SetInt("CurrentMode", 1);
    rt_.Settings().SetInt("CurrentLevel", level);
    rt_.Settings().SetInt("Reload", 1);
    // Stays unset when no number is passed, so a test can see which taxi the game picks by
    // default.
    if (taxi) rt_.Settings().SetInt("CurrentTaxi", *taxi);
    engine::SceneObject& hubs = rt_.CreateObject("Delegates");
    hubs.AddComponent<GameDelegates>();
    hubs.AddComponent<LevelDelegates>();
    hubs.AddComponent<VehicleDelegates>();
    hubs.AddComponent<SoundDelegate>();
    Ground();
    HudOptions options;
    options.mode = 1;
    hud_ = BuildHud(rt_, nullptr, options);
    VehicleManagerController& vehicles = ride_builder::BuildVehicleManager(rt_);
    std::string error;
    chapter_ = BuildParkingChapter(rt_, "levels/parking", hud_, vehicles, nullptr, &error);
    ASSERT_NE(chapter_, nullptr) << error;
    Frames(1);
  }

  Level_ParkingController& Root() { return *chapter_->GetComponent<Level_ParkingController>(); }
  // Levels count from 1 and have to be the chapter's first children, in order.
  engine::SceneObject& Level(int n) { return *chapter_->Child(static_cast<std::size_t>(n - 1)); }
  engine::SceneObject& Bay() { return *Level(Root().currentLevel).FindChild("Bay"); }
  LevelCompleteHandler& Handler() { return *Bay().GetComponent<LevelCompleteHandler>(); }
  // Null when no vehicle template fits the stored taxi or the stored level does not exist.
  engine::SceneObject* Taxi() { return Root().CurrentTaxi(); }
  engine::SceneObject& Obstacle(const std::string& name) {
    return *Level(Root().currentLevel).FindChild("Obstacles/" + name);
  }
  float Fill() { return Root().ParkingFiller->FillAmount(); }
  bool CompleteShown() { return hud_.levelCompleteDialog->ActiveSelf(); }
  bool FailShown() { return hud_.levelFailDialog->ActiveSelf(); }

  // The taxi at rest squarely in the bay, or `offset` metres off its centre (bay axes: x across, z along).
  void ParkTaxi(engine::Vec3 offset = {}) {
    // The offset is added in world axes and the taxi gets yaw 0, which agrees with the bay's own
    // axes as long as the bay is not turned.
    const engine::Vec3 at = Bay().WorldPosition() + offset;
    ASSERT_TRUE(engine::PlaceCarAtRest(*Taxi(), at, 0));
  }
  // The taxi's body just touching the obstacle: the taxi dropped onto it from above.
  void TouchObstacle(const std::string& name) {
    ASSERT_TRUE(engine::PlaceCarAtRest(*Taxi(), Obstacle(name).WorldPosition(), 0));
  }

  HudParts hud_;
  engine::SceneObject* chapter_ = nullptr;
};

}  // namespace taxi::modestest
