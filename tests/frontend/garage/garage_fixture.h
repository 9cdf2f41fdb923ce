#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frontend/garage/auto_rotation.h"
#include "frontend/garage/cars_stats.h"
#include "frontend/garage/garage_builder.h"
#include "frontend/garage/vehicle_selection_controller.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "presentation/hud_fixture.h"

namespace taxitest {

// The menu scene with the garage as BuildGarage makes it and the two screens it hands over to.
class GarageScene : public ::testing::Test {
 public:
  GarageScene() : rt_(Options(trace_)) {
    rt_.Scenes().Register("MainMenu", [this](engine::Runtime& rt) { Build(rt); });
  }

  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }

  void Build(engine::Runtime& rt) {
    menuCanvas_ = &rt.CreateObject("MainMenuCanvas");
    modeCanvas_ = &rt.CreateObject("ModeSelectionCanvas", nullptr, false);
    garage_ = taxi::BuildGarage(rt);
    garage_.controller->mainMenuCanvas = menuCanvas_;
    garage_.controller->ModeSelectionCanvas = modeCanvas_;
    ++builds_;
  }

  // Loads the menu scene and shows the garage, as the main menu's play button does.
  void Open() {
    rt_.Scenes().Load("MainMenu");
    rt_.Frame(kFrame);
    Show();
  }
  void Show() {
    garage_.screen->SetActive(true);
    rt_.Frame(kFrame);
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  // Clicks the button bound to the garage's operation, as the runner's `press` does; false when none is pressable.
  bool Press(const std::string& operation) {
    engine::ui::Button* button =
        engine::ui::FindPressable(rt_, "VehicleSelectionController." + operation, std::nullopt);
    if (!button) return false;
    button->Click();
    rt_.Frame(kFrame);
    return true;
  }
  // Ads on (or off) and a controller that takes every call.
  RecordingGate& Controller(bool enableAds = true) {
    engine::SceneObject& package = rt_.CreateObject("Quantora");
    rt_.MarkPersistent(package);
    package.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = enableAds;
    return package.AddComponent<RecordingGate>();
  }

  taxi::VehicleSelectionController& G() { return *garage_.controller; }
  int Price(int taxi) { return G().Cars[static_cast<std::size_t>(taxi)]->GetComponent<taxi::CarsStats>()->Price; }
  bool Shown(const engine::ObjectRef& o) { return o && o->ActiveInHierarchy(); }
  std::string BuyLabel() { return G().Buy->Child(0)->GetComponent<engine::ui::Label>()->Text(); }
  int Coins() { return rt_.Settings().GetInt("MyCoins", 0); }
  bool Owned(int taxi) { return taxi::VehicleSelectionController::Unlocked(rt_, taxi); }
  // Whether taxi `n`'s turntable is turning it.
  bool Turning(int n) { return G().Cars[static_cast<std::size_t>(n)]->GetComponent<taxi::AutoRotation>()->Enabled(); }
  // Steps right until taxi `n` is shown.
  void StepTo(int n) {
    while (G().CarNumber < n) ASSERT_TRUE(Press("RightArrowButton"));
    while (G().CarNumber > n) ASSERT_TRUE(Press("LeftArrowButton"));
  }

  Recorder trace_;
  engine::Runtime rt_;
  taxi::GarageScreen garage_;
  engine::SceneObject* menuCanvas_ = nullptr;
  engine::SceneObject* modeCanvas_ = nullptr;
  int builds_ = 0;
};

}  // namespace taxitest
