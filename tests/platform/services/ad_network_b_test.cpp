/*
 * Takes the simulated ad network B from SDK start through load, show, click, close and payment,
 * and checks which events reach which subscriber and in what order. A test gives Services a JSON
 * configuration that settles fills, revenue, delays and the delivery thread, then subscribes
 * handlers that write one text line per event into a Calls list. Events arrive as frames run, so
 * Frames stands between a step and the check of its events. The hub's Sim object plays the user
 * who clicks, closes or watches an ad. Loads succeed only after initialisation, and a show needs a
 * loaded unit.
 */
#include <algorithm>

#include "platform/services/ad_network_b.h"
#include "platform/services/sim_ad_network_b.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

// The handlers keep a reference to calls, so that object must outlive the last event delivered to
// them. Error details are left out of the lines; only reward and payment lines carry more than the
// event and the unit.
FullScreenHandlersB Noting(Calls& calls) {
  FullScreenHandlersB h;
  h.loaded = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("loaded " + unit); };
  h.loadFailed = [&calls](const std::string& unit, const ErrorInfoB& e) { calls.Note("loadFailed " + unit); };
  h.displayed = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("displayed " + unit); };
  h.displayFailed = [&calls](const std::string& unit, const ErrorInfoB&, const AdInfoB&) {
    calls.Note("displayFailed " + unit);
  };
  h.clicked = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("clicked " + unit); };
  h.hidden = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("hidden " + unit); };
  h.rewardReceived = [&calls](const std::string& unit, const RewardB& r, const AdInfoB&) {
    calls.Note("reward " + unit + " " + r.label + " " + std::to_string(r.amount));
  };
  // std::to_string prints a double with six decimals, so a revenue of 0.5 ends the line as
  // 0.500000.
  h.revenuePaid = [&calls](const std::string& unit, const AdInfoB& info) {
    calls.Note("paid " + unit + " " + info.networkName + " " + info.adFormat + " " + std::to_string(info.revenue));
  };
  return h;
}

class AdNetworkBTest : public ServicesTest {
 protected:
  // A network B that has initialised.
  AdNetworkB& Initialised(const json& config = json::object()) {
    // The configuration must be in place before the network is first used, so it goes in with the
    // Services call. The single frame lets the initialisation finish; a load made before that
    // would fail.
    AdNetworkB& net = Services({{"adNetworkB", config}}).NetworkB();
    net.SetSdkKey("sdk-key-not-for-records");
    net.InitializeSdk({});
    Frames(1);
    return net;
  }
};

TEST_F(AdNetworkBTest, LoadsBeforeInitialisationFailAndAfterItFillAsScripted) {
  // In nlohmann's brace notation a list of string-keyed pairs becomes an object, while {false,
  // true} stays an array: here, one fill answer per load.
  AdNetworkB& net = Services({{"adNetworkB", {{"interstitial", {{"fill", {false, true}}}}}}}).NetworkB();
  Calls calls;
  net.Subscribe(AdFormatB::Interstitial, Noting(calls));
  Calls init;
  // This load fails without using up a scripted answer. Had it taken the false, the next load
  // would have got the true and filled, but the list below shows a second failure first.
  net.Load(AdFormatB::Interstitial, "inter-1");
  net.InitializeSdk([&init](const SdkConfigurationB&) { init.Note("initialised"); });
  Frames(1);
  EXPECT_EQ(init.Size(), 1u);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"loadFailed inter-1"}));
  net.Load(AdFormatB::Interstitial, "inter-1");  // the first scripted answer: no fill
  Frames(1);
  net.Load(AdFormatB::Interstitial, "inter-1");
  net.Load(AdFormatB::Interstitial, "inter-1");  // under way already: nothing more
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"loadFailed inter-1", "loadFailed inter-1", "loaded inter-1"}));
  // Readiness belongs to the pair of format and unit: neither another unit of the same format nor
  // the same unit under another format counts as loaded.
  EXPECT_TRUE(net.IsReady(AdFormatB::Interstitial, "inter-1"));
  EXPECT_FALSE(net.IsReady(AdFormatB::Interstitial, "inter-2"));
  EXPECT_FALSE(net.IsReady(AdFormatB::Rewarded, "inter-1"));
}

TEST_F(AdNetworkBTest, AShowUsesTheUnitUpAndItsEventsNameTheUnitAndCarryTheAdRecord) {
  // The network name is set for the whole network, the revenue for one format; both come back
  // together in the payment line.
  AdNetworkB& net = Initialised({{"networkName", "BidderX"}, {"interstitial", {{"revenue", 0.5}}}});
  Calls calls;
  net.Subscribe(AdFormatB::Interstitial, Noting(calls));
  net.Load(AdFormatB::Interstitial, "inter-2");
  Frames(1);
  net.Show(AdFormatB::Interstitial, "inter-2");
  // Checked with no frame in between: Show uses up the loaded ad at once, not when the ad appears
  // or closes.
  EXPECT_FALSE(net.IsReady(AdFormatB::Interstitial, "inter-2"));
  Frames(1);
  ServiceHub::Of(rt).Sim().ClickAd();
  Frames(1);
  ServiceHub::Of(rt).Sim().CloseAd();
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"loaded inter-2", "displayed inter-2",
                                                     "paid inter-2 BidderX interstitial 0.500000", "clicked inter-2",
                                                     "hidden inter-2"}));
  net.Show(AdFormatB::Interstitial, "inter-2");  // not loaded again
  Frames(1);
  // A show without a loaded ad is answered by an event to the subscriber, not by a return value.
  EXPECT_EQ(calls.Names().back(), "displayFailed inter-2");
}

TEST_F(AdNetworkBTest, ShowFailuresAndUnsubscribedHandlers) {
  AdNetworkB& net = Initialised({{"appOpen", {{"showFailure", "always"}}}});
  Calls first, second;
  const int a = net.Subscribe(AdFormatB::AppOpen, Noting(first));
  net.Subscribe(AdFormatB::AppOpen, Noting(second));
  net.Load(AdFormatB::AppOpen, "open");
  Frames(1);
  // The removal falls between load and show, so the first list keeps its loaded line but gets no
  // displayFailed. The second subscriber shows that only the handlers with this id were dropped.
  net.Unsubscribe(a);
  net.Show(AdFormatB::AppOpen, "open");
  Frames(1);
  EXPECT_EQ(first.Names(), (std::vector<std::string>{"loaded open"}));
  EXPECT_EQ(second.Names(), (std::vector<std::string>{"loaded open", "displayFailed open"}));
  EXPECT_FALSE(ServiceHub::Of(rt).Sim().AdOnScreen());
}

// One run of the parameterised test: name becomes the suffix of the test's name, so it must be
// unique and made of letters, digits or underscores; order goes into the configuration as it
// stands.
struct OrderCase {
  const char* name;
  const char* order;
  std::vector<std::string> expected;
};

class AdNetworkBRewardOrder : public AdNetworkBTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AdNetworkBRewardOrder, WatchingToTheEndGivesRewardAndHiddenInTheConfiguredOrder) {
  // Payment is switched off so that the expected lists hold only the events whose order is tested;
  // otherwise a paid line would appear among them.
  AdNetworkB& net = Initialised({{"rewarded", {{"rewardOrder", GetParam().order}, {"paid", false}}}});
  Calls calls;
  net.Subscribe(AdFormatB::Rewarded, Noting(calls));
  net.Load(AdFormatB::Rewarded, "rv");
  Frames(1);
  net.Show(AdFormatB::Rewarded, "rv");
  Frames(1);
  // This both earns the reward and closes the ad, which is why hidden is expected without a
  // CloseAd call.
  ServiceHub::Of(rt).Sim().WatchAdToEnd();
  Frames(1);
  EXPECT_EQ(calls.Names(), GetParam().expected);
}

// The configuration names no reward, so "coins 1" is the simulation's default label and amount.
INSTANTIATE_TEST_SUITE_P(
    BothOrders, AdNetworkBRewardOrder,
    ::testing::Values(
        OrderCase{"RewardFirst", "rewardFirst", {"loaded rv", "displayed rv", "reward rv coins 1", "hidden rv"}},
        OrderCase{"CloseFirst", "closeFirst", {"loaded rv", "displayed rv", "hidden rv", "reward rv coins 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkBTest, EveryEventOfAFormatOnTheOtherThreadComesFromTheWorkerEachOnce) {
  AdNetworkB& net = Initialised({{"rewarded", {{"thread", "other"}}}, {"banner", {{"thread", "other"}}}});
  Calls calls;
  net.Subscribe(AdFormatB::Rewarded, Noting(calls));
  // It has a list of its own because the thread check below demands that no entry of calls came
  // from the main thread.
  Calls mainCalls;  // a format left on the main thread
  net.Subscribe(AdFormatB::Interstitial, Noting(mainCalls));
  BannerHandlersB banner;
  banner.loaded = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("banner loaded"); };
  banner.revenuePaid = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("banner paid"); };
  net.SubscribeBanner(AdFormatB::Banner, banner);
  net.Load(AdFormatB::Rewarded, "rv");
  net.Load(AdFormatB::Interstitial, "inter");
  net.CreateBanner("strip", BannerPositionB::TopCenter);
  net.ShowBanner("strip");
  Frames(1);
  net.Show(AdFormatB::Rewarded, "rv");
  Frames(2);
  ServiceHub::Of(rt).Sim().CloseAd();
  Frames(1);
  // Frames do not pace the worker's deliveries, so the test waits for the count. Six is four for
  // rv (loaded, displayed, paid, hidden) plus banner loaded and banner paid; there is no reward,
  // since the ad is closed and not watched to its end.
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 6; }));
  // Calls adds a name and its thread under one lock, so equal indexes belong together. With the
  // names copied first, the thread list cannot be the shorter one even if another event came in
  // between.
  const auto names = calls.Names();
  const auto threads = calls.Threads();
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_NE(threads[i], mainThread) << names[i];
  ASSERT_EQ(mainCalls.Names(), std::vector<std::string>{"loaded inter"});
  EXPECT_EQ(mainCalls.Threads()[0], mainThread);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n == "banner paid"; }), 1);
  // Only the start of the line is compared, because the network name, format and revenue follow
  // the unit.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("paid rv", 0) == 0; }),
            1);
}

TEST_F(AdNetworkBTest, BannersLoadOnCreationShowWhenAskedAndAreReplacedOrDestroyed) {
  // A latency of 0.25 s is two frames of 0.125 s, which the frame counts below rely on.
  AdNetworkB& net = Initialised({{"banner", {{"latency", 0.25}}}, {"mediumRectangle", {{"fill", "never"}}}});
  Calls calls;
  BannerHandlersB h;
  h.loaded = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("loaded " + unit); };
  h.loadFailed = [&calls](const std::string& unit, const ErrorInfoB&) { calls.Note("failed " + unit); };
  h.revenuePaid = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("paid " + unit); };
  h.clicked = [&calls](const std::string& unit, const AdInfoB&) { calls.Note("clicked " + unit); };
  net.SubscribeBanner(AdFormatB::Banner, h);
  net.SubscribeBanner(AdFormatB::MediumRectangle, h);
  ServiceHub& hub = ServiceHub::Of(rt);

  net.CreateBanner("strip", BannerPositionB::TopCenter);
  Frames(1);
  net.CreateBanner("strip", BannerPositionB::BottomCenter);  // replaces the one still loading
  net.SetBannerExtraParameter("strip", "adaptive_banner", "true");
  Frames(2);
  // The first banner would have loaded at 0.25 s and the second, created at 0.125 s, loads at
  // 0.375 s. A single line after three frames shows that the replaced load was dropped.
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"loaded strip"}));
  EXPECT_TRUE(hub.Sim().Banners().empty()) << "loaded but not shown";
  net.ShowBanner("strip");
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"loaded strip", "paid strip"}));
  ASSERT_EQ(hub.Sim().Banners().size(), 1u);
  // The position is that of the second creation, so the replacement won in full.
  EXPECT_EQ(hub.Sim().Banners()[0].position, "bottomCenter");
  net.ShowBanner("strip");  // one impression per loaded banner
  EXPECT_TRUE(hub.Sim().ClickBanner("B", "banner"));
  Frames(1);
  EXPECT_EQ(calls.Names(), (std::vector<std::string>{"loaded strip", "paid strip", "clicked strip"}));

  // The same handlers serve both banner formats, and the unit name tells them apart. This format
  // never fills, so asking to show the box leaves nothing on screen.
  net.CreateMRec("box", BannerPositionB::BottomLeft);
  net.ShowMRec("box");
  net.DestroyBanner("strip");
  Frames(1);
  EXPECT_EQ(calls.Names().back(), "failed box");
  EXPECT_TRUE(hub.Sim().Banners().empty());

  net.CreateBanner("late", BannerPositionB::TopCenter);
  net.DestroyBanner("late");  // before its load came
  // Four frames are 0.5 s, twice the latency, so a load that had outlived the destruction would
  // have reported by now.
  Frames(4);
  EXPECT_EQ(calls.Names().back(), "failed box");
}

TEST_F(AdNetworkBTest, TheSdkKeyIsInNoRecordAndTheSettingsAreKept) {
  AdNetworkB& net = Initialised();
  net.SetUserId("USER_ID");
  net.SetHasUserConsent(true);
  net.SetIsAgeRestrictedUser(true);
  net.SetDoNotSell(false);
  net.SetCreativeDebuggerEnabled(false);
  net.ShowMediationDebugger();
  // Searching the dumped JSON covers field names and nested values alike, in records of every
  // kind.
  for (const auto& [kind, fields] : trace.records)
    EXPECT_EQ(fields.dump().find("sdk-key-not-for-records"), std::string::npos) << kind;
  const auto& given = ServiceHub::Of(rt).SimulatedNetworkB().SettingsGiven();
  EXPECT_TRUE(given.sdkKeySet);
  EXPECT_TRUE(given.hasUserConsent);
  EXPECT_TRUE(given.ageRestricted);
  EXPECT_FALSE(given.creativeDebugger);
  // No frame has run since Initialised, so the settings are recorded as the calls are made;
  // sdk:initialized stems from the frame inside that helper.
  EXPECT_EQ(AdActions("B"),
            (std::vector<std::string>{"sdk:setSdkKey", "sdk:init", "sdk:initialized", "sdk:setUserId",
                                      "sdk:setHasUserConsent", "sdk:setIsAgeRestrictedUser", "sdk:setDoNotSell",
                                      "sdk:creativeDebugger", "sdk:mediationDebugger"}));
}

}  // namespace
}  // namespace servicestest
