/*
 * Checks what the route events and tutorial builders lay into a scene, and that an unusable route
 * document changes nothing. The first test builds HUD, vehicles and route events from the default
 * content for each chapter and compares the volumes, durations, scene cameras and armed taxis. The
 * parameterised tests write a bad document into a temporary content directory, start a runtime on
 * it and expect a log entry, no volumes and unchanged durations. The last test covers the moment
 * at which the tutorial overlay marks itself as shown.
 */
#include "cutscenes/route_events_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cutscenes/mid_cut_scene_handler.h"
#include "platform/graphics/camera.h"
#include "platform/physics/box_collider.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_fixture.h"
#include "ride/ride_builder.h"
#include "ride/vehicle_manager_controller.h"

namespace taxitest {
namespace {

TEST(RouteEventsBuilder, TheShippedDocumentLaysEachChaptersVolumesAndArmsEveryTaxi) {
  struct Chapter {
    const char* name;
    std::vector<std::string> tags;
  };
  const Chapter chapters[] = {
      {"city", {"RoadCross", "FuelStation", "RoadAccident", "FireHydrantBroken", "zebrapassing", "fullview"}},
      {"offroad", {"lakeview", "woodenbridge", "storm"}},
  };
  for (const Chapter& chapter : chapters) {
    // Each chapter gets its own runtime and HUD, so scene children and durations left by the first
    // cannot satisfy the checks of the second. The vehicles are built ahead of the route events
    // because those put the handlers on them.
    engine::Runtime rt;
    taxi::HudParts hud = taxi::BuildHud(rt, nullptr, {});
    taxi::VehicleManagerController& vehicles = taxi::ride_builder::BuildVehicleManager(rt);
    engine::SceneObject& parent = rt.CreateObject("Chapters");
    EXPECT_EQ(taxi::BuildRouteEvents(rt, hud, &vehicles, chapter.name, &parent), static_cast<int>(chapter.tags.size()));
    engine::SceneObject* root = parent.FindChild("RouteEvents");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> laid;
    for (std::size_t i = 0; i < root->ChildCount(); ++i) {
      engine::SceneObject& volume = *root->Child(i);
      laid.push_back(volume.Tag());
      auto* box = volume.GetComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->IsTrigger());
    }
    // Comparing whole vectors also fixes the order of the volumes, not just which tags are
    // present.
    EXPECT_EQ(laid, chapter.tags) << chapter.name;
    // The storm belongs to offroad and the road crossing to city, yet both durations are expected
    // in both chapters: durations apply whichever chapter is built.
    EXPECT_EQ(hud.hud->Stormtime, 6.0f);
    EXPECT_EQ(hud.hud->RoadCrossTime, 4);
    EXPECT_TRUE(hud.hud->mapcanvas->ActiveSelf());
    EXPECT_FALSE(hud.hud->pinetree->ActiveSelf()) << "the storm shows it";
    const bool offroad = std::string(chapter.name) == "offroad";
    EXPECT_EQ(hud.hud->StormCutscene->ChildCount() > 0, offroad) << "a scene of this chapter gets its camera";
    EXPECT_EQ(hud.hud->RoadCrossingCutScene->ChildCount() > 0, !offroad);
    int armed = 0;
    // Empty references and vehicles with another tag are passed over; the final count keeps the
    // loop from succeeding without having looked at a single taxi.
    for (const engine::ObjectRef& v : vehicles.vehicles)
      if (v && v->Tag() == "MyCar") {
        EXPECT_NE(v->FindChild("MyCar_Trig")->GetComponent<taxi::MidCutSceneHandler>(), nullptr) << v->Name();
        ++armed;
      }
    EXPECT_EQ(armed, 8);
  }
}

class BrokenRouteEvents : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  // The process id in the name keeps test processes running side by side out of each other's
  // directory. Cases within one process reuse the path, which works because the destructor empties
  // it after each.
  BrokenRouteEvents() : dir_(std::filesystem::temp_directory_path() / ("route_events_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "cutscenes");
  }
  ~BrokenRouteEvents() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_P(BrokenRouteEvents, IsLoggedAndLaysNothing) {
  // A null text writes no file, which is the missing-document case. The stream is a temporary, so
  // the file is flushed and closed at the end of this statement, before the runtime reads it.
  if (GetParam().second) std::ofstream(dir_ / "cutscenes" / "route_events.json") << GetParam().second;
  Recorder trace;
  engine::Runtime::Options options;
  options.contentDir = dir_;
  options.trace = &trace;
  engine::Runtime rt(std::move(options));
  taxi::HudParts hud = taxi::BuildHud(rt, nullptr, {});
  engine::SceneObject& parent = rt.CreateObject("Chapters");
  const int fuelBefore = hud.hud->FuelTime;
  EXPECT_EQ(taxi::BuildRouteEvents(rt, hud, nullptr, "city", &parent), 0);
  EXPECT_TRUE(trace.Logged("cutscenes/route_events")) << GetParam().first;
  EXPECT_EQ(parent.ChildCount(), 0u);
  EXPECT_EQ(hud.hud->FuelTime, fuelBefore) << "a refused document changes no duration";
}

// Rows with an empty volume list would return 0 even if accepted, so for them the log entry is
// what proves the refusal. The pine row names offroad while the test builds city: an entry is
// checked even when it belongs to another chapter.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenRouteEvents,
    ::testing::Values(
        std::pair{"Missing", nullptr}, std::pair{"NotJson", "{\"volumes\": ["}, std::pair{"NoVolumes", "{}"},
        std::pair{"UnknownTag", R"({"volumes": [{"tag": "meteor", "chapter": "city", "position": [0,0,0]}]})"},
        std::pair{"NoChapter", R"({"volumes": [{"tag": "storm", "position": [0,0,0]}]})"},
        std::pair{"BadPosition", R"({"volumes": [{"tag": "storm", "chapter": "city", "position": [0,"x",0]}]})"},
        std::pair{"FlatSize",
                  R"({"volumes": [{"tag": "storm", "chapter": "city", "position": [0,0,0], "size": [4,0,4]}]})"},
        std::pair{"NegativeDuration", R"({"durations": {"FuelStation": -1}, "volumes": []})"},
        std::pair{"DurationOfNothing", R"({"durations": {"meteor": 3}, "volumes": []})"},
        std::pair{"PineWithoutPlace", R"({"volumes": [], "pinetree": {"chapter": "offroad"}})"}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(TutorialBuilder, PutsTheOverlayOnTheDrivingControlsLayer) {
  engine::Runtime rt;
  taxi::HudParts hud = taxi::BuildHud(rt, nullptr, {});
  // With the layer off, the overlay is built without being activated, so its first-time flag must
  // stay 0 until the layer is switched on.
  hud.driveCanvas->SetActive(false);
  engine::SceneObject* overlay = taxi::BuildTutorial(rt, hud);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Parent(), hud.driveCanvas);
  EXPECT_EQ(rt.Settings().GetInt("TutorialFirstTime", 0), 0) << "not shown before the controls appear";
  hud.driveCanvas->SetActive(true);
  EXPECT_EQ(rt.Settings().GetInt("TutorialFirstTime", 0), 1);
}

}  // namespace
}  // namespace taxitest
