/*
 * Checks the game's side of the ad, analytics and review calls: each call reports through Reach
 * whether it was taken, not offered, stopped by the ads switch, or had no controller to go to. One
 * table, AllCalls(), lists the calls, and the tests run it against no controller, a recording one
 * and a silent one. A controller is a component that opens the gate when created and closes it
 * when destroyed.
 */
#include "state/quantora_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::quantora_calls::Reach;
namespace calls = taxi::quantora_calls;

// A controller that offers nothing: the gate's own bodies answer.
class SilentGate : public engine::ComponentOf<SilentGate>, public quantora::Gate {
 public:
  static constexpr const char* kTypeName = "SilentGate";
  // Other calls fall through to quantora::Gate's own bodies, which is what the NotOffered test
  // relies on.
  void logEvent(const std::string&) override {}

 protected:
  void OnCreated() override { quantora::Gate::Open(*this, *this); }
  // Undoes the Open above with the same component, so the gate does not keep pointing at a
  // destroyed controller.
  void OnDestroyed() override { quantora::Gate::Close(RT(), *this); }
};

// The rewarded argument lets a call hand over a callback that sets it, so a test can see whether a
// reward was granted. Calls without a reward ignore it.
struct GateCall {
  const char* name;
  std::function<Reach(bool& rewarded)> call;
  const char* recorded;  // what the recording gate notes
  bool switchedByAds;
};

// The order matters: one test compares the recorded notes as a sequence, and another takes entry 0
// as a sample of the ad calls.
std::vector<GateCall> AllCalls() {
  using quantora::Placeholders;
  return {
      {"ShowBanner", [](bool&) { return calls::ShowBanner(Placeholders::GamePlay); }, "banner GamePlay top topCenter",
       true},
      {"hideBigBanner", [](bool&) { return calls::hideBigBanner(); }, "hide big banner", true},
      {"showBigBanner", [](bool&) { return calls::showBigBanner(Placeholders::GamePlay); },
       "big banner GamePlay bottomLeft bottomLeft", true},
      {"ShowInterestitial", [](bool&) { return calls::ShowInterestitial(Placeholders::LevelFailed, [] {}); },
       "interstitial LevelFailed +closed", true},
      {"showRewardedVideoAds",
       [](bool& rewarded) {
         // The callback holds a reference to the caller's local, so it may be run only while that
         // local is alive.
         return calls::showRewardedVideoAds(Placeholders::Reward, [&rewarded] { rewarded = true; });
       },
       "rewarded Reward", true},
      {"ShowRewardedInterStitialHandler",
       [](bool& rewarded) {
         return calls::ShowRewardedInterStitialHandler([&rewarded] { rewarded = true; }, "Get Double Reward", true,
                                                       true);
       },
       "rv inter offer Get Double Reward nothanks big", true},
      {"ShowRateUsDialog", [](bool&) { return calls::ShowRateUsDialog(7); }, "rate us 7", false},
  };
}

class GameSideGate : public ::testing::Test {
 protected:
  engine::Runtime rt_;
  // Creates a new object on each call, so a test that needs the object again keeps the reference.
  engine::SceneObject& Package() { return rt_.CreateObject("Quantora"); }
};

// logEvent is checked apart from the table because it answers with a bool and not a Reach.
TEST_F(GameSideGate, WithoutControllerNothingIsAskedAndTheCallerIsTold) {
  for (const GateCall& c : AllCalls()) {
    bool rewarded = false;
    EXPECT_EQ(c.call(rewarded), Reach::NoController) << c.name;
    EXPECT_FALSE(rewarded) << c.name;
  }
  EXPECT_TRUE(calls::AdsOn()) << "no remote configuration: its default switch";
  EXPECT_FALSE(calls::logEvent("x"));
}

TEST_F(GameSideGate, AdsSwitchedOffRemotelyStopEveryAdCallButNotAnalyticsOrReview) {
  engine::SceneObject& package = Package();
  package.AddComponent<quantora::OrbiskRemoteConfig>().Default_Values.EnableAds = false;
  auto& gate = package.AddComponent<RecordingGate>();
  EXPECT_FALSE(calls::AdsOn());
  for (const GateCall& c : AllCalls()) {
    bool rewarded = false;
    // ShowRateUsDialog is the one entry not tied to the ads switch, so it alone is taken here.
    EXPECT_EQ(c.call(rewarded), c.switchedByAds ? Reach::AdsOff : Reach::Taken) << c.name;
    EXPECT_FALSE(rewarded) << c.name << ": the gate grants nothing; the call site does";
  }
  EXPECT_TRUE(calls::logEvent("Pause_Screen"));
  // The full list is compared: a stopped ad call must not reach the controller at all, not merely
  // return AdsOff.
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"rate us 7", "event Pause_Screen"}));
}

TEST_F(GameSideGate, EachCallReachesTheControllerWithItsPlacementAndPositions) {
  engine::SceneObject& package = Package();
  package.AddComponent<quantora::OrbiskRemoteConfig>();
  auto& gate = package.AddComponent<RecordingGate>();
  std::vector<std::string> expected;
  for (const GateCall& c : AllCalls()) {
    bool rewarded = false;
    EXPECT_EQ(c.call(rewarded), Reach::Taken) << c.name;
    expected.push_back(c.recorded);
  }
  EXPECT_EQ(gate.calls, expected);
  // The handed-over callbacks are the caller's own.
  ASSERT_EQ(gate.rewards.size(), 2u);
  // From here the gate still records but declines. The callback reaches it all the same, which is
  // why the last reward is the one passed in the next call.
  gate.offers = false;
  bool rewarded = false;
  EXPECT_EQ(calls::showRewardedVideoAds(quantora::Placeholders::Reward, [&] { rewarded = true; }), Reach::NotOffered);
  // Only the last callback is run. The two from the loop refer to locals of passes that have
  // ended.
  gate.rewards.back()();
  EXPECT_TRUE(rewarded);
}

TEST_F(GameSideGate, AControllerThatOffersNothingAnswersNotOffered) {
  Package().AddComponent<SilentGate>();
  for (const GateCall& c : AllCalls()) {
    bool rewarded = false;
    EXPECT_EQ(c.call(rewarded), Reach::NotOffered) << c.name;
    EXPECT_FALSE(rewarded);
  }
}

TEST_F(GameSideGate, ADisabledOrDestroyedControllerIsNoController) {
  engine::SceneObject& package = Package();
  auto& gate = package.AddComponent<RecordingGate>();
  gate.SetEnabled(false);
  bool rewarded = false;
  // No remote configuration was added, so the ads switch is at its default and the answer is down
  // to the controller alone.
  EXPECT_EQ(AllCalls()[0].call(rewarded), Reach::NoController);
  gate.SetEnabled(true);
  rt_.Destroy(package);
  // Destroying counts at once, before any frame has run; the check after the frame shows that it
  // stays so.
  EXPECT_EQ(AllCalls()[0].call(rewarded), Reach::NoController);
  rt_.Frame(kFrame);
  EXPECT_EQ(AllCalls()[0].call(rewarded), Reach::NoController);
  EXPECT_FALSE(calls::ControllerExists());
}

}  // namespace
}  // namespace taxitest
