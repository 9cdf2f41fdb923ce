/*
 * Gives the presentation tests a complete gameplay scene around the HUD, with recorders in place
 * of the trace output and the ad controller. HudScene registers its scenes in the constructor, and
 * each load of "GamePlay" runs Build, which makes the hubs, the suns, the HUD and a vehicle source
 * with a taxi. A test stores settings, calls Controller if it wants ad calls recorded, then Start,
 * and reads the outcome through Hud, Taxi and the recorders. The runtime lasts for the whole test
 * while the scene is rebuilt, so parts_ and options_ describe the latest build.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/orbisk_remote_config.h"
#include "mediation/quantora_gate.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/directional_light.h"
#include "platform/physics/physics_body.h"
#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "platform/trace.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_builder.h"
#include "presentation/player_vehicle_source.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/vehicle_delegates.h"

namespace taxitest {

// Seconds per frame, so 60 calls of Frame make one second of running time.
inline constexpr double kFrame = 1.0 / 60;

// Keeps the trace records in the order they arrive, so that tests can search them afterwards.
struct Recorder : engine::TraceSink {
  std::vector<nlohmann::ordered_json> records;
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    // The kind is stored among the fields themselves, which Count and Logged rely on when they
    // read it from each record.
    fields["kind"] = std::string(kind);
    records.push_back(std::move(fields));
  }
  // With an empty key it counts all records of the kind. Otherwise the field must be present and
  // equal to the value as a string, so a numeric field never matches.
  int Count(const std::string& kind, const std::string& key = "", const std::string& value = "") const {
    int n = 0;
    for (const auto& r : records)
      if (r["kind"] == kind && (key.empty() || (r.contains(key) && r[key] == value))) ++n;
    return n;
  }
  // Looks for the text anywhere inside the log messages, so part of a file name is enough; a log
  // record without text counts as empty.
  bool Logged(const std::string& text) const {
    for (const auto& r : records)
      if (r["kind"] == "log" && r.value("text", "").find(text) != std::string::npos) return true;
    return false;
  }
};

// Stands in for the mediation controller: notes every call that reaches it and keeps the callbacks it is handed, so
// that a test can play the ad's outcome.
class RecordingGate : public engine::ComponentOf<RecordingGate>, public quantora::Gate {
 public:
  static constexpr const char* kTypeName = "Quantora";

  // One line of text per call, made of the operation and its arguments, so a test can compare the
  // whole sequence with a list of strings.
  std::vector<std::string> calls;
  std::vector<Callback> rewards;  // completed callbacks, in call order
  // An entry is added for each interstitial even when its callback is empty, so the index matches
  // the order of the calls; test a callback before running it.
  std::vector<Callback> closes;
  bool offers = true;  // what the offered operations answer

  void logEvent(const std::string& name) override { calls.push_back("event " + name); }
  bool GateShowBanner(quantora::Placeholders p, engine::services::AdSizeA size, engine::services::AdPositionA a,
                      engine::services::BannerPositionB b) override {
    // Ends in " ?" when the size is not the standard banner, which makes a comparison with the
    // expected text fail.
    calls.push_back(std::string("banner ") + quantora::PlaceholderName(p) + " " + engine::services::PositionName(a) +
                    " " + engine::services::PositionName(b) +
                    (size == engine::services::AdSizeA::Banner() ? "" : " ?"));
    return offers;
  }
  bool GateShowBigBanner(quantora::Placeholders p, engine::services::AdPositionA a,
                         engine::services::BannerPositionB b) override {
    calls.push_back(std::string("big banner ") + quantora::PlaceholderName(p) + " " +
                    engine::services::PositionName(a) + " " + engine::services::PositionName(b));
    return offers;
  }
  bool GateHideBigBanner() override {
    calls.push_back("hide big banner");
    return offers;
  }
  bool GateShowInterestitial(quantora::Placeholders p, Callback closed) override {
    // Must come before the move below, since the suffix depends on whether the callback is set and
    // a moved-from callback no longer tells.
    calls.push_back(std::string("interstitial ") + quantora::PlaceholderName(p) + (closed ? " +closed" : ""));
    closes.push_back(std::move(closed));
    return offers;
  }
  bool GateShowRewardedVideo(quantora::Placeholders p, Callback completed, Callback failed) override {
    // The failure callback is only noted in the text and not kept, so a test can play the
    // completed outcome but not the failed one.
    calls.push_back(std::string("rewarded ") + quantora::PlaceholderName(p) + (failed ? " +failed" : ""));
    rewards.push_back(std::move(completed));
    return offers;
  }
  bool GateShowRewardedInterstitialOffer(Callback reward, const std::string& message, bool noThanksAd,
                                         bool isBigBanner) override {
    // Flags add a word only when set: message "m" with both gives "rv inter offer m nothanks big".
    calls.push_back("rv inter offer " + message + (noThanksAd ? " nothanks" : "") + (isBigBanner ? " big" : ""));
    rewards.push_back(std::move(reward));
    return offers;
  }
  bool GateShowRateUsDialog(int level) override {
    calls.push_back("rate us " + std::to_string(level));
    return offers;
  }

  // Counts the calls that begin with the prefix. "banner" therefore leaves out "big banner" and
  // "hide big banner", although both contain the word.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls)
      if (c.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 protected:
  // Opening on creation and closing on destruction ties the gate's registration to the life of
  // this component.
  void OnCreated() override { quantora::Gate::Open(*this, *this); }
  void OnDestroyed() override { quantora::Gate::Close(RT(), *this); }
};

// The vehicle manager as the HUD sees it: a taxi with a physics body once spawned.
class TestVehicleSource : public engine::ComponentOf<TestVehicleSource>, public taxi::PlayerVehicleSource {
 public:
  static constexpr const char* kTypeName = "TestVehicleSource";
  engine::ObjectRef taxi;
  int freeModeSpawns = 0;
  engine::SceneObject* CurrentTaxi() const override { return taxi.Get(); }
  // Spawns nothing; the count is all a test needs to see that free mode asked for its vehicle.
  void Free_modeVehicle() override { ++freeModeSpawns; }
  void VisitRefs(engine::RefVisitor& v) override { v.Visit(taxi); }
};

// A gameplay scene of the hubs, the HUD as the builder makes it, and a vehicle source with a taxi; "MainMenu" is
// empty.
class HudScene : public ::testing::Test {
 protected:
  HudScene() : rt_(Options(trace_)) {
    // Runs on every load, so a reload builds a fresh scene. Build is called after construction has
    // finished, so an override in a derived fixture takes effect.
    rt_.Scenes().Register("GamePlay", [this](engine::Runtime& rt) { Build(rt); });
    rt_.Scenes().Register("MainMenu", [](engine::Runtime& rt) { rt.CreateObject("Menu"); });
  }

  // Static because it runs in the initializer list, before the runtime member exists.
  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }

  virtual void Build(engine::Runtime& rt) {
    engine::SceneObject& hubs = rt.CreateObject("Delegates");
    hubs.AddComponent<taxi::GameDelegates>();
    hubs.AddComponent<taxi::LevelDelegates>();
    hubs.AddComponent<taxi::VehicleDelegates>();
    hubs.AddComponent<taxi::SoundDelegate>();
    engine::SceneObject& citySun = rt.CreateObject("CitySun");
    citySun.AddComponent<engine::graphics::DirectionalLight>();
    engine::SceneObject& offroadSun = rt.CreateObject("OffroadSun");
    offroadSun.AddComponent<engine::graphics::DirectionalLight>();
    // Set again in each build, as the suns of an earlier load belong to a scene that has been
    // replaced.
    options_.citySun = &citySun;
    options_.offroadSun = &offroadSun;
    // An absent mode counts as 0. It is read during the load, so a test must store it before
    // calling Start.
    options_.mode = rt.Settings().GetInt("CurrentMode", 0);
    parts_ = taxi::BuildHud(rt, nullptr, options_);
    engine::SceneObject& manager = rt.CreateObject("VehicleManager");
    auto& source = manager.AddComponent<TestVehicleSource>();
    engine::SceneObject& taxiObject = rt.CreateObject("Taxi_1");
    taxiObject.AddComponent<engine::PhysicsBody>(1200.0f).SetUseGravity(false);  // stays where a test puts it
    source.taxi = &taxiObject;
    // Possible only after BuildHud has made the controller, and done within the load so that the
    // first frame already finds a vehicle source.
    parts_.hud->SetVehicleManager(source);
    if (driveCameraOff_) parts_.driveCamera->GetComponentInChildren<engine::graphics::Camera>(true)->SetEnabled(false);
    ++builds_;
  }

  // Enters the gameplay scene as after its one-time reload (unless the test stored the flag itself) and runs its
  // first frames.
  void Start() {
    // Tests for the key and not its value, so a zero stored by a test is kept and leads to the
    // reload.
    if (!rt_.Settings().HasKey("Reload")) rt_.Settings().SetInt("Reload", 1);
    rt_.Scenes().Load("GamePlay");
    rt_.Frame(kFrame);
    rt_.Frame(kFrame);  // first-frame calls
  }
  void Run(double seconds) {
    // Rounds to the nearest whole frame: 0.1 s gives 6.5, cut to 6 frames, and 0.5 s gives 30.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  // Ads on and a controller that takes every call.
  RecordingGate& Controller(bool enableAds = true) {
    engine::SceneObject& package = rt_.CreateObject("Quantora");
    // Keeps the package through scene loads; without it the returned reference would not survive
    // Start.
    rt_.MarkPersistent(package);
    package.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = enableAds;
    // Added after the configuration, so the ads switch already has its value when the recorder
    // opens the gate.
    return package.AddComponent<RecordingGate>();
  }
  // Fetched anew on each call, because a reload replaces the controller and a saved pointer would
  // be left behind.
  taxi::GPUIController* Hud() { return taxi::GPUIController::instance(); }
  engine::SceneObject* Taxi() { return rt_.FindByName("Taxi_1"); }
  // An empty reference counts as hidden, so expecting something to be hidden does not prove that
  // it exists.
  bool Shown(const engine::ObjectRef& o) { return o && o->ActiveSelf(); }

  // Must stay above rt_: members are built in this order and destroyed in reverse, and the runtime
  // holds a pointer to the recorder.
  Recorder trace_;
  engine::Runtime rt_;
  taxi::HudOptions options_;
  taxi::HudParts parts_;
  // Raised at the end of each Build, which is how a test tells one reload from none or two.
  int builds_ = 0;
  bool driveCameraOff_ = false;  // as the cut scene leaves it
};

}  // namespace taxitest
