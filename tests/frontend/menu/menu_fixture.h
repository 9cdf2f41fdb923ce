#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/orbisk_remote_config.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "presentation/hud_fixture.h"
#include "scenes/package_composition.h"

namespace taxitest {

// A runtime with a trace and the deployment's values as the composition gives them, a "GamePlay" scene that notes
// the stored mode and level it was built with, and helpers for the menu tests. The menu scene itself is each test's
// own.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : rt_(Options(trace_)) {
    taxi::ComposeDeploymentValues(rt_);
    rt_.Scenes().Register("GamePlay", [this](engine::Runtime& rt) {
      builtMode_.push_back(rt.Settings().GetInt("CurrentMode", -1));
      builtLevel_.push_back(rt.Settings().GetInt("CurrentLevel", -1));
      rt.CreateObject("Level");
    });
  }

  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) rt_.Frame(kFrame);
  }
  void Run(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

  // A persistent package object with the remote switch and a controller that records every call.
  RecordingGate& Controller(bool enableAds = true) {
    engine::SceneObject& package = rt_.CreateObject("Quantora");
    rt_.MarkPersistent(package);
    package.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = enableAds;
    return package.AddComponent<RecordingGate>();
  }
  // Only the remote switch, off: ads are switched off and no controller exists.
  void AdsOffWithoutController() {
    engine::SceneObject& config = rt_.CreateObject("Remote");
    rt_.MarkPersistent(config);
    config.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = false;
  }

  engine::SceneObject& Screen(const std::string& name, bool active = true) {
    return rt_.CreateObject(name, nullptr, active);
  }
  engine::ui::Label& LabelOn(engine::SceneObject& parent, const std::string& name = "Coins") {
    return rt_.CreateObject(name, &parent).AddComponent<engine::ui::Label>();
  }
  // A button bound to `operation` of `target`.
  engine::ui::Button& ButtonFor(engine::SceneObject& parent, const std::string& name, engine::Component& target,
                                const std::string& operation, const engine::OpArg& arg = {}) {
    auto& button = rt_.CreateObject(name, &parent).AddComponent<engine::ui::Button>();
    button.AddBinding(target, operation, arg);
    return button;
  }

  int Pref(const std::string& key, int fallback = -1) { return rt_.Settings().GetInt(key, fallback); }
  bool GamePlayRequested() const { return !builtMode_.empty(); }

  Recorder trace_;
  engine::Runtime rt_;
  std::vector<int> builtMode_, builtLevel_;  // per "GamePlay" build
};

}  // namespace taxitest
