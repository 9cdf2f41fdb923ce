#pragma once

// The package launched with both ad networks initialised and the full-screen managers at hand, for the tests of
// interstitials, rewarded videos and rewarded interstitials.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "mediation/interstitials.h"
#include "mediation/networks/first_loads.h"
#include "mediation/placeholder_reader.h"
#include "mediation/rewarded.h"
#include "mediation/rv_inter.h"
#include "package_fixture.h"

namespace packagetest {

class FullScreenTest : public PackageTest {
 protected:
  // Launches with the simulated services' configuration `services`, lets start-up settle, makes the built-in ads
  // configuration as `document` edits it current, initialises both networks (network A's events on the main
  // thread unless told otherwise) and marks the package initialised. Nothing is loaded yet.
  void Start(nlohmann::json services = nlohmann::json::object(), std::function<void(nlohmann::json&)> document = {},
             bool networkAEventsOnMain = true, int adTimerInter = 30) {
    PackageOptions o;
    o.services = services.is_null() ? nlohmann::json::object() : std::move(services);
    fence_ = o.services.dump().find("\"other\"") != std::string::npos;
    Launch(o);
    // These tests start every load themselves: the start-up's own first loads would run beside them.
    quantora::FirstLoads::Of(RT()) = {};
    RunSeconds(1);
    if (document) {
      nlohmann::json doc = BuiltInDocument();
      document(doc);
      ASSERT_TRUE(quantora::PlaceholderReader::Instance().setRemoteJson(doc.dump()));
    }
    quantora::Quantora& q = Controller();
    q.adTimerInter = adTimerInter;
    q.AdsSDKInitialized = true;
    q.SDKInitCallSent = true;
    Services().NetworkA().Initialize([](const engine::services::InitStatusA&) {});
    if (networkAEventsOnMain) Services().NetworkA().SetEventsOnMainThread(true);
    Services().NetworkB().InitializeSdk([](const engine::services::SdkConfigurationB&) {});
    ASSERT_TRUE(RunUntil([&] { return Services().NetworkB().IsInitialized(); }, 5));
    Frames(2);
    ClearRecords();
  }

  // With callbacks on the simulation's worker thread, each frame first waits for the worker to run what it was
  // handed, so that what it hands over arrives at that frame whatever the machine's load (simulated time runs far
  // ahead of the worker otherwise).
  void Frames(int count, double seconds = 1.0 / 64) {
    for (int i = 0; i < count; ++i) {
      if (fence_) Fence();
      PackageTest::Frames(1, seconds);
    }
  }
  void RunSeconds(double seconds) { Frames(static_cast<int>(seconds * 64 + 0.5)); }
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 64); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  void Fence() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    Sim().Deliver(engine::services::CallbackThread::Other, "fence", [done] { done->store(true); });
    while (!done->load()) std::this_thread::yield();
  }

  static nlohmann::json BuiltInDocument() {
    const auto text = engine::Runtime::Current().Content().LoadText("AdsConfig");
    return nlohmann::json::parse(text.value_or("{}"));
  }

  quantora::InterestitialsManager& Inter() {
    auto* m = quantora::InterestitialsManager::Instance();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  quantora::RVManager& RV() {
    auto* m = quantora::RVManager::Instance();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  engine::services::Simulation& Sim() { return Services().Sim(); }

  // The "ad" records the package wrote for requests it refused or put off.
  std::vector<nlohmann::ordered_json> Decisions() const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : Records("ad"))
      if (r.contains("reason")) out.push_back(r);
    return out;
  }
  // The simulated networks' records of one action, e.g. "show" of the unit `unit`.
  int NetworkActions(const std::string& action, const std::string& unit = "") const {
    int n = 0;
    for (const auto& r : Records("ad"))
      if (!r.contains("reason") && r.value("action", "") == action && (unit.empty() || r.value("unit", "") == unit))
        ++n;
    return n;
  }
  bool AdOnScreen() { return Sim().AdOnScreen(); }
  std::string UnitOnScreen() {
    auto ad = Sim().FullScreenAd();
    return ad ? ad->unit : std::string();
  }
  // Runs until an ad is on screen (or is not, for `on` false).
  bool UntilOnScreen(bool on = true, double seconds = 5) {
    return RunUntil([&] { return AdOnScreen() == on; }, seconds);
  }

 private:
  bool fence_ = false;
};

}  // namespace packagetest
