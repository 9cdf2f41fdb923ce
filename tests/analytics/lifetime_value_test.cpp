// Revenue accumulation: the paid-event hand-over from any thread, the lifetime value and its threshold events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "analytics/telemetra_manager.h"
#include "mediation/package_fixture.h"

namespace packagetest {
namespace {

using quantora::PaidAd;
using quantora::TelemetraManager;
using ::testing::ElementsAreArray;

// The built-in thresholds, as the facade widens them from single precision.
double T(float f) { return static_cast<double>(f); }
// The values fall from Top10 to Top50, so a growing revenue meets Top50 first and Top10 last.
const double kTop10 = T(0.035131999931763858f), kTop20 = T(0.013849999872036278f), kTop30 = T(0.0071549999993294477f),
             kTop40 = T(0.0039739999629091471f), kTop50 = T(0.0024639999028295279f);

// Shared start-up and event filter for the revenue tests, which then drive the controller directly
// or through the hand-over queue.
class LifetimeValue : public PackageTest {
 protected:
  // Leaves the package launched and the records empty, so that a test counts only what it causes
  // itself. A failed wait returns from this helper only; the calling test goes on.
  void Ready(PackageOptions o = {}) {
    Launch(std::move(o));
    // Past the fetch, so that the attribution client has started.
    ASSERT_TRUE(RunUntil([&] { return LogLinesContaining("Setting LAST at Fetch Complete.") > 0; }, 10));
    Frames(1);
    ClearRecords();
  }
  // Keeps recording order and duplicates, so comparing the result with a list checks the order of
  // the events and that none fired twice.
  std::vector<std::string> ThresholdEvents() {
    std::vector<std::string> out;
    for (const std::string& name : Events("primary"))
      if (name.rfind("AdLTV_OneDay_", 0) == 0) out.push_back(name);
    return out;
  }
};

// One revenue step: the total before it, the amount added and the events expected, in order.
// `name` becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores.
struct ThresholdCase {
  const char* name;
  double previous;
  double added;
  std::vector<std::string> events;
};

class Thresholds : public LifetimeValue, public ::testing::WithParamInterface<ThresholdCase> {};

// A threshold fires when the previous total is below it and the new total reaches or passes it.
TEST_P(Thresholds, FireEachCrossedOneOnceInOrder) {
  const ThresholdCase& c = GetParam();
  PackageOptions o;
  o.intPrefs = {};
  Ready(o);
  quantora::Quantora& q = Controller();
  // Sets the baseline directly, so each case can start at any total without earning it first.
  q.previousOnedayAdRevenueCache = c.previous;
  q.updateUserLevelLTV(c.added, "Interestitial");
  Frames(1);
  EXPECT_THAT(ThresholdEvents(), ElementsAreArray(c.events));
  for (const auto& r : Records("analytics"))
    if (r["name"].get<std::string>().rfind("AdLTV_OneDay_", 0) == 0) {
      // The first parameter pair of a threshold event carries the whole new total, not the
      // threshold and not the amount added.
      EXPECT_DOUBLE_EQ(r["params"][0][1].get<double>(), c.previous + c.added);
      EXPECT_EQ(r["params"][1], nlohmann::ordered_json::parse(R"(["Format","Interestitial"])"));
    }
}

// The midpoints keep clear of the edges: the first is about 0.0032, above Top50 (0.0025) and below
// Top40 (0.0040); the second is about 0.0245, above Top20 (0.0138) and below Top10 (0.0351). The
// two cases that sit exactly on Top50 fix the edge: reaching it fires, starting on it does not
// fire again.
INSTANTIATE_TEST_SUITE_P(
    Crossings, Thresholds,
    ::testing::Values(ThresholdCase{"BetweenTop50AndTop40", 0, (kTop50 + kTop40) / 2, {"AdLTV_OneDay_Top50Percent"}},
                      ThresholdCase{"FromBelowTop50ToBetweenTop20AndTop10",
                                    0,
                                    (kTop20 + kTop10) / 2,
                                    {"AdLTV_OneDay_Top50Percent", "AdLTV_OneDay_Top40Percent",
                                     "AdLTV_OneDay_Top30Percent", "AdLTV_OneDay_Top20Percent"}},
                      ThresholdCase{"ExactlyOnAThreshold", 0, kTop50, {"AdLTV_OneDay_Top50Percent"}},
                      ThresholdCase{"PreviousExactlyOnAThreshold", kTop50, 0.0001, {}},
                      ThresholdCase{
                          "AllAtOnce",
                          0,
                          1.0,
                          {"AdLTV_OneDay_Top50Percent", "AdLTV_OneDay_Top40Percent", "AdLTV_OneDay_Top30Percent",
                           "AdLTV_OneDay_Top20Percent", "AdLTV_OneDay_Top10Percent"}},
                      ThresholdCase{"AlreadyPastEverything", 1.0, 1.0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// 8 threads hand over 50 events each, so 400 payments of 0.001 must add up to about 0.4 with none
// lost or counted twice.
TEST_F(LifetimeValue, PaidEventsFromManyThreadsAreEachAccumulatedOnce) {
  Ready();
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  // Fetched on the main thread and captured by value, so the workers use the queue without
  // touching the runtime.
  const auto queue = RT().HandOver();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([queue, t] {
      for (int i = 0; i < kEach; ++i) {
        PaidAd paid;
        // Even threads report rewarded videos and odd ones interstitials, which gives 200 events
        // of each format.
        paid.format = t % 2 ? TelemetraManager::AdFormats::Interestitial : TelemetraManager::AdFormats::RewardedVideo;
        paid.networkA = engine::services::AdValueA{1000, "USD"};  // 0.001 each
        paid.fullScreen = true;
        quantora::HandOverPaidAd(queue, paid);
      }
    });
  // All workers must finish before the frames run, so that the whole batch is queued when the main
  // thread takes it over.
  for (auto& t : threads) t.join();
  Frames(2);
  const quantora::Quantora& q = Controller();
  // The expected amount goes through float because the paid event does. Over 400 events the
  // widened value differs from 0.4 by about 2e-8, more than the tolerance of 1e-9.
  EXPECT_NEAR(q.userLevelLTV, kThreads * kEach * static_cast<double>(static_cast<float>(0.001)), 1e-9);
  EXPECT_EQ(Event("primary", "AdPaid").size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(Event("attribution", "adRevenue").size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_TRUE(q.AdShowingAtTheMoment);
  EXPECT_TRUE(q.pendingRevenue.empty());
  EXPECT_EQ(q.AdRevenueByFormat, 0);
  // The stored setting is single precision, so it is compared with the narrowed total.
  EXPECT_FLOAT_EQ(RT().Settings().GetFloat("userLevelLTV"), static_cast<float>(q.userLevelLTV));
  // The total of 0.4 lies above all five thresholds, yet each may appear only once although it was
  // built up in 400 steps.
  EXPECT_THAT(ThresholdEvents(),
              ElementsAreArray({"AdLTV_OneDay_Top50Percent", "AdLTV_OneDay_Top40Percent", "AdLTV_OneDay_Top30Percent",
                                "AdLTV_OneDay_Top20Percent", "AdLTV_OneDay_Top10Percent"}));
}

TEST_F(LifetimeValue, AValueRecordedOffTheMainThreadIsHandedOver) {
  Ready();
  quantora::Quantora* q = &Controller();
  // Joining at once means the check below cannot race with the worker, and no frame has run in
  // between.
  std::thread([q] { q->updateUserLevelLTV(0.003, "RewardedVideo"); }).join();
  EXPECT_TRUE(q->pendingRevenue.empty()) << "nothing is written off the main thread";
  Frames(2);
  // This amount is given as a double and not through a paid event, so the plain 0.003 is expected
  // here without the detour through float.
  EXPECT_NEAR(q->userLevelLTV, 0.003, 1e-12);
}

TEST_F(LifetimeValue, ThePaidEventRecordsTheFullScreenAdOnTheMainThread) {
  Ready();
  quantora::Quantora& q = Controller();
  const auto before = q.lastAdShownTime;
  PaidAd paid;
  paid.format = TelemetraManager::AdFormats::RewardedVideo;
  paid.networkB = engine::services::AdInfoB{"SimNet", "unit-b", "REWARDED", 0.004};
  paid.fullScreen = true;
  // The placement set here is what the AdPaid record must name below.
  q.Placeholder_RV = quantora::Placeholders::SkipLevel;
  // The last argument is extra work that runs with the hand-over on the main thread; its log line
  // is counted below to show that it ran exactly once. It captures `q` by reference, so the
  // controller must outlive the queue entry.
  quantora::HandOverPaidAd(RT().HandOver(), paid, [&q] { q.log("manager bookkeeping"); });
  EXPECT_FALSE(q.AdShowingAtTheMoment) << "handed over, not done in the call";
  RunSeconds(1);
  EXPECT_TRUE(q.AdShowingAtTheMoment);
  EXPECT_GT(q.lastAdShownTime, before);
  ASSERT_EQ(Event("primary", "ad_impression").size(), 1u);
  ASSERT_EQ(Event("primary", "AdPaid").size(), 1u);
  EXPECT_EQ(Event("primary", "AdPaid")[0]["params"][0][1], "SkipLevel");
  EXPECT_EQ(LogLinesContaining("Quantora: manager bookkeeping"), 1);
  EXPECT_NEAR(q.userLevelLTV, static_cast<double>(static_cast<float>(0.004)), 1e-12);
}

TEST_F(LifetimeValue, ARevenueThatIsNotAnAmountIsIgnored) {
  Ready();
  quantora::Quantora& q = Controller();
  // A negative amount, a NaN and a finite value far beyond the float range stand for the three
  // kinds of bad input. A NaN let through would stick, since any sum with it is NaN again.
  for (double bad : {-0.5, std::nan(""), 1e300}) q.updateUserLevelLTV(bad, "Banner");
  // A good amount afterwards shows that the rejected ones left the total at zero and still usable.
  q.updateUserLevelLTV(0.001, "Banner");
  Frames(1);
  EXPECT_NEAR(q.userLevelLTV, 0.001, 1e-12);
  EXPECT_EQ(LogLinesContaining("Ignoring an ad revenue that is not an amount"), 3);
}

TEST_F(LifetimeValue, SurvivesARelaunch) {
  // The second launch shows the launch ad: it must earn nothing here, so that only the revenue given counts.
  PackageOptions o;
  o.services = {{"adNetworkA", {{"appOpen", {{"paid", false}}}}}, {"adNetworkB", {{"appOpen", {{"paid", false}}}}}};
  Ready(o);
  Controller().updateUserLevelLTV(0.002, "Banner");
  Frames(1);
  Relaunch();
  RunSeconds(1);
  // The previous total comes back from the single-precision setting, so the tolerance is 1e-7 and
  // not the 1e-12 used within one launch.
  EXPECT_NEAR(Controller().previousOnedayAdRevenueCache, 0.002, 1e-7);
  Controller().updateUserLevelLTV(0.001, "Banner");
  Frames(1);
  EXPECT_NEAR(Controller().userLevelLTV, 0.003, 1e-7);
  // The restored 0.002 is below Top50 (about 0.00246); adding 0.001 gives 0.003, which passes
  // Top50 but not Top40 (about 0.00397).
  EXPECT_THAT(ThresholdEvents(), ElementsAreArray({"AdLTV_OneDay_Top50Percent"}))
      << "only the threshold crossed in this launch";
}

}  // namespace
}  // namespace packagetest
