#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modes/free_mode_task_enabler.h"
#include "platform/driving/autopilot.h"
#include "platform/graphics/mini_map_item.h"
#include "platform/physics/box_collider.h"
#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "platform/trace.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_builder.h"
#include "ride/ride_builder.h"
#include "ride/vehicle_manager_controller.h"
#include "scenes/free_mode_builder.h"

namespace taxi::freemodetest {

constexpr double kFrame = 1.0 / 60;

struct Recorder : engine::TraceSink {
  std::vector<nlohmann::ordered_json> records;
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    fields["kind"] = std::string(kind);
    records.push_back(std::move(fields));
  }
  int Logged(const std::string& part) const {
    int n = 0;
    for (const auto& r : records)
      if (r["kind"] == "log" && r.value("text", "").find(part) != std::string::npos) ++n;
    return n;
  }
};

inline engine::Runtime::Options Traced(Recorder& trace) {
  engine::Runtime::Options o;
  o.trace = &trace;
  return o;
}

// Four set-ups on open ground: markers in a row at z = 60, destinations in a row at z = -60, the start between.
inline free_mode::TasksDocument SmallDocument() {
  free_mode::TasksDocument d;
  d.start = {{0, 0, 0}, 0};
  d.confirmation = "Take it?";
  d.complete = "Done";
  for (int i = 0; i < 4; ++i)
    d.tasks.push_back({"Task " + std::to_string(i + 1), "Go", {i * 40.0f, 0, 60}, {i * 40.0f, 0, -60}});
  return d;
}

// The gameplay scene's free-mode pieces as the game builds them (HUD, vehicle manager, free-mode objects) on a
// plain ground, in free mode, the one-time reload taken as done.
class FreeModeScene : public ::testing::Test {
 protected:
  FreeModeScene() : rt_(Traced(trace_)) {
    rt_.Settings().SetInt("Reload", 1);
    rt_.Settings().SetInt("CurrentMode", 2);
  }

  void Build() {
    engine::SceneObject& ground = rt_.CreateObject("Ground");
    ground.SetWorldPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>(engine::Vec3{1000, 1, 1000});
    HudOptions options;
    options.mode = 2;
    hud_ = BuildHud(rt_, nullptr, options);
    vmc_ = &ride_builder::BuildVehicleManager(rt_);
    parts_ = free_mode::BuildFreeMode(rt_, *hud_.hud, *vmc_, SmallDocument());
    enabler_ = parts_.enabler;
  }
  // What the bootstrap does in free mode; the enabler's first frame follows.
  void Start() {
    hud_.hud->FreeMode->SetActive(true);
    Frames(2);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt_.Frame(kFrame);
  }
  void Run(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

  engine::SceneObject* Taxi() const { return vmc_->currentTaxiGO.Get(); }
  engine::SceneObject* Task(int n) const { return enabler_->Levels[static_cast<std::size_t>(n)].Get(); }
  engine::SceneObject* Finish(int n) const { return Task(n)->Child(1)->Child(0); }
  engine::SceneObject* Marker(int i) const { return parts_.markers->Child(static_cast<std::size_t>(i)); }
  static engine::graphics::MiniMapItem& Item(engine::SceneObject* o) {
    return *o->GetComponent<engine::graphics::MiniMapItem>();
  }
  FreeModeTaskStatics& Statics() { return FreeModeTaskEnabler::Statics(rt_); }
  int ActiveSetUp() const {
    int found = 0;
    for (int n = 1; n <= 4; ++n)
      if (Task(n)->ActiveSelf()) found = found ? -1 : n;
    return found;  // 0: none, -1: more than one
  }
  // The taxi at rest at `at`, then two frames (at least one physics step) for the trigger calls.
  void DriveTo(const engine::Vec3& at) {
    ASSERT_NE(Taxi(), nullptr);
    ASSERT_TRUE(engine::PlaceCarAtRest(*Taxi(), at, 0));
    Frames(2);
  }
  void Away() { DriveTo({-100, 0, 0}); }

  Recorder trace_;
  engine::Runtime rt_;
  HudParts hud_;
  VehicleManagerController* vmc_ = nullptr;
  free_mode::FreeModeParts parts_;
  FreeModeTaskEnabler* enabler_ = nullptr;
};

}  // namespace taxi::freemodetest
