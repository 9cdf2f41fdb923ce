// Ten thousand seeded ad sessions over randomly configured networks (fills, show failures, latencies, reward
// orders, the callback thread of each party, time on screen), random documents (double ads, the second unit as a
// placement's unit, rewarded interstitials on either network), random user actions, offline spells, reloads asked
// while an ad is on screen and requests made during a show. What must hold whatever happens: every reward the
// networks report is paid exactly once, nothing is paid that was not earned, each rewarded request ends in at most
// one result (never both, never twice), no ad is destroyed while on screen, no ad is shown over another, and no
// interstitial is shown inside the interval except the double-ad unit.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "mediation/interstitials.h"
#include "mediation/package_objects.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"
#include "mediation/rewarded.h"
#include "mediation/rv_inter.h"
#include "platform/runtime.h"
#include "platform/service_config.h"
#include "platform/services/service_hub.h"

namespace packagetest {
namespace {

using quantora::Placeholders;
using quantora::Quantora;

constexpr int kRuntimes = 20;
constexpr int kSessionsPerRuntime = 500;
constexpr int kInterval = 30;
constexpr const char* kDoubleUnit = "test-b-interstitial-double";

// The simulated networks' ad records, stamped with the real time of the frame that wrote them.
class StampedAdRecords : public engine::TraceSink {
 public:
  struct Entry {
    double t;
    std::string network, format, action, unit;
  };
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    if (kind != "ad" || fields.contains("reason") || !rt) return;
    records.push_back({rt->Time().realTime, fields.value("network", ""), fields.value("format", ""),
                       fields.value("action", ""), fields.value("unit", "")});
    // What is on screen as the network acts: a destroy of that very ad, or a show over it.
    const Entry& e = records.back();
    const auto screen = engine::services::ServiceHub::Of(*rt).Sim().FullScreenAd();
    if (!screen) return;
    if (e.action == "destroy" && screen->unit == e.unit && screen->network == e.network) ++destroyedOnScreen;
    const bool fullScreen = e.format == "interstitial" || e.format == "rewarded" ||
                            e.format == "rewardedInterstitial" || e.format == "appOpen";
    if (e.action == "show" && fullScreen) ++shownOverAnother;
  }
  engine::Runtime* rt = nullptr;
  std::vector<Entry> records;
  int destroyedOnScreen = 0;
  int shownOverAnother = 0;
};

nlohmann::json RandomFormat(std::mt19937_64& rng, bool rewarded) {
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  nlohmann::json fill = nlohmann::json::array(), failure = nlohmann::json::array();
  for (int i = 0; i < 64; ++i) {
    fill.push_back(chance(0.8));
    failure.push_back(chance(0.1));
  }
  nlohmann::json f = {{"fill", fill},
                      {"showFailure", failure},
                      {"latency", {{"load", uniform(0, 0.5)}, {"show", uniform(0, 0.2)}}},
                      {"onScreenSeconds", uniform(0.3, 4)},
                      {"thread", chance(0.5) ? "other" : "main"}};
  if (rewarded) f["rewardOrder"] = chance(0.5) ? "rewardFirst" : "closeFirst";
  return f;
}

// Waits until the simulation's worker thread has run every callback handed to it so far, so that what it hands
// over reaches the main thread at the next frame: simulated time runs far faster than the worker, and a callback
// still in flight while the clock jumps a minute ahead would be news the package could not have had.
void Fence(engine::services::Simulation& sim) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  sim.Deliver(engine::services::CallbackThread::Other, "fence", [done] { done->store(true); });
  while (!done->load()) std::this_thread::yield();
}

struct Totals {
  int rewardsEarned = 0;
  int rewardsPaid = 0;
  int paidTwice = 0;
  int interstitialsShown = 0;
  int insideInterval = 0;
  int settledTwice = 0;  // a rewarded request that got two results
  int failures = 0;
  int destroyedOnScreen = 0;
  int shownOverAnother = 0;
};

void RunOneRuntime(std::uint64_t seed, Totals& totals) {
  std::mt19937_64 rng(seed);
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };

  StampedAdRecords records;
  engine::Runtime::Options ro;
  ro.trace = &records;
  engine::Runtime rt(std::move(ro));
  records.rt = &rt;
  auto thread = [&] { return nlohmann::json{{"thread", chance(0.5) ? "other" : "main"}}; };
  rt.Statics<engine::ServiceConfig>().values = {
      {"adNetworkA",
       {{"init", thread()},
        {"interstitial", RandomFormat(rng, false)},
        {"rewarded", RandomFormat(rng, true)},
        {"rewardedInterstitial", RandomFormat(rng, true)}}},
      {"adNetworkB",
       {{"init", thread()}, {"interstitial", RandomFormat(rng, false)}, {"rewarded", RandomFormat(rng, true)}}},
      {"consent", thread()},
      {"analytics", thread()},
      {"secondAnalytics", thread()},
      {"attribution", thread()}};
  quantora::PackageSceneValues scene;
  scene.configure = [](Quantora& q) { q.EnableLogs = false; };
  rt.Scenes().Register("Splash", [&scene](engine::Runtime& r) { quantora::BuildPackageObjects(r, scene); });
  rt.Scenes().Register("MainMenu", [](engine::Runtime& r) { r.CreateObject("MainMenuRoot"); });
  rt.Scenes().Load("Splash");
  for (int i = 0; i < 64; ++i) rt.Frame(1.0 / 64);

  nlohmann::json doc = nlohmann::json::parse(rt.Content().LoadText("AdsConfig").value_or("{}"));
  if (chance(0.5)) doc["Selection"]["Inter"]["DoubleAds"] = true;
  if (chance(0.3)) doc["LevelFailed"]["Inter"]["Network"] = 3;
  doc["RVInters"]["RVInter"]["Network"] = chance(0.7) ? 2 : 1;
  ASSERT_TRUE(quantora::PlaceholderReader::Instance().setRemoteJson(doc.dump()));

  Quantora& q = *Quantora::Instance();
  q.adTimerInter = kInterval;
  q.AdsSDKInitialized = q.SDKInitCallSent = true;
  auto& hub = engine::services::ServiceHub::Of(rt);
  hub.NetworkA().Initialize([](const engine::services::InitStatusA&) {});
  hub.NetworkA().SetEventsOnMainThread(chance(0.5));
  hub.NetworkB().InitializeSdk([](const engine::services::SdkConfigurationB&) {});
  for (int i = 0; i < 4; ++i) rt.Frame(1.0 / 64);
  quantora::InterestitialsManager::Instance()->loadNetworkAInterAd();
  quantora::InterestitialsManager::Instance()->loadNetworkBAd();
  quantora::RVManager::Instance()->loadRewardedVideoAds();
  q.enabelRVInterAds();
  quantora::NetworkARVInter::Instance()->loadNetworkARVInter();

  std::vector<int> paid(kSessionsPerRuntime, 0);
  std::vector<int> results(kSessionsPerRuntime, 0);
  const Placeholders interPlacements[] = {Placeholders::Selection, Placeholders::LevelFailed, Placeholders::GamePlay,
                                          Placeholders::Revive,    Placeholders::Default,     Placeholders::Menu};
  const Placeholders rvPlacements[] = {Placeholders::Reward, Placeholders::Revive, Placeholders::Shop};
  auto& sim = hub.Sim();
  for (int k = 0; k < kSessionsPerRuntime; ++k) {  // a request during a show counts as the next session
    const bool offline = chance(0.1);
    if (offline) rt.Device().networkReachable = false;
    // The callbacks of session `k`'s request.
    auto request = [&](int k) {
      auto reward = [&paid, &results, k] {
        ++paid[static_cast<std::size_t>(k)];
        ++results[static_cast<std::size_t>(k)];
      };
      auto failed = [&results, &totals, k] {
        ++results[static_cast<std::size_t>(k)];
        ++totals.failures;
      };
      switch (pick(3)) {
        case 0:
          q.ShowInterestitial(interPlacements[pick(6)]);
          break;
        case 1:
          q.showRewardedVideoAds(rvPlacements[pick(3)], reward, failed);
          break;
        default:
          q.showRVInter(Placeholders::Revive, reward, failed);
          break;
      }
    };
    request(k);
    rt.Device().networkReachable = true;
    rt.Frame(uniform(0.05, 0.4));
    if (sim.AdOnScreen()) {
      // Reloads that come due while the ad is up, as a retry timer's would.
      if (chance(0.3)) quantora::NetworkARVInter::Instance()->loadNetworkARVInter();
      if (chance(0.3)) quantora::RVManager::Instance()->loadRewardedVideoAds();
      if (chance(0.3)) quantora::InterestitialsManager::Instance()->loadInterestitials();
      // And a request of the game during the show, whose callbacks are those of a later session's.
      if (chance(0.3) && k + 1 < kSessionsPerRuntime) {
        ++k;
        request(k);
      }
      rt.Frame(0.05);
    }
    if (sim.AdOnScreen()) {
      switch (pick(5)) {
        case 0:
          sim.CloseAd();
          break;
        case 1:
          sim.WatchAdToEnd();
          break;
        case 2:
          sim.ClickAd();
          rt.Frame(0.1);
          sim.CloseAd();
          break;
        case 3:
          sim.FailAd();
          break;
        default:
          break;  // left to close itself
      }
    }
    rt.Frame(0.1);
    Fence(sim);
    rt.Frame(uniform(0, 45));  // the gap to the next request; anything still on screen closes itself
    Fence(sim);
    rt.Frame(0.05);
  }
  // Deliver whatever is still under way.
  for (int i = 0; i < 20; ++i) {
    rt.Frame(1);
    Fence(sim);
  }
  rt.Frame(0.1);

  for (int p : paid) {
    totals.rewardsPaid += p;
    totals.paidTwice += p > 1 ? 1 : 0;
  }
  for (int r : results) totals.settledTwice += r > 1 ? 1 : 0;
  totals.destroyedOnScreen += records.destroyedOnScreen;
  totals.shownOverAnother += records.shownOverAnother;
  double lastFullScreen = -1e9;
  for (const auto& r : records.records) {
    const bool fullScreenFormat = r.format == "interstitial" || r.format == "rewarded";
    if (r.action == "reward") ++totals.rewardsEarned;
    if (fullScreenFormat && (r.action == "closed" || r.action == "paid")) lastFullScreen = r.t;
    if (r.format == "interstitial" && r.action == "show" && r.unit != kDoubleUnit) {
      ++totals.interstitialsShown;
      if (!(r.t - lastFullScreen > kInterval - 1e-6)) ++totals.insideInterval;
    }
  }
}

TEST(RandomAdSessions, RewardsArePaidOnceShowsEndOnceNoAdIsHurtOnScreenAndInterstitialsKeepTheirInterval) {
  // Each runtime lives on its own thread (a runtime is per thread), a few at a time.
  constexpr int kThreads = 4;
  std::vector<Totals> perThread(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &perThread] {
      for (int i = t; i < kRuntimes; i += kThreads) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        RunOneRuntime(static_cast<std::uint64_t>(i + 1), perThread[static_cast<std::size_t>(t)]);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Totals totals;
  for (const Totals& p : perThread) {
    totals.rewardsEarned += p.rewardsEarned;
    totals.rewardsPaid += p.rewardsPaid;
    totals.paidTwice += p.paidTwice;
    totals.interstitialsShown += p.interstitialsShown;
    totals.insideInterval += p.insideInterval;
    totals.settledTwice += p.settledTwice;
    totals.failures += p.failures;
    totals.destroyedOnScreen += p.destroyedOnScreen;
    totals.shownOverAnother += p.shownOverAnother;
  }
  EXPECT_EQ(totals.paidTwice, 0);
  EXPECT_EQ(totals.rewardsPaid, totals.rewardsEarned);
  EXPECT_EQ(totals.insideInterval, 0);
  EXPECT_EQ(totals.settledTwice, 0);
  EXPECT_EQ(totals.destroyedOnScreen, 0);
  EXPECT_EQ(totals.shownOverAnother, 0);
  // The sessions did reach every path that matters.
  EXPECT_GT(totals.rewardsEarned, 500);
  EXPECT_GT(totals.interstitialsShown, 500);
  EXPECT_GT(totals.failures, 500);
}

}  // namespace
}  // namespace packagetest
