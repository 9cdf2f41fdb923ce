/*
 * Runs the simulated ad network A on JSON settings and checks its callbacks, the simulated screen
 * and the trace records. A test gets the network through Services(), loads an ad, takes it from a
 * Loaded, sets handlers and shows it; Simulation then plays the person who closes, watches or
 * clicks. Answers and ad events come in a later step, so Frames() stands between an action and the
 * check of its events. One frame is 0.125 s of real time. Callbacks hold references to Calls and
 * Loaded objects, which must outlive the events still on their way.
 */
#include <memory>
#include <optional>

#include "platform/services/ad_network_a.h"
#include "platform/services/sim_parties.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

// Loads one ad of `format` and keeps what came back.
struct Loaded {
  std::shared_ptr<FullScreenAdA> ad;
  std::optional<AdErrorA> error;
  int results = 0;
};

// Both results are overwritten at each answer, so reusing a Loaded does not leave an old ad beside
// a new error. The shared_ptr stored in out keeps the ad alive after the callback has returned.
LoadCallbackA Keep(Loaded& out) {
  return [&out](std::shared_ptr<FullScreenAdA> ad, std::optional<AdErrorA> error) {
    out.ad = std::move(ad);
    out.error = std::move(error);
    ++out.results;
  };
}

// Each event becomes one short text, so a whole sequence can be compared as a list of strings. The
// error of a failed show is dropped, so tests see just that it failed.
FullScreenHandlersA Noting(Calls& calls) {
  FullScreenHandlersA h;
  h.opened = [&calls] { calls.Note("opened"); };
  h.closed = [&calls] { calls.Note("closed"); };
  h.impression = [&calls] { calls.Note("impression"); };
  h.clicked = [&calls] { calls.Note("clicked"); };
  h.failedToShow = [&calls](const AdErrorA& e) { calls.Note("failedToShow"); };
  h.paid = [&calls](const AdValueA& v) { calls.Note("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode); };
  return h;
}

using AdNetworkATest = ServicesTest;

struct FormatCase {
  // Serves both as the format's key in the settings and as the test's name suffix, so it has to be
  // made of letters, digits or underscores.
  const char* name;
  AdFormatA format;
};

class AdNetworkAFormats : public ServicesTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AdNetworkAFormats, FillFollowsTheScriptedSequenceAndItsLastAnswerHolds) {
  const FormatCase c = GetParam();
  // The list of four booleans scripts the first four loads. Loads 5 and 6 have no entry of their
  // own and repeat the last one, false, which gives true, false, true, false, false, false.
  AdNetworkA& net = Services({{"adNetworkA", {{c.name, {{"fill", {true, false, true, false}}}}}}}).NetworkA();
  std::vector<bool> filled;
  for (int i = 0; i < 6; ++i) {
    Loaded out;
    net.Load(c.format, "unit-1", {}, Keep(out));
    EXPECT_EQ(out.results, 0) << "a load never answers inside its call";
    Frames(1);
    ASSERT_EQ(out.results, 1);
    EXPECT_EQ(out.ad != nullptr, !out.error.has_value());
    if (out.ad) {
      EXPECT_EQ(out.ad->Format(), c.format);
    }
    filled.push_back(out.ad != nullptr);
  }
  EXPECT_EQ(filled, (std::vector<bool>{true, false, true, false, false, false}));
}

INSTANTIATE_TEST_SUITE_P(EveryFullScreenFormat, AdNetworkAFormats,
                         ::testing::Values(FormatCase{"interstitial", AdFormatA::Interstitial},
                                           FormatCase{"rewarded", AdFormatA::Rewarded},
                                           FormatCase{"rewardedInterstitial", AdFormatA::RewardedInterstitial},
                                           FormatCase{"appOpen", AdFormatA::AppOpen}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkATest, LatenciesRunOnRealTimeWhateverTheTimeScale) {
  // At 0.125 s a frame, the load latency of 0.5 s takes 4 frames and the show latency of 0.25 s
  // takes 2, so the checks sit one frame before and right at each limit.
  AdNetworkA& net =
      Services({{"adNetworkA", {{"interstitial", {{"latency", {{"load", 0.5}, {"show", 0.25}}}}}}}}).NetworkA();
  rt.SetTimeScale(0);  // scaled time stands still; the network does not
  Loaded out;
  net.Load(AdFormatA::Interstitial, "unit-1", {}, Keep(out));
  Frames(3);  // 0.375 s
  EXPECT_EQ(out.results, 0);
  Frames(1);  // 0.5 s
  ASSERT_EQ(out.results, 1);
  ASSERT_TRUE(out.ad);
  Calls calls;
  out.ad->SetHandlers(Noting(calls));
  out.ad->Show();
  Frames(1);
  EXPECT_EQ(calls.Size(), 0u);
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"opened", "impression", "paid 10000 USD"}));
  EXPECT_TRUE(ServiceHub::Of(rt).Sim().AdOnScreen());
}

TEST_F(AdNetworkATest, AShownAdStaysOnScreenUntilItClosesItselfAfterItsTime) {
  ServiceHub& hub = Services({{"adNetworkA", {{"rewarded", {{"onScreenSeconds", 2}}}, {"appOpen", json::object()}}}});
  Loaded out;
  hub.NetworkA().Load(AdFormatA::Rewarded, "rv-unit", {}, Keep(out));
  Frames(1);
  Calls calls;
  out.ad->SetHandlers(Noting(calls));
  out.ad->Show([&calls](const RewardA& r) { calls.Note("reward " + r.type); });
  // Show() uses the ad up at once, although it does not reach the screen before the next step.
  EXPECT_FALSE(out.ad->CanShowAd());
  Frames(1);
  auto onScreen = hub.Sim().FullScreenAd();
  ASSERT_TRUE(onScreen);
  EXPECT_EQ(onScreen->network, "A");
  EXPECT_EQ(onScreen->format, "rewarded");
  EXPECT_EQ(onScreen->unit, "rv-unit");
  EXPECT_TRUE(onScreen->rewarded);
  // The ad opened in the step before, so these 15 frames count from its opening; the 16th makes 16
  // * 0.125 = 2 s and closes it. The size of 3 is opened, impression and paid: the reward comes
  // with the end of the ad's time.
  Frames(15);  // 1.875 s on screen
  EXPECT_TRUE(hub.Sim().AdOnScreen());
  EXPECT_EQ(calls.Size(), 3u);
  Frames(1);
  EXPECT_FALSE(hub.Sim().AdOnScreen());
  EXPECT_EQ(calls.Names(),
            (std::vector<std::string>{"opened", "impression", "paid 10000 USD", "reward coins", "closed"}));

  // The default time on screen is 5 seconds; an app-open ad earns nothing.
  Loaded open;
  hub.NetworkA().Load(AdFormatA::AppOpen, "open-unit", {}, Keep(open));
  Frames(1);
  Calls openCalls;
  open.ad->SetHandlers(Noting(openCalls));
  open.ad->Show();
  Frames(40);  // 4.875 s on screen
  EXPECT_TRUE(hub.Sim().AdOnScreen());
  Frames(1);
  EXPECT_FALSE(hub.Sim().AdOnScreen());
  EXPECT_EQ(openCalls.Names().back(), "closed");
}

// One action of the person, held as a pointer to a Simulation member so that the same test body
// can run each of them.
struct ActionCase {
  const char* name;
  bool (Simulation::*act)();
  std::vector<std::string> after;  // what the ad's callbacks get after it opened
  bool stillOnScreen;
};

class AdNetworkAActions : public ServicesTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(AdNetworkAActions, ThePersonsActionReachesTheAdAtTheNextStep) {
  const ActionCase c = GetParam();
  ServiceHub& hub = Services();
  Loaded out;
  hub.NetworkA().Load(AdFormatA::Rewarded, "rv", {}, Keep(out));
  Frames(1);
  Calls calls;
  out.ad->SetHandlers(Noting(calls));
  out.ad->Show([&calls](const RewardA&) { calls.Note("reward"); });
  Frames(1);
  // Events raised by the opening are skipped by position, so the comparison with after covers just
  // what the action caused.
  const std::size_t opened = calls.Size();
  EXPECT_TRUE((hub.Sim().*c.act)());
  EXPECT_EQ(calls.Size(), opened) << "an action's events come at the next step, not inside the action";
  Frames(1);
  const auto names = calls.Names();
  EXPECT_EQ(std::vector<std::string>(names.begin() + opened, names.end()), c.after);
  EXPECT_EQ(hub.Sim().AdOnScreen(), c.stillOnScreen);
  // 60 frames are 7.5 s, past the default 5 s on screen. A timer left running by a closed ad would
  // add events in this time.
  Frames(60);
  const auto later = calls.Names();
  if (c.stillOnScreen) {
    EXPECT_EQ(later.back(), "closed") << "it closed itself in the end";
  } else {
    EXPECT_EQ(later.size(), names.size()) << "a closed ad's own timer does nothing later";
  }
}

// Closing early gives no reward, while watching to the end gives the reward and then the close.
INSTANTIATE_TEST_SUITE_P(CloseRewardClickFail, AdNetworkAActions,
                         ::testing::Values(ActionCase{"Close", &Simulation::CloseAd, {"closed"}, false},
                                           ActionCase{
                                               "WatchToTheEnd", &Simulation::WatchAdToEnd, {"reward", "closed"}, false},
                                           ActionCase{"Click", &Simulation::ClickAd, {"clicked"}, true},
                                           ActionCase{"Fail", &Simulation::FailAd, {"failedToShow"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkATest, ActionsWithNothingOnScreenDoNothing) {
  ServiceHub& hub = Services();
  EXPECT_FALSE(hub.Sim().CloseAd());
  EXPECT_FALSE(hub.Sim().WatchAdToEnd());
  EXPECT_FALSE(hub.Sim().ClickAd());
  EXPECT_FALSE(hub.Sim().FailAd());
}

TEST_F(AdNetworkATest, ShowFailuresUsedAdsAndASecondAdOnScreenAllFailToShow) {
  // The script covers interstitials alone. The app-open ad loaded third has no scripted failure,
  // so when it fails the cause is the ad already on screen.
  ServiceHub& hub = Services({{"adNetworkA", {{"interstitial", {{"showFailure", {true, false}}}}}}});
  AdNetworkA& net = hub.NetworkA();
  Loaded first, second, third;
  net.Load(AdFormatA::Interstitial, "i", {}, Keep(first));
  net.Load(AdFormatA::Interstitial, "i", {}, Keep(second));
  net.Load(AdFormatA::AppOpen, "o", {}, Keep(third));
  Frames(1);
  Calls a, b, c;
  first.ad->SetHandlers(Noting(a));
  second.ad->SetHandlers(Noting(b));
  third.ad->SetHandlers(Noting(c));

  first.ad->Show();  // the scripted failure
  Frames(1);
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"failedToShow"}));
  EXPECT_FALSE(hub.Sim().AdOnScreen());
  first.ad->Show();  // used up, whatever the script says
  Frames(1);
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"failedToShow", "failedToShow"}));

  second.ad->Show();
  Frames(1);
  EXPECT_TRUE(hub.Sim().AdOnScreen());
  third.ad->Show();  // another ad is on screen
  Frames(1);
  EXPECT_EQ(c.Names(), (std::vector<std::string>{"failedToShow"}));
  EXPECT_EQ(hub.Sim().FullScreenAd()->unit, "i");
}

TEST_F(AdNetworkATest, ADestroyedAdRaisesNothingAndLeavesTheScreen) {
  ServiceHub& hub = Services({{"adNetworkA", {{"interstitial", {{"latency", {{"show", 0.3}}}}}}}});
  Loaded out;
  hub.NetworkA().Load(AdFormatA::Interstitial, "i", {}, Keep(out));
  Frames(1);
  Calls calls;
  out.ad->SetHandlers(Noting(calls));
  out.ad->Show();
  // Destroyed before the 0.3 s latency is over, so the pending show must be dropped; 10 frames,
  // 1.25 s, would have let it open.
  out.ad->Destroy();
  Frames(10);
  EXPECT_EQ(calls.Size(), 0u);

  Loaded shown;
  hub.NetworkA().Load(AdFormatA::Interstitial, "i", {}, Keep(shown));
  Frames(1);
  shown.ad->SetHandlers(Noting(calls));
  shown.ad->Show();
  Frames(4);
  ASSERT_TRUE(hub.Sim().AdOnScreen());
  // Leaves the screen inside the call, without a step. The 60 frames after it go past the 5 s
  // close timer, which must not raise closed for a destroyed ad.
  shown.ad->Destroy();
  EXPECT_FALSE(hub.Sim().AdOnScreen());
  const std::size_t before = calls.Size();
  Frames(60);
  EXPECT_EQ(calls.Size(), before);
}

struct RewardOrderCase {
  const char* name;
  AdFormatA format;
  const char* order;
  std::vector<std::string> expected;
};

class AdNetworkARewardOrder : public ServicesTest, public ::testing::WithParamInterface<RewardOrderCase> {};

TEST_P(AdNetworkARewardOrder, WatchingToTheEndGivesRewardAndCloseInTheConfiguredOrder) {
  const RewardOrderCase c = GetParam();
  ServiceHub& hub =
      Services({{"adNetworkA",
                 {{FormatName(c.format), {{"rewardOrder", c.order}, {"reward", {{"type", "gems"}, {"amount", 3}}}}}}}});
  Loaded out;
  hub.NetworkA().Load(c.format, "u", {}, Keep(out));
  Frames(1);
  Calls calls;
  // Leaves the other handlers empty, so opened, impression and paid go unheard and the expected
  // lists hold just the reward and the close.
  FullScreenHandlersA h;
  h.closed = [&calls] { calls.Note("closed"); };
  out.ad->SetHandlers(h);
  out.ad->Show([&calls](const RewardA& r) { calls.Note("reward " + r.type + " " + std::to_string(int(r.amount))); });
  Frames(1);
  hub.Sim().WatchAdToEnd();
  Frames(1);
  EXPECT_EQ(calls.Names(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BothOrders, AdNetworkARewardOrder,
    ::testing::Values(
        RewardOrderCase{"RewardedRewardFirst", AdFormatA::Rewarded, "rewardFirst", {"reward gems 3", "closed"}},
        RewardOrderCase{"RewardedCloseFirst", AdFormatA::Rewarded, "closeFirst", {"closed", "reward gems 3"}},
        RewardOrderCase{"RewardedInterstitialCloseFirst",
                        AdFormatA::RewardedInterstitial,
                        "closeFirst",
                        {"closed", "reward gems 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkATest, CallbacksOnTheOtherThreadComeFromTheWorkerOnceUntilTheMainThreadSwitchIsOn) {
  ServiceHub& hub =
      Services({{"adNetworkA", {{"init", {{"thread", "other"}}}, {"interstitial", {{"thread", "other"}}}}}});
  AdNetworkA& net = hub.NetworkA();
  Calls calls;
  net.Initialize([&calls](const InitStatusA&) { calls.Note("init"); });
  std::shared_ptr<FullScreenAdA> ad;
  // Guards ad, which the worker writes and the main thread reads.
  std::mutex adMutex;
  net.Load(AdFormatA::Interstitial, "i", {}, [&](std::shared_ptr<FullScreenAdA> loaded, std::optional<AdErrorA>) {
    std::lock_guard lock(adMutex);
    ad = std::move(loaded);
    calls.Note("loaded");
  });
  Frames(1);
  // A worker's callback may land after the step has returned, so the count is polled. Two means
  // init and loaded; the later 5 adds opened, impression and paid.
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 2; }));
  for (std::thread::id id : calls.Threads()) EXPECT_NE(id, mainThread);

  std::shared_ptr<FullScreenAdA> held;
  {
    std::lock_guard lock(adMutex);
    held = ad;
  }
  ASSERT_TRUE(held);
  held->SetHandlers(Noting(calls));
  held->Show();
  Frames(1);
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 5; }));
  hub.Sim().CloseAd();
  Frames(1);
  // The worker keeps order: once a later load's answer is in, any repeat of the earlier callbacks would be too.
  net.Load(AdFormatA::Interstitial, "i", {},
           [&](std::shared_ptr<FullScreenAdA>, std::optional<AdErrorA>) { calls.Note("sentinel"); });
  Frames(3);
  // At least 7, not exactly 7, so a repeated callback reaches the list comparison below, where its
  // name is visible, and does not end as a plain timeout.
  ASSERT_TRUE(WaitFor([&] { return calls.Size() >= 7; }));
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"init", "loaded", "opened", "impression", "paid 10000 USD",
                                                     "closed", "sentinel"}));
  for (std::thread::id id : calls.Threads()) EXPECT_NE(id, mainThread);
  const auto records = Records("ad");
  EXPECT_EQ(records.back()["thread"], "other");

  net.SetEventsOnMainThread(true);
  Calls onMain;
  Loaded second;
  net.Load(AdFormatA::Interstitial, "i", {}, [&](std::shared_ptr<FullScreenAdA> a, std::optional<AdErrorA>) {
    onMain.Note("loaded");
    second.ad = std::move(a);
  });
  Frames(1);
  ASSERT_EQ(onMain.Size(), 1u) << "on the main thread the callback has come by the end of the step";
  EXPECT_EQ(onMain.Threads()[0], mainThread);
}

TEST_F(AdNetworkATest, EveryCallAndCallbackIsTracedWithNetworkFormatActionAndUnit) {
  ServiceHub& hub =
      Services({{"adNetworkA", {{"interstitial", {{"revenue", {{"micros", 2500}, {"currency", "EUR"}}}}}}}});
  AdNetworkA& net = hub.NetworkA();
  net.Initialize({});
  Loaded out;
  net.Load(AdFormatA::Interstitial, "ca-unit-7", AdRequestA{}.AddExtra("k", "v"), Keep(out));
  Frames(1);
  // No handlers are set on this ad, yet its events must still appear in the trace.
  out.ad->Show();
  Frames(1);
  hub.Sim().CloseAd();
  Frames(1);
  out.ad->Destroy();
  EXPECT_EQ(AdActions("A"),
            (std::vector<std::string>{"sdk:init", "interstitial:load", "sdk:initialized", "interstitial:loaded",
                                      "interstitial:show", "interstitial:opened", "interstitial:impression",
                                      "interstitial:paid", "interstitial:closed", "interstitial:destroy"}));
  const auto records = Records("ad");
  // Compared as text, so the order of the fields counts too. The extras are a list of pairs, which
  // keeps their order and would allow a repeated key.
  EXPECT_EQ(records[1].dump(),
            R"({"network":"A","format":"interstitial","action":"load","unit":"ca-unit-7","extras":[["k","v"]]})");
  // Index 7 in the action list above is the payment; it carries the configured 2500 micros, that
  // is 0.0025 EUR.
  EXPECT_EQ(
      records[7].dump(),
      R"({"network":"A","format":"interstitial","action":"paid","unit":"ca-unit-7","micros":2500,"currency":"EUR"})");
}

TEST_F(AdNetworkATest, BannerViewsLoadShowThemselvesPayAndTakeClicks) {
  // The banner's first load fails and its second fills. The 0.2 s latency ends within the second
  // frame, at 0.25 s, so each load is given two frames. The medium rectangle has settings of its
  // own and is not touched by this script.
  ServiceHub& hub = Services({{"adNetworkA", {{"banner", {{"fill", {false, true}}, {"latency", 0.2}}}}}});
  AdNetworkA& net = hub.NetworkA();
  auto banner = net.CreateBannerView("banner-unit", AdSizeA::Banner(), AdPositionA::Top);
  auto mrec = net.CreateBannerView("mrec-unit", AdSizeA::MediumRectangle(), AdPositionA::BottomLeft);
  Calls calls;
  BannerHandlersA h;
  h.loaded = [&calls] { calls.Note("loaded"); };
  h.failed = [&calls](const AdErrorA&) { calls.Note("failed"); };
  h.opened = [&calls] { calls.Note("opened"); };
  h.closed = [&calls] { calls.Note("closed"); };
  h.paid = [&calls](const AdValueA&) { calls.Note("paid"); };
  banner->SetHandlers(h);
  banner->LoadAd(AdRequestA{}.AddExtra("collapsible", "top"));
  mrec->LoadAd({});
  Frames(2);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"failed"}));
  EXPECT_EQ(hub.Sim().Banners().size(), 1u) << "the medium rectangle filled";
  banner->LoadAd({});
  Frames(2);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"failed", "loaded", "paid"}));
  auto onScreen = hub.Sim().Banners();
  ASSERT_EQ(onScreen.size(), 2u);
  EXPECT_EQ(onScreen[0].format, "banner");
  EXPECT_EQ(onScreen[0].position, "top");
  EXPECT_EQ(onScreen[1].format, "mediumRectangle");

  EXPECT_TRUE(hub.Sim().ClickBanner("A", "banner"));
  Frames(2);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"failed", "loaded", "paid", "opened", "closed"}));
  banner->Destroy();
  // A destroyed banner can no longer be clicked, while the medium rectangle stays on screen.
  EXPECT_FALSE(hub.Sim().ClickBanner("A", "banner"));
  EXPECT_EQ(hub.Sim().Banners().size(), 1u);
  // The third record is the banner's first load, the one that was given the extra.
  EXPECT_EQ(Records("ad")[2]["extras"], nlohmann::ordered_json::parse(R"([["collapsible","top"]])"));
}

TEST_F(AdNetworkATest, AdaptiveBannersFollowTheOrientationAtFullWidth) {
  ServiceHub& hub =
      Services({{"device", {{"orientation", "portrait"}, {"screen", {{"width", 400}, {"height", 800}}}}}});
  // kFullWidth takes the current screen width: 400 in portrait. After the turn the sides swap, so
  // the same request gives 800, and the height changes with it.
  const AdSizeA portrait = hub.NetworkA().AnchoredAdaptiveBannerSize(AdSizeA::kFullWidth);
  EXPECT_EQ(portrait, (AdSizeA{400, 60, true}));
  hub.SimulatedScreen().SetOrientation(Orientation::LandscapeLeft);
  const AdSizeA landscape = hub.NetworkA().AnchoredAdaptiveBannerSize(AdSizeA::kFullWidth);
  EXPECT_EQ(landscape, (AdSizeA{800, 80, true}));
  // An explicit width replaces the screen's; still in landscape, 300 yields a lower banner than
  // 800 does.
  EXPECT_EQ(hub.NetworkA().AnchoredAdaptiveBannerSize(300).height, 32);
}

}  // namespace
}  // namespace servicestest
