// The desktop's ad presentation without a window: where banners go, the full-screen ad's countdown and clicks, and
// the inspector's list with its bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/ad_overlay.h"
#include "platform/runtime.h"
#include "platform/services/simulation.h"

namespace {

using engine::desktop::AdAction;
using engine::desktop::AdCountdown;
using engine::desktop::AdInspector;
using engine::desktop::AdOverlay;
using engine::desktop::AdRect;
using engine::desktop::CloseButtonRect;
using engine::desktop::DescribeAdRecord;
using engine::desktop::FullScreenClick;
using engine::desktop::LayoutBanner;
using nlohmann::ordered_json;

// ---- banner layout ----

struct LayoutCase {
  const char* format;
  const char* position;
  int width, height;
  // Expected place in window pixels, as left, top, width and height, with y counted down from the
  // top edge.
  AdRect rect;
};

TEST(AdLayout, BannersSitAtTheirNetworksPositionsAtTheirSizes) {
  // A 1280x720 window shows 2 pixels per dp: a banner is 640x100, a medium rectangle 600x500.
  const LayoutCase cases[] = {
      {"banner", "top", 1280, 720, {320, 0, 640, 100}},
      {"banner", "topCenter", 1280, 720, {320, 0, 640, 100}},
      {"banner", "bottom", 1280, 720, {320, 620, 640, 100}},
      {"banner", "bottomCenter", 1280, 720, {320, 620, 640, 100}},
      {"banner", "topLeft", 1280, 720, {0, 0, 640, 100}},
      {"banner", "topRight", 1280, 720, {640, 0, 640, 100}},
      {"banner", "centerRight", 1280, 720, {640, 310, 640, 100}},
      {"mediumRectangle", "bottomLeft", 1280, 720, {0, 220, 600, 500}},
      {"mediumRectangle", "bottomRight", 1280, 720, {680, 220, 600, 500}},
      {"mediumRectangle", "center", 1280, 720, {340, 110, 600, 500}},
      {"mediumRectangle", "centered", 1280, 720, {340, 110, 600, 500}},
      {"mediumRectangle", "centerLeft", 1280, 720, {0, 110, 600, 500}},
      // Below 360 pixels high an ad keeps its dp size ...
      {"banner", "top", 800, 300, {240, 0, 320, 50}},
      // ... and a window too narrow or too low for it shrinks it to fit.
      {"banner", "bottom", 160, 300, {0, 275, 160, 25}},
      {"mediumRectangle", "topLeft", 800, 125, {0, 0, 150, 125}},
      // Names no network uses: the bottom centre; an unknown format shows as a banner.
      {"banner", "somewhere", 1280, 720, {320, 620, 640, 100}},
      {"leaderboard", "top", 1280, 720, {320, 0, 640, 100}},
  };
  // The scale follows from the height: 720 / 360 = 2, so a 320x50 dp banner is 640x100, centred at
  // (1280 - 640) / 2 = 320, and at the bottom its top is 720 - 100 = 620. In the 160 pixel wide
  // window the banner is halved to 160x25, keeping its proportions, and sits at 300 - 25 = 275.
  for (const LayoutCase& c : cases)
    EXPECT_EQ(LayoutBanner(c.format, c.position, c.width, c.height), c.rect)
        << c.format << " " << c.position << " in " << c.width << "x" << c.height;
}

TEST(AdLayout, AnEmptyWindowHoldsNoBanner) {
  const AdRect r = LayoutBanner("banner", "top", 0, 0);
  // The rectangle must not contain even its own corner, so a click at the origin of an empty
  // window hits no banner.
  EXPECT_FALSE(r.Contains(0, 0));
}

// ---- countdown and clicks ----

engine::services::ScreenAd Ad(double shownAt, double closesAt, bool rewarded = true) {
  engine::services::ScreenAd ad;
  ad.network = "A";
  ad.format = "rewarded";
  ad.unit = "test-a-rewarded";
  ad.rewarded = rewarded;
  // Both times are points on one clock, not durations; the time on screen is closesAt - shownAt.
  ad.shownAt = shownAt;
  ad.closesAt = closesAt;
  return ad;
}

TEST(AdCountdownState, EndsBeforeTheAdClosesItselfLeavingTimeToCollect) {
  // 5 s on screen: 30 % of it (1.5 s) is left for the click.
  const AdCountdown five = AdCountdown::Of(Ad(10, 15));
  // 15 - 1.5 = 13.5, so the countdown itself lasts 3.5 s of the 5.
  EXPECT_DOUBLE_EQ(five.endsAt, 13.5);
  // Seconds are rounded up: 3.5 left shows as 4 and 0.9 left as 1, so 0 appears only once the
  // countdown is done.
  EXPECT_EQ(five.SecondsLeft(10), 4);
  EXPECT_EQ(five.SecondsLeft(12.6), 1);
  EXPECT_FALSE(five.Done(13.49));
  // The end itself counts as done, in step with the 0 seconds shown at that moment.
  EXPECT_TRUE(five.Done(13.5));
  EXPECT_EQ(five.SecondsLeft(13.5), 0);
  EXPECT_FLOAT_EQ(five.Progress(10), 0);
  // 1.75 s of the 3.5 s have passed, which is half.
  EXPECT_FLOAT_EQ(five.Progress(11.75), 0.5f);
  // Progress stays at 1 after the end, even past the time at which the ad closes.
  EXPECT_FLOAT_EQ(five.Progress(20), 1);
  // A long ad leaves at most 2 s.
  EXPECT_DOUBLE_EQ(AdCountdown::Of(Ad(0, 30)).endsAt, 28);
  // One that closes at once has nothing to count.
  const AdCountdown none = AdCountdown::Of(Ad(7, 7));
  EXPECT_TRUE(none.Done(7));
  // The span is zero here, and progress has to be a full 1 rather than the result of dividing by
  // zero.
  EXPECT_FLOAT_EQ(none.Progress(7), 1);
  // A broken record (closing before it showed) counts nothing either, rather than backwards.
  EXPECT_TRUE(AdCountdown::Of(Ad(7, 3)).Done(7));
}

TEST(AdClicks, CloseButtonAndBodyBeforeTheEndAndRewardAfter) {
  const AdRect close = CloseButtonRect(1280, 720);
  ASSERT_GT(close.width, 0);
  EXPECT_LE(close.x + close.width, 1280);
  // The middle of the button is used, so the cases below do not depend on its exact size or
  // margin.
  const float cx = close.x + close.width / 2, cy = close.y + close.height / 2;
  struct Case {
    bool done;
    float x, y;
    AdAction action;
  };
  // The same two points are tried before and after the end: the button closes and the body clicks
  // at first, then both collect the reward. Points outside the window do nothing, whether the
  // countdown is done or not.
  const Case cases[] = {
      {false, cx, cy, AdAction::Close},   {false, 640, 360, AdAction::Click}, {true, cx, cy, AdAction::Reward},
      {true, 640, 360, AdAction::Reward}, {false, -1, 10, AdAction::None},    {true, 10, 721, AdAction::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullScreenClick(1280, 720, c.done, c.x, c.y), c.action) << c.done << " " << c.x << "," << c.y;
}

// ---- the overlay over a simulation ----

class OverlayTest : public ::testing::Test {
 protected:
  OverlayTest() : sim_(rt_) {}
  // Runs one frame of the given length and then one simulation step. Tests call it after a click
  // and before looking at events_, so the ad's callbacks have had their turn.
  void Advance(double seconds) {
    rt_.Frame(seconds);
    sim_.Step();
  }
  // Shows an interstitial for the given number of seconds. Its three callbacks write their names
  // into events_, so a test can check which came and in what order.
  void PresentAd(double onScreen) {
    engine::services::ScreenAdActions actions;
    actions.close = [this] { events_.push_back("close"); };
    actions.watched = [this] { events_.push_back("watched"); };
    actions.click = [this] { events_.push_back("click"); };
    engine::services::ScreenAd ad;
    ad.network = "B";
    ad.format = "interstitial";
    ad.unit = "test-b-interstitial";
    sim_.Present(ad, actions, onScreen);
  }
  // A complete click at one point. Update comes first because the overlay answers from the layout
  // it last took from the simulation; a point the overlay does not take would belong to the game's
  // UI and fails the test.
  AdAction ClickAt(float x, float y) {
    overlay_.Update(sim_, 1280, 720);
    EXPECT_TRUE(overlay_.Takes(x, y));
    return overlay_.Release(sim_, overlay_.PressAt(x, y), x, y);
  }

  // sim_ is constructed from rt_, so rt_ has to be declared first.
  engine::Runtime rt_;
  engine::services::Simulation sim_;
  AdOverlay overlay_;
  std::vector<std::string> events_;
};

TEST_F(OverlayTest, ClosingEarlyForfeitsTheEndAndTheGameSoundComesBack) {
  PresentAd(5);
  overlay_.Update(sim_, 1280, 720);
  EXPECT_TRUE(overlay_.FullScreenShowing());
  const AdRect close = CloseButtonRect(1280, 720);
  // Two pixels in from the corner is still inside the button, which covers its own top left edge.
  EXPECT_EQ(ClickAt(close.x + 2, close.y + 2), AdAction::Close);
  Advance(0.02);
  // "close" stands alone: leaving before the countdown ends gives no "watched".
  EXPECT_EQ(events_, std::vector<std::string>{"close"});
  overlay_.Update(sim_, 1280, 720);
  EXPECT_FALSE(overlay_.FullScreenShowing());
  EXPECT_FALSE(overlay_.Takes(640, 360)) << "no ad: the game's UI gets the clicks again";
}

TEST_F(OverlayTest, ABodyClickKeepsTheAdAndAClickAfterTheCountdownCollects) {
  PresentAd(5);
  EXPECT_EQ(ClickAt(640, 360), AdAction::Click);
  Advance(0.02);
  EXPECT_EQ(events_, std::vector<std::string>{"click"});
  overlay_.Update(sim_, 1280, 720);
  // A click on the body reports itself but leaves the ad up and its countdown running.
  EXPECT_TRUE(overlay_.FullScreenShowing());
  Advance(3.6);  // past the countdown's end (3.5 s), before the ad closes itself
  // This is the point that gave Click before; the finished countdown alone turns it into Reward.
  EXPECT_EQ(ClickAt(640, 360), AdAction::Reward);
  Advance(0.02);
  // Collecting reports "watched" and no "close" beside it.
  EXPECT_EQ(events_, (std::vector<std::string>{"click", "watched"}));
}

TEST_F(OverlayTest, APressOnTheCloseButtonLetGoOnTheBodyDoesNothing) {
  PresentAd(5);
  overlay_.Update(sim_, 1280, 720);
  const AdRect close = CloseButtonRect(1280, 720);
  // The press remembers what it went down on. Released over the body it is neither a close nor a
  // click on the ad, so the ad stays and no callback runs.
  EXPECT_EQ(overlay_.Release(sim_, overlay_.PressAt(close.x + 2, close.y + 2), 640, 360), AdAction::None);
  Advance(0.02);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(sim_.AdOnScreen());
}

TEST_F(OverlayTest, BannersAreLaidOutAndClickedOnTheirNetworkUnderTheFullScreenAd) {
  std::vector<std::string> clicked;
  // A banner source is a pair of functions: one lists the banners showing now, the other receives
  // the format of a clicked banner.
  sim_.AddBannerSource("A", {[] {
                               return std::vector<engine::services::ScreenBanner>{
                                   {"A", "banner", "test-a-banner", "top"},
                                   {"A", "mediumRectangle", "test-a-mrec", "bottomLeft"}};
                             },
                             [&](std::string_view format) {
                               clicked.emplace_back(format);
                               return true;
                             }});
  // The overlay learns of the banners here; until Update has run, the new source has no rectangles
  // in it.
  overlay_.Update(sim_, 1280, 720);
  ASSERT_EQ(overlay_.Current().banners.size(), 2u);
  EXPECT_EQ(overlay_.Current().banners[0].rect, (AdRect{320, 0, 640, 100}));
  EXPECT_EQ(overlay_.Current().banners[1].rect, (AdRect{0, 220, 600, 500}));
  // The top banner spans x 320 to 960 and y 0 to 100, the rectangle x 0 to 600 and y 220 to 720,
  // so (1200, 400) lies in neither.
  EXPECT_FALSE(overlay_.Takes(1200, 400)) << "beside every banner the game's UI takes the click";
  EXPECT_EQ(ClickAt(640, 50), AdAction::ClickBanner);
  EXPECT_EQ(ClickAt(100, 600), AdAction::ClickBanner);
  EXPECT_EQ(clicked, (std::vector<std::string>{"banner", "mediumRectangle"}));
  // A full-screen ad covers them: the click is the ad's.
  PresentAd(5);
  // The point is still inside the top banner, but the full-screen ad is asked first, and the
  // banner's source hears nothing.
  EXPECT_EQ(ClickAt(640, 50), AdAction::Click);
  EXPECT_EQ(clicked.size(), 2u);
}

// A press that went down before the full-screen ad appeared, let go on it: on the game's UI, on a banner, or on an
// earlier full-screen ad that has closed since.
TEST_F(OverlayTest, AFullScreenAdTakesNoClickStartedBeforeItAppeared) {
  sim_.AddBannerSource("A",
                       {[] {
                          return std::vector<engine::services::ScreenBanner>{{"A", "banner", "test-a-banner", "top"}};
                        },
                        [](std::string_view) { return true; }});
  overlay_.Update(sim_, 1280, 720);
  // The middle of the window is free of banners, so this press belongs to the game; the next one
  // lands on the banner. Both are kept to be released after the ad has come up.
  const AdOverlay::Press onGame = overlay_.PressAt(640, 360);
  const AdOverlay::Press onBanner = overlay_.PressAt(640, 50);
  ASSERT_FALSE(onGame.onOverlay);
  ASSERT_TRUE(onBanner.onOverlay);
  EXPECT_TRUE(overlay_.GameTakesRelease(onGame)) << "no ad came: the game's button takes its click";

  PresentAd(5);
  overlay_.Update(sim_, 1280, 720);
  // The same press was the game's a moment ago. The answer changes because of the ad that appeared
  // in between, so it has to be asked at release time, after an Update.
  EXPECT_FALSE(overlay_.GameTakesRelease(onGame)) << "the button pressed now lies under the ad";
  // Both points now lie on the ad, yet neither press started on it, so neither release may count
  // as its click.
  EXPECT_EQ(overlay_.Release(sim_, onGame, 640, 360), AdAction::None);
  EXPECT_EQ(overlay_.Release(sim_, onBanner, 640, 50), AdAction::None);
  // This press is valid for the ad on screen now, and is held until that ad has been replaced by
  // another.
  const AdOverlay::Press onFirstAd = overlay_.PressAt(640, 360);
  Advance(0.02);
  EXPECT_TRUE(events_.empty());

  // The ad closes and another comes up before the release.
  ASSERT_EQ(ClickAt(CloseButtonRect(1280, 720).x + 2, CloseButtonRect(1280, 720).y + 2), AdAction::Close);
  // Gives the first ad time to go before the next one is presented.
  Advance(0.5);
  PresentAd(5);
  overlay_.Update(sim_, 1280, 720);
  // Closing the first ad was recorded; clearing it makes the check below speak of the old press
  // alone.
  events_.clear();
  // A full-screen ad was up at the press and one is up now, at the same point. The release is
  // still refused, so a press must be tied to the particular ad it began on.
  EXPECT_EQ(overlay_.Release(sim_, onFirstAd, 640, 360), AdAction::None);
  Advance(0.02);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ClickAt(640, 360), AdAction::Click) << "a press and release on the ad on screen is its click";
}

// ---- the inspector ----

TEST(AdInspectorRecords, ListsRequestsDecisionsCallbacksAndEventsOnly) {
  struct Case {
    const char* kind;
    ordered_json fields;
    // No value means that the inspector leaves the record out, which is different from listing an
    // empty line.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"ad",
       {{"network", ""}, {"format", "interstitial"}, {"action", "refused"}, {"unit", ""}, {"reason", "offline"}},
       "- interstitial refused (offline)"},
      {"ad",
       {{"network", "A"}, {"format", "interstitial"}, {"action", "refused"}, {"unit", "u1"}, {"reason", "interval"}},
       "A interstitial refused (interval) u1"},
      {"ad",
       {{"network", "B"},
        {"format", "rewarded"},
        {"action", "reward"},
        {"unit", "u2"},
        {"type", "coins"},
        {"amount", 1}},
       "B rewarded reward u2 type=coins amount=1"},
      {"analytics",
       {{"service", "primary"},
        {"name", "ad_impression"},
        {"params",
         ordered_json::array({ordered_json::array({"ad_format", "RV"}), ordered_json::array({"value", 0.01})})}},
       "primary: ad_impression ad_format=RV value=0.01"},
      {"callback", {{"name", "rewardedAdCompleted"}}, "rewardedAdCompleted"},
      {"toast", {{"text", "Rewarded Videos are Not Available."}}, "\"Rewarded Videos are Not Available.\""},
      {"url", {{"address", "https://example.org/app"}}, "https://example.org/app"},
      // The package's lines come by their own kind, whatever their text; the game's log is not listed, even a line
      // that reads like the package's.
      {"package", {{"text", "Quantora: Trying to show ad for GamePlay"}}, "Quantora: Trying to show ad for GamePlay"},
      {"package", {{"text", "Exception: no network"}}, "Exception: no network"},
      {"log", {{"text", "Quantora: Trying to show ad for GamePlay"}}, std::nullopt},
      {"log", {{"text", "GPUIController: no store page address is configured"}}, std::nullopt},
      {"scene", {{"name", "MainMenu"}, {"how", "activate"}}, std::nullopt},
      {"pref", {{"key", "MyCoins"}, {"value", 100}}, std::nullopt},
      {"ad", ordered_json::array(), std::nullopt},
  };
  // An empty network shows as "-", an empty unit is left out, and a reason goes in brackets.
  // Further fields follow as name=value in the order they were recorded, which is why the JSON
  // type keeps order. An "ad" record that is an array instead of an object is skipped without an
  // error.
  for (const Case& c : cases) EXPECT_EQ(DescribeAdRecord(c.kind, c.fields), c.text) << c.kind << " " << c.fields;
}

TEST(AdInspectorRecords, ALongLineIsCutOnACharacterBoundary) {
  // The opening text is ten one-byte characters, so every two-byte character after it starts at an
  // even offset.
  std::string text = "Quantora: ";
  while (text.size() < 400) text += "\xc3\xa9";  // two bytes each
  const std::optional<std::string> line = DescribeAdRecord("package", {{"text", text}});
  ASSERT_TRUE(line);
  // The bound is an upper limit and not an exact length: a cut that would split a character falls
  // one byte earlier. The dots count towards it.
  EXPECT_LE(line->size(), engine::desktop::kMaxLineBytes);
  EXPECT_EQ(line->substr(line->size() - 3), "...");
  const std::string kept = line->substr(0, line->size() - 3);
  // After the ten bytes at the start, the rest must be whole pairs; an odd count would mean that
  // half a character was left.
  EXPECT_EQ((kept.size() - std::string("Quantora: ").size()) % 2, 0u) << "no half character is kept";
}

TEST(AdInspectorRecords, KeepsTheNewestUpToItsBoundAndCountsTheRest) {
  AdInspector inspector(3);
  // See tells whether the record was listed. This one is not, so it takes no place and is not
  // counted as dropped either.
  EXPECT_FALSE(inspector.See(0.5, "scene", {{"name", "Splash"}}));
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(inspector.See(i, "callback", {{"name", "cb" + std::to_string(i)}}));
  ASSERT_EQ(inspector.Lines().size(), 3u);
  // Lines run from oldest to newest. With room for 3 of 5, cb1 and cb2 have gone from the front,
  // which gives the 2 dropped.
  EXPECT_EQ(inspector.Lines().front().text, "cb3");
  EXPECT_EQ(inspector.Lines().back().text, "cb5");
  EXPECT_DOUBLE_EQ(inspector.Lines().back().time, 5);
  EXPECT_EQ(inspector.Dropped(), 2u);
  // A bound of 0 would keep nothing at all: it keeps the newest one.
  AdInspector tiny(0);
  // The first line is accepted and then gives way to the second, as with a bound of 1.
  tiny.See(1, "callback", {{"name", "a"}});
  tiny.See(2, "callback", {{"name", "b"}});
  ASSERT_EQ(tiny.Lines().size(), 1u);
  EXPECT_EQ(tiny.Lines().front().text, "b");
}

}  // namespace
