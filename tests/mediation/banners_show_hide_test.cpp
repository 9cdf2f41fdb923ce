/*
 * Drives banner and medium-rectangle ads through the controller on the two simulated networks and
 * checks what reaches the screen, the ad records, the log and the events. A typical test picks the
 * networks with OnNetworks, launches with Start, waits for the menu, calls Init and then asks for
 * a banner. Requests only take effect as simulated time runs, so the RunSeconds or RunUntil
 * between a request and its checks is part of the scenario. The parameterised suites run one body
 * over several cases, whose names become the test names.
 */
#include "ad_formats_fixture.h"

namespace adformatstest {
namespace {

using BannersTest = AdFormatsTest;

// Network codes of the placements document.
constexpr int kA = 2;
constexpr int kB = 1;
// Two-way choice: 2 gives "A" and every other code gives "B", so a third network code would be
// reported as "B" here.
const char* NetworkLetter(int code) { return code == kA ? "A" : "B"; }

// One show request and whether a hide follows it; `medRect` picks the medium rectangle instead of
// the simple banner.
struct HideCase {
  const char* name;
  int network;
  bool medRect;
  bool hide;  // hidden while the load is still under way
};

class BannerHideBeforeLoad : public AdFormatsTest, public ::testing::WithParamInterface<HideCase> {};

// Hides a banner between the creation of its view and the arrival of its load. The cases with
// `hide` false run the same timeline without the hide, which shows that the banner would otherwise
// have appeared.
TEST_P(BannerHideBeforeLoad, LeavesNothingOnScreenAndTheShownFlagDown) {
  const HideCase c = GetParam();
  const char* format = c.medRect ? "mediumRectangle" : "banner";
  Networks n;
  n.banner = n.medRect = c.network;
  Setup s;
  s.document = OnNetworks(n);
  const char* network = c.network == kA ? "adNetworkA" : "adNetworkB";
  // The load takes 0.5 s, so the hide at 0.25 s falls inside it, and the further second runs to
  // about 1.25 s, well past the load. With a latency under 0.25 s this would test hiding a loaded
  // banner instead.
  s.services[network][format] = {{"latency", {{"load", 0.5}}}};
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  quantora::Quantora& q = Controller();

  c.medRect ? ShowMedRect() : ShowBanner();
  RunSeconds(0.25);
  // The view must exist already, or the hide below would meet a request that had not reached the
  // network.
  ASSERT_EQ(AdCount(NetworkLetter(c.network), std::string(format) + ":create"), 1);
  if (c.hide) c.medRect ? q.hideBigBanner() : q.hideBanner();
  RunSeconds(1);

  const std::vector<std::string> shown = BannersOnScreen();
  const std::string entry = std::string(NetworkLetter(c.network)) + ":" + format;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), entry), c.hide ? 0 : 1);
  // The controller's flag has to agree with the screen: down after a hide, up when the load was
  // left to finish. Each format has its own flag.
  EXPECT_EQ(c.medRect ? q.BigbannerBeingShown : q.bannerBeingShown, !c.hide);
}

INSTANTIATE_TEST_SUITE_P(
    BothFormatsOnBothNetworks, BannerHideBeforeLoad,
    ::testing::Values(HideCase{"BannerOnA", kA, false, true}, HideCase{"BannerOnAShown", kA, false, false},
                      HideCase{"MedRectOnA", kA, true, true}, HideCase{"BannerOnB", kB, false, true},
                      HideCase{"BannerOnBShown", kB, false, false}, HideCase{"MedRectOnB", kB, true, true},
                      HideCase{"MedRectOnBShown", kB, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the hide flag's whole life: the hide sets it, the late load removes the banner and clears
// it, and the next banner must then stay up.
TEST_F(BannersTest, ALoadThatArrivesAfterAHideRemovesTheBannerAndConsumesTheHide) {
  Networks n;
  n.banner = n.medRect = kA;
  Setup s;
  s.document = OnNetworks(n);
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  quantora::Quantora& q = Controller();
  quantora::NetworkABanners& banners = *quantora::NetworkABanners::Instance();

  ShowBanner();
  // No frame runs between the show, the hide and the hand-made load callback below, so the order
  // of the three is fixed by the test and not by the simulated latency.
  q.hideBanner();
  // A network that delivers the load of a view already asked to go.
  banners.SimpleHandleOnAdLoaded();
  EXPECT_FALSE(q.bannerBeingShown);
  EXPECT_FALSE(q.bannerHideCallSent) << "the pending hide is consumed by the load it removed";

  // A hide flag left standing would take this second banner down when its load arrives, which is
  // why the load is given half a second before the check.
  ShowBanner();
  RunSeconds(0.5);
  EXPECT_TRUE(q.bannerBeingShown) << "a later banner is not removed by the old hide";
  EXPECT_EQ(BannersOnScreen(), std::vector<std::string>{"A:banner"});
}

// Both requests are made without a frame between them, so the second replaces a view whose load
// was asked for but has had no time to finish.
TEST_F(BannersTest, TwoBannersInARowOnNetworkADestroyTheFirstViewBeforeTheSecondIsMade) {
  Networks n;
  n.banner = kA;
  Setup s;
  s.document = OnNetworks(n);
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  ShowBanner(Placeholders::Shop);
  ShowBanner(Placeholders::GamePlay);
  RunSeconds(0.5);

  std::vector<std::string> bannerCalls;
  // rfind with position 0 is a prefix test. The loaded and paid records are dropped because they
  // come from the network's answers; what stays is the order of the package's own calls.
  for (const auto& call : AdCalls("A"))
    if (call.rfind("banner:", 0) == 0 && call != "banner:paid" && call != "banner:loaded") bannerCalls.push_back(call);
  EXPECT_EQ(bannerCalls, (std::vector<std::string>{"banner:create", "banner:load", "banner:destroy", "banner:create",
                                                   "banner:load"}));
  EXPECT_EQ(BannersOnScreen(), std::vector<std::string>{"A:banner"});
  // The placement kept is that of the second request, matching the view that survived.
  EXPECT_EQ(Controller().Placeholder_Banner, Placeholders::GamePlay);
}

struct CollapseCase {
  const char* name;
  AdPositionA position;
  const char* edge;  // the "collapsible" extra; empty: none
};

class CollapsibleBanner : public AdFormatsTest, public ::testing::WithParamInterface<CollapseCase> {};

// A banner at the top or bottom edge, corners included, asks to collapse towards that edge; a
// centred one touches neither and sends no extra.
TEST_P(CollapsibleBanner, CarriesTheEdgeItSitsOn) {
  const CollapseCase c = GetParam();
  Networks n;
  n.banner = kA;
  Setup s;
  s.document = OnNetworks(n);
  // Expandable turns the collapsible request on. Adaptive is off so that the width stays at the
  // fixed 320 checked below.
  s.patch = {{"BannerAds", {{"SimpleBanner", {{"Expandable", true}, {"Adaptive", false}}}}}};
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  ShowBanner(Placeholders::Shop, c.position);
  RunSeconds(0.1);

  const auto loads = AdRecords("A", "banner", "load");
  ASSERT_EQ(loads.size(), 1u);
  // An empty `edge` expects a null value, which the next line also yields when the record has no
  // extras. Otherwise the extras are a list of one name and value pair, such as collapsible and
  // top.
  const nlohmann::ordered_json expected =
      *c.edge ? nlohmann::ordered_json::array({{"collapsible", c.edge}}) : nlohmann::ordered_json();
  EXPECT_EQ(loads[0].contains("extras") ? loads[0]["extras"] : nlohmann::ordered_json(), expected);
  const auto creates = AdRecords("A", "banner", "create");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0]["width"], 320) << "not adaptive: the size given";
}

INSTANTIATE_TEST_SUITE_P(Positions, CollapsibleBanner,
                         ::testing::Values(CollapseCase{"Top", AdPositionA::Top, "top"},
                                           CollapseCase{"TopRight", AdPositionA::TopRight, "top"},
                                           CollapseCase{"Bottom", AdPositionA::Bottom, "bottom"},
                                           CollapseCase{"BottomLeft", AdPositionA::BottomLeft, "bottom"},
                                           CollapseCase{"Center", AdPositionA::Center, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// `session` is the number this launch counts as, and `requested` tells whether the network should
// see a create call in it.
struct SessionCase {
  const char* name;
  bool medRect;
  int session;
  bool requested;
};

class BannerSessions : public AdFormatsTest, public ::testing::WithParamInterface<SessionCase> {};

// With the threshold at 2, session 1 must request nothing and session 2 must request once. For
// session 2 the fixture stores a session number of 1 before the launch, which the launch then
// counts up.
TEST_P(BannerSessions, StartFromSessionHoldsEachFormatBackUntilThatSession) {
  const SessionCase c = GetParam();
  Networks n;
  n.banner = n.medRect = kB;
  Setup s;
  s.document = OnNetworks(n);
  s.patch = {{"BannerAds", {{"SimpleBanner", {{"StartFromSession", 2}}}, {"MedRect", {{"StartFromSession", 2}}}}}};
  s.session = c.session;
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  c.medRect ? ShowMedRect() : ShowBanner();
  RunSeconds(0.5);

  EXPECT_EQ(AdCount("B", c.medRect ? "mediumRectangle:create" : "banner:create"), c.requested ? 1 : 0);
  if (!c.requested) {
    // The 2/1 in the banner's line matches the threshold of 2 and the session of 1, so changing
    // either number in this test means changing the text too.
    EXPECT_EQ(LogLinesContaining(c.medRect ? "MedRect Cannot be Shown Due to Session Number."
                                           : "Banners Cannot be Shown Due to Session Number.2/1"),
              1);
  }
}

INSTANTIATE_TEST_SUITE_P(FirstAndSecondSession, BannerSessions,
                         ::testing::Values(SessionCase{"BannerFirst", false, 1, false},
                                           SessionCase{"BannerSecond", false, 2, true},
                                           SessionCase{"MedRectFirst", true, 1, false},
                                           SessionCase{"MedRectSecond", true, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// `patch` is merged over the document, `line` is the log text expected exactly once, and `quits`
// is whether the app should have asked to quit.
struct RefusalCase {
  const char* name;
  nlohmann::json patch;
  bool medRect;
  bool initialised;
  const char* line;
  bool quits;
};

class BannerRefusals : public AdFormatsTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal must leave no create call, one log line and one "refused" record carrying the format
// and reason.
TEST_P(BannerRefusals, RequestNothingAndSayWhy) {
  const RefusalCase c = GetParam();
  Networks n;
  n.banner = n.medRect = kA;
  Setup s;
  s.document = OnNetworks(n);
  s.patch = c.patch;
  Start(s);
  ASSERT_TRUE(ReachMenu());
  if (c.initialised) Init();
  c.medRect ? ShowMedRect() : ShowBanner();
  RunSeconds(0.5);

  EXPECT_EQ(AdCount("A", "banner:create") + AdCount("A", "mediumRectangle:create"), 0);
  EXPECT_EQ(LogLinesContaining(c.line), 1);
  EXPECT_EQ(RT().QuitRequested(), c.quits);
  std::vector<nlohmann::ordered_json> refused;
  // Collects refusals of every format and network, so a second one, even for the other format,
  // fails the size check.
  for (const auto& r : Records("ad"))
    if (r["action"] == "refused") refused.push_back(r);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["format"], c.medRect ? "mediumRectangle" : "banner");
  // The reason follows from `initialised` alone: the initialised cases are refused by their patch,
  // while the uninitialised one has an empty patch and so is refused for the missing Init.
  EXPECT_EQ(refused[0]["reason"], c.initialised ? "disabled" : "not initialised");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, BannerRefusals,
    ::testing::Values(RefusalCase{"BannerDisabled",
                                  {{"BannerAds", {{"SimpleBanner", {{"Enabled", false}}}}}},
                                  false,
                                  true,
                                  "Banners are Disabled from Json",
                                  false},
                      RefusalCase{"MedRectDisabled",
                                  {{"BannerAds", {{"MedRect", {{"Enabled", false}}}}}},
                                  true,
                                  true,
                                  "MedRect are Disabled from Json",
                                  false},
                      RefusalCase{"MedRectBeforeInit", nlohmann::json::object(), true, false,
                                  "!!!!SDK is not Initialized. Make sure you have called init funtion.!!!", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwedCase {
  const char* name;
  bool initBeforeNetwork;  // the controller initialises while network B is still starting
};

class OwedNetworkBBanner : public AdFormatsTest, public ::testing::WithParamInterface<OwedCase> {};

// A banner asked for too early is owed, not lost. One case calls Init before the request and the
// other only after network B is ready; both must end with one banner under the placement first
// asked for.
TEST_P(OwedNetworkBBanner, AskedBeforeNetworkBHasInitialisedIsShownOnceItCan) {
  const OwedCase c = GetParam();
  Networks n;
  n.banner = kB;
  n.openAd = kB;
  Setup s;
  s.document = OnNetworks(n);
  // Three seconds of start-up leave room for the request and the half-second check before the
  // network is ready.
  s.services["adNetworkB"]["init"] = {{"latency", 3}};
  Start(s);
  // Waits for the start of network B's initialisation rather than for the menu, so that the
  // request lands inside the latency window.
  ASSERT_TRUE(RunUntil([this] { return AdCount("B", "sdk:init") == 1; }));
  quantora::Quantora& q = Controller();
  if (c.initBeforeNetwork) Init();
  ShowBanner(Placeholders::GamePlay);
  RunSeconds(0.5);
  EXPECT_EQ(AdCount("B", "banner:create"), 0) << "network B cannot serve it yet";

  ASSERT_TRUE(RunUntil([this] { return AdCount("B", "sdk:initialized") == 1; }));
  if (!c.initBeforeNetwork) Init();
  RunSeconds(0.5);
  EXPECT_EQ(BannersOnScreen(), std::vector<std::string>{"B:banner"});
  // One create call in total: the owed request must not be replayed by both the network's and the
  // controller's initialisation.
  EXPECT_EQ(AdCount("B", "banner:create"), 1);
  EXPECT_EQ(q.Placeholder_Banner, Placeholders::GamePlay);
}

INSTANTIATE_TEST_SUITE_P(InitOrders, OwedNetworkBBanner,
                         ::testing::Values(OwedCase{"InitAfterNetwork", false}, OwedCase{"InitBeforeNetwork", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  const char* name;
  Networks networks;
};

class BannersOnDifferentNetworks : public AdFormatsTest, public ::testing::WithParamInterface<SplitCase> {};

// When the two banner formats name different networks, start-up has to bring up both, even if one
// is named by a single banner format.
TEST_P(BannersOnDifferentNetworks, InitialiseBothNetworksAndShowEachOnItsOwn) {
  const SplitCase c = GetParam();
  Setup s;
  s.document = OnNetworks(c.networks);
  // Without this, the repository's own document could name a network and the two initialisation
  // checks would pass whatever the split says.
  s.builtIn = true;
  Start(s);
  ASSERT_TRUE(ReachMenu());
  // Checked before Init, so these calls come from the launch itself.
  EXPECT_EQ(AdCount("A", "sdk:init"), 1);
  EXPECT_EQ(AdCount("B", "sdk:init"), 1);
  Init();
  ShowBanner();
  ShowMedRect();
  RunSeconds(0.5);
  std::vector<std::string> shown = BannersOnScreen();
  // Both sides are sorted because the order of banners on screen is not under test.
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> expected = {std::string(NetworkLetter(c.networks.banner)) + ":banner",
                                       std::string(NetworkLetter(c.networks.medRect)) + ":mediumRectangle"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
}

// Every full-screen format on the open-ad network, so that only the banner formats name the other one.
INSTANTIATE_TEST_SUITE_P(Splits, BannersOnDifferentNetworks,
                         ::testing::Values(SplitCase{"BannerOnAOthersOnB", {kB, kB, kA, kB, kB, kB}},
                                           SplitCase{"MedRectOnAOthersOnB", {kB, kB, kB, kA, kB, kB}},
                                           SplitCase{"BannerOnBOthersOnA", {kA, kA, kB, kA, kA, kA}},
                                           SplitCase{"MedRectOnBOthersOnA", {kA, kA, kA, kB, kA, kA}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The paid callback arrives off the main thread and must still give one AdPaid and one
// ad_impression event, with the placement of the request.
TEST_F(BannersTest, RevenueFromAnotherThreadIsReportedOnceWithItsPlacement) {
  Networks n;
  n.medRect = kB;
  Setup s;
  s.document = OnNetworks(n);
  s.patch = {{"Configs", {{"Config", {{"LogBannerAdData", true}}}}}};
  s.services["adNetworkB"]["mediumRectangle"] = {{"thread", "other"}, {"revenue", 0.25}};
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  ShowMedRect(Placeholders::Revive);
  ASSERT_TRUE(RunUntil([this] { return !Event("primary", "AdPaid").empty(); }, 5));
  // An extra second after the first event gives a duplicate time to show up before the counts are
  // checked.
  RunSeconds(1);

  const auto paid = Event("primary", "AdPaid");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(Param(paid[0], "AdFormat"), "MedRect");
  EXPECT_EQ(Param(paid[0], "Placeholder"), "Revive");
  EXPECT_EQ(Event("primary", "ad_impression").size(), 1u);
  // 0.25 is exact in both float and double, so the cast changes nothing here; a revenue such as
  // 0.1 would differ after passing through a float.
  EXPECT_DOUBLE_EQ(Controller().userLevelLTV, static_cast<double>(0.25f));
}

TEST_F(BannersTest, AClickPausesAppOpenAdsAndMarksTheBannerClicked) {
  Networks n;
  n.banner = kA;
  Setup s;
  s.document = OnNetworks(n);
  Start(s);
  ASSERT_TRUE(ReachMenu());
  Init();
  ShowBanner(Placeholders::Selection);
  RunSeconds(0.5);
  ASSERT_TRUE(Services().Sim().ClickBanner("A", "banner"));
  RunSeconds(0.1);
  quantora::Quantora& q = Controller();
  EXPECT_TRUE(q.isBannerClicked);
  // This can be put down to the click because OnNetworks switches off the forced-update flow,
  // which pauses app-open ads as well.
  EXPECT_TRUE(q.isOpenAdsPaused());
  const auto clicks = Event("primary", "AdClick");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(Param(clicks[0], "Placeholder"), "Selection");
  EXPECT_EQ(Param(clicks[0], "AdPlatform"), "NetworkA");
}

}  // namespace
}  // namespace adformatstest
