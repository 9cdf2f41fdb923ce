// The interstitial decision: what one request costs when the interval refuses it and when a loaded unit accepts it,
// with the package's objects, simulated networks and built-in configuration of a real launch (logs off as shipped, no
// trace), beside the floor of the same rules on plain fields.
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

// The floor: the same rules (record switch, first session, double-ad unit, interval, a loaded unit) on plain fields,
// with the clock already read. The decision above should stay within 20x of it with the logs off, as shipped.
struct PlainRules {
  bool enabled = true;
  int startFromSession = 1;
  int session = 2;
  bool doubleAd = false;
  double lastShown = 0;
  double interval = 30;
  bool ready = true;
};

InterestitialDecision::Outcome DecidePlain(const PlainRules& r, double now) {
  using O = InterestitialDecision::Outcome;
  if (!r.enabled || r.session < r.startFromSession) return O::Refused;
  if (r.doubleAd) return r.ready ? O::ShowDoubleAd : O::Refused;
  if (!(now - r.lastShown > r.interval)) return O::Refused;
  return r.ready ? O::ShowNetworkB : O::NotLoaded;
}

void BM_InterstitialRulesOnPlainFields(benchmark::State& state) {
  PlainRules rules;
  double now = 60;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&rules);
    benchmark::DoNotOptimize(now);
    benchmark::DoNotOptimize(DecidePlain(rules, now));
    benchmark::ClobberMemory();
  }
  if (DecidePlain(rules, now) != InterestitialDecision::Outcome::ShowNetworkB) state.SkipWithError("not accepted");
}
BENCHMARK(BM_InterstitialRulesOnPlainFields);

}  // namespace

BENCHMARK_MAIN();
