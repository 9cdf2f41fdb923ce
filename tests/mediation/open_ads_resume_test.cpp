/*
 * Leaves the app and comes back to it, and checks when that brings up an app-open ad, on network
 * A, network B or both. StartOn prepares a session with an ad loaded and the last ad a minute ago;
 * a test then changes a condition, calls LeaveAndReturn, runs frames and counts the show and load
 * records. The time of the last ad is shared state on the controller, and a test that shows an ad
 * moves it. Further tests cover the temporary pause, banners hidden around an open ad, failed
 * shows, reloading and the screen shared with interstitials.
 */
#include <chrono>

#include "ad_formats_fixture.h"
#include "mediation/interstitials.h"

namespace adformatstest {
namespace {

// The numbers by which StartOn selects a network in the ad document. Trace records use letters for
// the same networks, hence NetworkLetter.
constexpr int kA = 2;
constexpr int kB = 1;
const char* NetworkLetter(int code) { return code == kA ? "A" : "B"; }

// Dereferences the instance, so it may be called only once StartOn has built the package's
// objects.
quantora::OpenAdController& OpenAds(int network) {
  if (network == kA) return *quantora::NetworkAOpenAds::Instance();
  return *quantora::NetworkBOpenAds::Instance();
}

// A first session without a launch ad; an open ad loads for a later resume and the controller is initialised.
class ResumeTest : public AdFormatsTest {
 protected:
  void StartOn(int network, const nlohmann::json& patch = nlohmann::json::object(), bool init = true,
               nlohmann::json services = nlohmann::json::object()) {
    Networks n;
    // Banners use the same network as the open ad, so a test can look for all of their records
    // under one letter.
    n.openAd = n.banner = n.medRect = network;
    Setup s;
    s.document = OnNetworks(n);
    s.patch = {{"OpenAds", {{"OpenAd", {{"ShowOnLaunch", false}, {"ShowOnResume", true}}}}}};
    // The caller's patch is merged over the defaults key by key. A patch that sets ShowOnResume to
    // false therefore still keeps ShowOnLaunch at false.
    s.patch.merge_patch(patch);
    s.services = std::move(services);
    Start(s);
    ASSERT_TRUE(ReachMenu());
    if (init) Init();
    RunSeconds(1);
    // Set after the frames have run. Sixty seconds is clear of the 30-second rule, so a refusal in
    // a test has another cause.
    LastAdSecondsAgo(60);
  }
  // Moves the stored time back instead of running frames, so the loaded ad does not grow older
  // along with it.
  void LastAdSecondsAgo(int seconds) {
    Controller().lastAdShownTime = quantora::UtcNow() - std::chrono::seconds(seconds);
  }
  int Shows(int network) { return AdCount(NetworkLetter(network), "appOpen:show"); }
  int Loads(int network) { return AdCount(NetworkLetter(network), "appOpen:load"); }
};

struct ResumeCase {
  const char* name;
  nlohmann::json patch;
  int lastAdSecondsAgo;
  bool init;
  // Applied after initialisation, just before the app is left. Empty where the case needs no
  // change to the controller.
  std::function<void(quantora::Quantora&)> before;
  bool shown;
  const char* reason = "";  // of the refusal's `ad` record; empty where the request goes no further than the log
};

class ResumeRules : public ResumeTest, public ::testing::WithParamInterface<std::tuple<ResumeCase, int>> {};

TEST_P(ResumeRules, DecideWhetherComingBackShowsAnOpenAd) {
  const auto& [c, network] = GetParam();
  StartOn(network, c.patch, c.init);
  // Replaces the 60 seconds that StartOn has set, so it has to come after it.
  LastAdSecondsAgo(c.lastAdSecondsAgo);
  if (c.before) c.before(Controller());
  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(Shows(network), c.shown ? 1 : 0);
  EXPECT_EQ(OpenAdOnScreen(), c.shown);
  if (c.shown) {
    EXPECT_EQ(Controller().Placeholder_OpenAd, Placeholders::Revive);
  }
  std::vector<std::string> reasons;
  for (const auto& r : Records("ad"))
    if (r["format"] == "appOpen" && r["action"] == "refused") reasons.push_back(r["reason"].get<std::string>());
  // An empty reason is recognised by its first character being the terminator. Otherwise the whole
  // list is compared, so a second refusal would fail the test as well.
  if (*c.reason) {
    EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
  } else {
    EXPECT_TRUE(reasons.empty());
  }
}

// Seven cases on two networks make 14 tests. 31 and 20 seconds lie on either side of the 30-second
// rule. The session case keeps the interval at 60 seconds, because both refusals give the same
// reason and could not be told apart.
INSTANTIATE_TEST_SUITE_P(
    Rules, ResumeRules,
    ::testing::Combine(
        ::testing::Values(
            ResumeCase{"ThirtyOneSecondsAfterTheLastAd", nlohmann::json::object(), 31, true, {}, true},
            ResumeCase{
                "TwentySecondsAfterTheLastAd", nlohmann::json::object(), 20, true, {}, false, "interval or session"},
            ResumeCase{"SessionBelowTheResumeNumber",
                       {{"OpenAds", {{"OpenAd", {{"ResumeOpenAdSessionNumber", 2}}}}}},
                       60,
                       true,
                       {},
                       false,
                       "interval or session"},
            ResumeCase{"ResumeAdsOff",
                       {{"OpenAds", {{"OpenAd", {{"ShowOnResume", false}}}}}},
                       60,
                       true,
                       {},
                       false,
                       "disabled"},
            ResumeCase{"AnotherAdOnScreen", nlohmann::json::object(), 60, true,
                       [](quantora::Quantora& q) { q.AdShowingAtTheMoment = true; }, false, "other ad on screen"},
            ResumeCase{"Paused", nlohmann::json::object(), 60, true,
                       [](quantora::Quantora& q) { q.pauseOpenAdsTemporarily(); }, false, "paused"},
            ResumeCase{"ControllerNotInitialised", nlohmann::json::object(), 60, false, {}, false}),
        ::testing::Values(kA, kB)),
    [](const auto& info) {
      // Joins the case and the letter, giving names such as "PausedA" and "PausedB".
      return std::string(std::get<0>(info.param).name) + NetworkLetter(std::get<1>(info.param));
    });

struct FreshCase {
  const char* name;
  double hours;
  bool shown;
};

class OpenAdFreshness : public ResumeTest, public ::testing::WithParamInterface<std::tuple<FreshCase, int>> {};

TEST_P(OpenAdFreshness, AnAdOlderThanFourHoursIsNotShownAndANewOneIsLoaded) {
  const auto& [c, network] = GetParam();
  StartOn(network);
  const int loadsBefore = Loads(network);
  // Ages the ad in a single frame: 3.99 hours are 14364 seconds, 36 short of the limit, which
  // leaves room for the second StartOn has already run. 4.0 hours are 14400 and reach it.
  RT().Frame(c.hours * 3600);
  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(Shows(network), c.shown ? 1 : 0);
  // An ad that is shown is still on screen here, so no replacement has been requested yet. An
  // expired one costs exactly one new load.
  EXPECT_EQ(Loads(network), loadsBefore + (c.shown ? 0 : 1));
  if (!c.shown) {
    EXPECT_EQ(LogLinesContaining("Open Ad is not Available at the moment."), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ages, OpenAdFreshness,
                         ::testing::Combine(::testing::Values(FreshCase{"JustUnderFourHours", 3.99, true},
                                                              FreshCase{"FourHours", 4.0, false}),
                                            ::testing::Values(kA, kB)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + NetworkLetter(std::get<1>(info.param));
                         });

TEST_F(ResumeTest, ComingBackFromABannerClickShowsNoOpenAdForFifteenSeconds) {
  StartOn(kA);
  ShowBanner();
  RunSeconds(0.5);
  ASSERT_TRUE(Services().Sim().ClickBanner("A", "banner"));
  RunSeconds(0.1);
  // This return stands for coming back from the advertiser's page, and the fifteen seconds count
  // from it. The second return, ten seconds later, is still refused, which makes two log lines.
  LeaveAndReturn();
  RunSeconds(10);
  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(Shows(kA), 0);
  EXPECT_EQ(LogLinesContaining("Cannot Show Open Ads because they are Temporarily Disabled."), 2);

  // Brings the total to 15.5 seconds after the first return but only 5.5 after the second, so a
  // refused return must not start the pause afresh.
  RunSeconds(5);
  LastAdSecondsAgo(60);
  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(Shows(kA), 1) << "fifteen seconds after the return the pause is over";
}

TEST_F(ResumeTest, APauseIsLiftedFifteenSecondsAfterItsOwnReEnableNotAnEarlierOne) {
  StartOn(kA);
  quantora::Quantora& q = Controller();
  q.pauseOpenAdsTemporarily();
  q.enableOpenAdsWhichWereTemporarilyPaused();
  // Counted from the first re-enable, which would be due at 15: the new pause starts at 10 and is
  // checked at 16. The second re-enable is made at 16 and due at 31, so the pause must hold at 30
  // and be gone at 31.5.
  RunSeconds(10);
  q.pauseOpenAdsTemporarily();  // another full-screen ad starts while the first re-enable counts down
  RunSeconds(6);
  EXPECT_TRUE(q.isOpenAdsPaused()) << "the earlier re-enable must not lift the new pause";
  q.enableOpenAdsWhichWereTemporarilyPaused();
  RunSeconds(14);
  EXPECT_TRUE(q.isOpenAdsPaused());
  RunSeconds(1.5);
  EXPECT_FALSE(q.isOpenAdsPaused());
}

TEST_F(ResumeTest, TheTemporaryPauseRunsOnGameTime) {
  StartOn(kA);
  quantora::Quantora& q = Controller();
  q.pauseOpenAdsTemporarily();
  q.enableOpenAdsWhichWereTemporarilyPaused();
  RT().SetTimeScale(0.1);
  // At a scale of 0.1, 100 seconds of frames are 10 of game time. The 51 that follow bring it to
  // 15.1, just past the fifteen.
  RunSeconds(100);
  EXPECT_TRUE(q.isOpenAdsPaused()) << "ten seconds of game time so far";
  RunSeconds(51);
  EXPECT_FALSE(q.isOpenAdsPaused());
}

class BannersAroundAnOpenAd : public ResumeTest, public ::testing::WithParamInterface<int> {};

TEST_P(BannersAroundAnOpenAd, AreHiddenWhileItIsUpAndComeBackWithTheirLabelsAndPositions) {
  const int network = GetParam();
  StartOn(network);
  ShowBanner(Placeholders::GamePlay, AdPositionA::TopLeft, BannerPositionB::TopRight);
  ShowMedRect(Placeholders::Revive);
  RunSeconds(0.5);
  ASSERT_EQ(BannersOnScreen().size(), 2u);
  const std::string letter = NetworkLetter(network);
  // Remembered from the first creation, to be compared with the position used when the banner is
  // created again.
  const std::string firstPosition = AdRecords(letter, "banner", "create").back()["position"];
  LastAdSecondsAgo(60);

  LeaveAndReturn();
  RunSeconds(0.5);
  ASSERT_TRUE(OpenAdOnScreen());
  EXPECT_TRUE(BannersOnScreen().empty());
  ASSERT_TRUE(Services().Sim().CloseAd());
  RunSeconds(0.5);

  EXPECT_EQ(BannersOnScreen().size(), 2u);
  quantora::Quantora& q = Controller();
  EXPECT_EQ(q.Placeholder_Banner, Placeholders::GamePlay);
  EXPECT_EQ(q.Placeholder_BigBanner, Placeholders::Revive);
  EXPECT_EQ(AdRecords(letter, "banner", "create").back()["position"], firstPosition);
  // Two creations of each show that the banners are built anew after the ad rather than merely
  // uncovered, so label and position have to be carried over.
  EXPECT_EQ(AdRecords(letter, "banner", "create").size(), 2u);
  EXPECT_EQ(AdRecords(letter, "mediumRectangle", "create").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BothNetworks, BannersAroundAnOpenAd, ::testing::Values(kA, kB),
                         [](const auto& info) { return std::string(NetworkLetter(info.param)); });

TEST_F(ResumeTest, BannersComeBackWhenTheOpenAdTheyWereHiddenForCannotBeShown) {
  StartOn(kA);
  ShowBanner(Placeholders::Selection);
  RunSeconds(0.5);
  LeaveAndReturn();
  // The flag turns true when the banners have been hidden for the coming ad. Waiting for it lands
  // the test between the hiding and the show.
  ASSERT_TRUE(RunUntil([this] { return Controller().OpenAdCheck_BannerBeingShown; }, 1));
  EXPECT_TRUE(BannersOnScreen().empty());
  // The network withdraws the ad during the short wait before its show.
  quantora::NetworkAOpenAds::Instance()->appOpenAd->Destroy();
  RunSeconds(0.5);

  EXPECT_FALSE(OpenAdOnScreen());
  EXPECT_EQ(BannersOnScreen(), std::vector<std::string>{"A:banner"});
  EXPECT_EQ(Controller().Placeholder_Banner, Placeholders::Selection);
  EXPECT_FALSE(OpenAds(kA).IsOpenAdAvailable()) << "the unusable ad is not offered again";
}

TEST_F(ResumeTest, ANetworkAAdThatFailsToShowIsDroppedAndTheNextResumeLoadsAnother) {
  // Each show on network A fails although loading works. The first three arguments restate the
  // defaults to reach the services.
  StartOn(kA, nlohmann::json::object(), true, {{"adNetworkA", {{"appOpen", {{"showFailure", "always"}}}}}});
  ShowBanner();
  RunSeconds(0.5);
  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(AdCount("A", "appOpen:failedToShow"), 1);
  EXPECT_EQ(BannersOnScreen(), std::vector<std::string>{"A:banner"}) << "banners come back after a failed show";
  EXPECT_FALSE(OpenAds(kA).IsOpenAdAvailable());

  // Counted after the failure, so the extra load belongs to the second return, which finds no ad
  // to show.
  const int loads = Loads(kA);
  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(Loads(kA), loads + 1);
}

TEST_F(ResumeTest, AClosedAdIsReplacedOneSecondLaterAndSetsTheLastAdTime) {
  StartOn(kB);
  LeaveAndReturn();
  RunSeconds(0.5);
  ASSERT_TRUE(OpenAdOnScreen());
  const int loads = Loads(kB);
  ASSERT_TRUE(Services().Sim().CloseAd());
  // Half a second after the close nothing may have been loaded; at 1.5 seconds the replacement
  // must have been requested.
  RunSeconds(0.5);
  EXPECT_EQ(Loads(kB), loads);
  RunSeconds(1);
  EXPECT_EQ(Loads(kB), loads + 1);
  // StartOn had set this to 60 seconds ago, so a value under 3 proves that the ad renewed it.
  EXPECT_LT(quantora::SecondsSince(Controller().lastAdShownTime), 3);

  LeaveAndReturn();
  RunSeconds(0.5);
  EXPECT_EQ(Shows(kB), 1) << "the 30-second rule holds after an open ad too";
}

}  // namespace
}  // namespace adformatstest

namespace adformatstest {
namespace {

// The screen the package's full-screen formats share: an open ad on it keeps the other formats off, and so does one
// being let go by a newer load (it never reports its close), until it has gone.
TEST_F(ResumeTest, AnOpenAdHoldsTheScreenUntilItGoesEvenWhenANewerLoadLetsItGo) {
  StartOn(kA);
  // Removes the interstitial's own interval, which could otherwise refuse the request before the
  // occupied screen does.
  Controller().adTimerInter = 0;
  LeaveAndReturn();
  RunSeconds(0.5);
  ASSERT_TRUE(OpenAdOnScreen());
  EXPECT_FALSE(Controller().ShowInterestitial(Placeholders::Menu));
  bool onScreenRefusal = false;
  for (const auto& r : Records("ad"))
    onScreenRefusal = onScreenRefusal || (r["action"] == "refused" && r.value("reason", "") == "on screen");
  EXPECT_TRUE(onScreenRefusal);
  // A newer open ad loaded meanwhile replaces the one on screen.
  quantora::NetworkAOpenAds::Instance()->LoadOpenAds();
  RunSeconds(0.5);
  ASSERT_FALSE(OpenAdOnScreen());
  // With no close reported, this flag has to be cleared when the old ad is let go, or the screen
  // would count as taken from then on.
  EXPECT_FALSE(OpenAds(kA).isShowingOpenAd);
  ClearRecords();
  // Makes sure that an interstitial is ready, so the last check depends on the screen being free
  // and not on a missing ad.
  quantora::InterestitialsManager::Instance()->loadInterestitials();
  RunSeconds(0.5);
  EXPECT_TRUE(Controller().ShowInterestitial(Placeholders::Menu)) << "the screen is free again";
}

}  // namespace
}  // namespace adformatstest
