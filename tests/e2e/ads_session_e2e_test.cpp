// A whole session on the real taxi-sim with the simulated ad networks on their defaults: launch, the menus, three
// ride levels to their payouts. What the screens ask of the mediation package shows in the trace.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::set<std::string> kFullScreen{"interstitial", "rewarded", "rewardedInterstitial", "appOpen"};

class AdsSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::FreshTestDir("taxi-ads-session");
    // A configured simulation (all services on their defaults), so that the package logs what it does.
    const std::vector<std::string> args{"--data",   (dir_ / "data").string(),
                                        "--config", std::string(E2E_SCRIPTS_DIR) + "/simulated_defaults.json",
                                        "--script", std::string(E2E_SCRIPTS_DIR) + "/front_three_levels_with_ads.txt"};
    e2e::Finished done = e2e::WaitSim(e2e::StartSim(args, dir_ / "out", dir_ / "err"));
    exitCode_ = done.exitCode;
    err_ = done.err;
    records_ = e2e::ParseTrace(done.out);
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool Is(const Json& r, const std::string& kind, const std::string& field, const std::string& value) const {
    return r["kind"] == kind && r.value(field, "") == value;
  }
  bool Ad(const Json& r, const std::string& format, const std::string& action) const {
    return r["kind"] == "ad" && r.value("format", "") == format && r.value("action", "") == action;
  }
  // Indexes of the records that pass `test`.
  template <class Test>
  std::vector<std::size_t> Where(Test test) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < records_.size(); ++i)
      if (test(records_[i])) out.push_back(i);
    return out;
  }
  double T(std::size_t i) const { return records_[i]["t"].get<double>(); }

  fs::path dir_;
  int exitCode_ = -1;
  std::string err_;
  std::vector<Json> records_;
};

TEST_F(AdsSession, BannersOnEveryScreenThatAsksPacedInterstitialsOffersAndTheReviewAtItsLevel) {
  ASSERT_EQ(exitCode_, 0) << err_;
  const auto menus = Where([&](const Json& r) { return Is(r, "scene", "how", "activate") && r["name"] == "MainMenu"; });
  const auto levels = Where([&](const Json& r) { return Is(r, "hub", "event", "LevelHasSet"); });
  const auto payouts = Where([&](const Json& r) { return Is(r, "hub", "event", "ReachedDestination"); });
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(levels.size(), 3u);
  ASSERT_EQ(payouts.size(), 3u);

  // The menu's banner at the top as the menu shows, and the gameplay banner with each level.
  const auto banners = Where([&](const Json& r) { return Ad(r, "banner", "create"); });
  ASSERT_FALSE(banners.empty());
  EXPECT_GT(banners.front(), menus[0]);
  EXPECT_EQ(records_[banners.front()]["f"], records_[menus[0]]["f"]) << "the menu's banner comes with the menu";
  for (std::size_t level : levels) {
    bool shown = false;
    for (std::size_t b : banners) shown = shown || (b < level && T(level) - T(b) < 3);
    EXPECT_TRUE(shown) << "no banner before the level at t=" << T(level);
  }
  // Each of the two loading steps (play, then the ride mode) shows the medium rectangle under its bar.
  const auto presses = Where([&](const Json& r) {
    return Is(r, "press", "target", "MainMenuController.PlayButtonClicked") ||
           Is(r, "press", "target", "ModeSelectionHandler.RideModeSelected");
  });
  ASSERT_EQ(presses.size(), 2u);
  for (std::size_t press : presses) {
    const auto rectangles = Where([&](const Json& r) { return Ad(r, "mediumRectangle", "show"); });
    bool shown = false;
    for (std::size_t m : rectangles) shown = shown || (m > press && T(m) - T(press) < 1.5);
    EXPECT_TRUE(shown) << "no medium rectangle under the loading bar at t=" << T(press);
  }

  // Interstitials only as the pacing allows: the requests it refused say why (too early, too soon, or while the last
  // one is still on screen), and two shown interstitials are at least the remote interval (30 s) apart.
  const auto interstitials = Where([&](const Json& r) { return Ad(r, "interstitial", "show"); });
  const auto refusals = Where([&](const Json& r) { return Ad(r, "interstitial", "refused"); });
  EXPECT_FALSE(interstitials.empty());
  ASSERT_FALSE(refusals.empty());
  for (std::size_t r : refusals) {
    const std::string reason = records_[r].value("reason", "");
    EXPECT_TRUE(reason == "session" || reason == "interval" || reason == "on screen") << reason;
  }
  for (std::size_t k = 1; k < interstitials.size(); ++k) EXPECT_GE(T(interstitials[k]) - T(interstitials[k - 1]), 30.0);

  // The double-reward offer after each payout: a rewarded interstitial's countdown, which ends with its level's
  // screen: its ad never shows once the next level has begun.
  const auto offers = Where([&](const Json& r) { return Ad(r, "rewardedInterstitial", "deferred"); });
  ASSERT_EQ(offers.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_GT(offers[k], payouts[k]);
    EXPECT_LT(T(offers[k]) - T(payouts[k]), 3.0) << "the offer after level " << k + 1;
  }
  const auto offerAds = Where([&](const Json& r) { return Ad(r, "rewardedInterstitial", "show"); });
  for (std::size_t k = 0; k + 1 < 3; ++k)
    for (std::size_t show : offerAds)
      EXPECT_FALSE(show > levels[k + 1] && show < offers[k + 1])
          << "the offer after level " << k + 1 << " showed its ad over level " << k + 2;

  // The review prompt at the configured level (3) only.
  const auto reviews =
      Where([&](const Json& r) { return Is(r, "log", "text", "Quantora: Event Logged: inAppReviewDialogShown"); });
  ASSERT_EQ(reviews.size(), 1u);
  EXPECT_GT(reviews[0], payouts[2]);

  // Never a full-screen ad over another: each show comes while none is open.
  std::optional<std::string> open;
  int shows = 0;
  for (const Json& r : records_) {
    if (r["kind"] != "ad" || !kFullScreen.count(r.value("format", ""))) continue;
    const std::string action = r.value("action", "");
    if (action == "show") {
      EXPECT_FALSE(open) << r.value("format", "") << " shown over " << open.value_or("") << " at t=" << r["t"];
      open = r.value("format", "");
      ++shows;
    } else if (open && (action == "closed" || action == "failedToShow") && r.value("format", "") == *open) {
      open.reset();
    }
  }
  EXPECT_GE(shows, 1);
}

}  // namespace
