// The interstitial decision: what one request costs when the interval refuses it and when a loaded unit accepts it,
// with the package's objects, simulated networks and built-in configuration of a real launch (logs off, no trace).
#include <benchmark/benchmark.h>

#include "mediation/interstitials.h"
#include "mediation/package_objects.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace {

using quantora::InterestitialDecision;
using quantora::Placeholders;

// A launched package with network B's first interstitial unit loaded.
struct Package {
  engine::Runtime rt;
  quantora::Quantora* q = nullptr;
  quantora::InterestitialsManager* manager = nullptr;

  Package() {
    quantora::PackageSceneValues scene;
    scene.configure = [](quantora::Quantora& c) { c.EnableLogs = false; };
    rt.Scenes().Register("Splash", [scene](engine::Runtime& r) { quantora::BuildPackageObjects(r, scene); });
    rt.Scenes().Register("MainMenu", [](engine::Runtime& r) { r.CreateObject("MainMenuRoot"); });
    rt.Scenes().Load("Splash");
    for (int i = 0; i < 64; ++i) rt.Frame(1.0 / 64);
    q = quantora::Quantora::Instance();
    q->AdsSDKInitialized = q->SDKInitCallSent = true;
    q->adTimerInter = 30;
    auto& hub = engine::services::ServiceHub::Of(rt);
    hub.NetworkB().InitializeSdk([](const engine::services::SdkConfigurationB&) {});
    for (int i = 0; i < 4; ++i) rt.Frame(1.0 / 64);
    manager = quantora::InterestitialsManager::Instance();
    manager->loadNetworkBAd();
    for (int i = 0; i < 4; ++i) rt.Frame(1.0 / 64);
    q->Placeholder_Inter = Placeholders::Selection;  // network B in the built-in configuration
  }
};

// The whole request, from the controller's operation: internet check, initialisation, record, switch, session and
// the interval, which refuses it.
void BM_InterstitialRefusedForTheInterval(benchmark::State& state) {
  Package p;
  p.q->lastAdShownTime = engine::services::ServiceHub::Of(p.rt).UtcClock().UtcNow();
  for (auto _ : state) benchmark::DoNotOptimize(p.q->ShowInterestitial(Placeholders::Selection));
  if (p.q->ShowInterestitial(Placeholders::Selection)) state.SkipWithError("the request was not refused");
}
BENCHMARK(BM_InterstitialRefusedForTheInterval);

// The decision of a request that is accepted: every rule passes and network B's loaded unit is chosen.
void BM_InterstitialAcceptedDecision(benchmark::State& state) {
  Package p;
  p.q->lastAdShownTime -= std::chrono::seconds(60);
  for (auto _ : state) benchmark::DoNotOptimize(p.manager->Decide());
  if (p.manager->Decide().outcome != InterestitialDecision::Outcome::ShowNetworkB)
    state.SkipWithError("the decision did not accept the request");
}
BENCHMARK(BM_InterstitialAcceptedDecision);

// The refused decision alone, to compare with the accepted one.
void BM_InterstitialRefusedDecision(benchmark::State& state) {
  Package p;
  p.q->lastAdShownTime = engine::services::ServiceHub::Of(p.rt).UtcClock().UtcNow();
  for (auto _ : state) benchmark::DoNotOptimize(p.manager->Decide());
}
BENCHMARK(BM_InterstitialRefusedDecision);

}  // namespace

BENCHMARK_MAIN();
