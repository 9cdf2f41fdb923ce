#include <memory>
#include <optional>

#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

// A scripted session across both networks, the consent service and analytics, with fill sequences, latencies and
// actions; returns the trace it wrote.
std::string RunSession(const json& config) {
  enginetest::TraceRecorder trace;
  engine::Runtime::Options options;
  options.trace = &trace;
  engine::Runtime rt(std::move(options));
  rt.Statics<engine::ServiceConfig>().values = config;
  ServiceHub& hub = ServiceHub::Of(rt);
  std::vector<std::shared_ptr<FullScreenAdA>> ads;
  hub.NetworkA().Initialize([&](const InitStatusA&) {
    for (int i = 0; i < 3; ++i)
      hub.NetworkA().Load(AdFormatA::Interstitial, "a-inter", {}, [&](std::shared_ptr<FullScreenAdA> ad, auto) {
        if (ad) ads.push_back(ad);
      });
  });
  hub.NetworkB().SetSdkKey("key");
  hub.NetworkB().InitializeSdk([&](const SdkConfigurationB&) {
    hub.NetworkB().Load(AdFormatB::Rewarded, "b-rv");
    hub.NetworkB().CreateBanner("b-banner", BannerPositionB::TopCenter);
    hub.NetworkB().ShowBanner("b-banner");
  });
  hub.Consent().RequestConsentInfoUpdate({}, [&](auto) { hub.Analytics().LogEvent("consent"); });
  for (int frame = 0; frame < 120; ++frame) {
    if (frame == 20 && !ads.empty()) ads.front()->Show();
    if (frame == 25) hub.Sim().ClickAd();
    if (frame == 28) hub.Sim().CloseAd();
    if (frame == 30) hub.NetworkB().Show(AdFormatB::Rewarded, "b-rv");
    if (frame == 60) hub.Sim().WatchAdToEnd();
    if (frame == 70 && ads.size() > 1) ads[1]->Show();
    rt.Frame(1.0 / 30);
  }
  std::string out;
  for (const auto& [kind, fields] : trace.records) out += kind + " " + fields.dump() + "\n";
  return out;
}

TEST(ServiceSimulationTest, TheSameConfigurationAndScriptGiveTheSameEventsFrameByFrame) {
  const json config = json::parse(R"({
    "adNetworkA": {"init": {"latency": 0.2}, "interstitial": {"fill": [true, false, true], "latency": {"load": 0.3}}},
    "adNetworkB": {"init": {"latency": 0.1}, "rewarded": {"latency": 0.4, "rewardOrder": "closeFirst"}},
    "consent": {"latency": 0.05}
  })");
  const std::string first = RunSession(config);
  EXPECT_EQ(first, RunSession(config));
  // The session did what it was scripted to, so the comparison is not between two empty traces.
  for (const char* expected :
       {R"("action":"clicked")", R"("action":"reward")", R"("format":"banner","action":"paid")", R"("name":"consent")"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected;
}

TEST(ServiceSimulationTest, ARuntimeGoesAwayCleanlyWithCallbacksStillQueuedForTheWorker) {
  auto token = std::make_shared<int>(0);
  std::shared_ptr<engine::HandOverQueue> handOver;
  {
    engine::Runtime rt;
    rt.Statics<engine::ServiceConfig>().values = {{"analytics", {{"thread", "other"}, {"latency", 0}}}};
    ServiceHub& hub = ServiceHub::Of(rt);
    handOver = rt.HandOver();
    for (int i = 0; i < 50; ++i)
      hub.Analytics().CheckAndFixDependencies([token, handOver](DependencyStatus) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        handOver->Post([] {});  // dropped once the runtime is gone
      });
    rt.Frame(0.1);
  }
  // The worker was joined and the callbacks it had not started were dropped with their captures.
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(handOver->Post([] {}));
}

TEST_F(ServicesTest, ACallbackThatThrowsIsLoggedAndTheStepGoesOn) {
  ServiceHub& hub = Services({{"consent", {{"thread", "other"}}}});
  Calls calls;
  hub.Consent().RequestConsentInfoUpdate({}, [](auto) { throw std::runtime_error("package fault"); });
  hub.NetworkB().InitializeSdk([](const SdkConfigurationB&) { throw std::runtime_error("main fault"); });
  hub.Consent().LoadAndShowConsentFormIfRequired([&](auto) { calls.Note("form"); });
  Frames(1);
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 1; }));
  Frames(1);
  EXPECT_EQ(LogLinesContaining("package fault"), 1);
  EXPECT_EQ(LogLinesContaining("main fault"), 1);
  EXPECT_TRUE(hub.NetworkB().IsInitialized());
}

TEST_F(ServicesTest, AChainOfPromptEventsMovesOneStepPerLink) {
  ServiceHub& hub = Services();
  std::vector<std::int64_t> frames;
  std::function<void()> again = [&] {
    frames.push_back(rt.Time().frame);
    if (frames.size() < 3) hub.Sim().After(0, again);
  };
  hub.Sim().After(0, again);
  Frames(5);
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(hub.Sim().PendingActions(), 0u);
}

TEST_F(ServicesTest, TheStepObjectSurvivesSceneLoadsAndIsMadeAgainIfDestroyed) {
  ServiceHub& hub = Services();
  engine::SceneObject* step = rt.FindByName("OutsideServices");
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(step->IsPersistent());
  rt.Destroy(*step);
  Frames(1);
  ServiceHub::Of(rt);
  ASSERT_NE(rt.FindByName("OutsideServices"), nullptr);
  bool ran = false;
  hub.Sim().After(0, [&] { ran = true; });
  Frames(2);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace servicestest
