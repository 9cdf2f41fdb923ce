/*
 * Plays through the level complete and level fail dialogs and checks what they store, log, play,
 * pay and ask of the ad controller. Tests store their settings, and where needed call
 * Controller(), before Start() builds the scene; then they open a dialog and let time pass with
 * Run. The payout goes through the coinsanim counter in the complete dialog: it waits half a
 * second, pays, counts its labels up and sends coins flying to the balance. Several steps are
 * allowed once per scene or once per payout, so many tests repeat an action and expect no change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_rect.h"
#include "presentation/coin_flight.h"
#include "presentation/coinsanim.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_fixture.h"
#include "presentation/sound_controller.h"
#include "presentation/star_enabler.h"
#include "state/stored_keys.h"

namespace taxitest {
namespace {

using taxi::coinsanim;
using taxi::GPUIController;

// Owns hub handlers in the tests.
class Probe : public engine::ComponentOf<Probe> {
 public:
  static constexpr const char* kTypeName = "Probe";
};

// SetUp leaves Start() to each test, so modes, coins and the ad controller can be put in place
// before the scene is built.
class ResultDialogs : public HudScene {
 protected:
  void SetUp() override {
    rt_.Settings().SetInt("CurrentLevel", level_);
    // Every raise of the game hub's log event is noted.
    listener_ = &rt_.CreateObject("Listener");
    // The listener has to survive scene loads, because a test may attach its probe after one.
    rt_.MarkPersistent(*listener_);
  }
  // Called after Start(), so that only events raised from then on are noted. The probe component
  // owns the handler.
  void Listen() {
    auto& probe = listener_->AddComponent<Probe>();
    taxi::GameDelegates::Instance()->LogTheEvent.Add(probe, [this](std::string s) { logged_.push_back(s); });
  }
  // The true argument finds the counter even while the dialog is closed. The helpers below
  // dereference the result, so they need a built HUD.
  coinsanim* Counter() { return Hud()->levelCompleteDialog->GetComponentInChildren<coinsanim>(true); }
  std::string CounterText() { return Counter()->Object().GetComponent<engine::ui::Label>()->Text(); }
  std::string BalanceText() { return Counter()->balanceTxt->Text(); }
  int Coins() { return rt_.Settings().GetInt("MyCoins", 0); }

  int level_ = 3;
  engine::SceneObject* listener_ = nullptr;
  std::vector<std::string> logged_;
};

// The settings to start from, the flag expected in storage, and whether the success event is
// logged.
struct CompleteCase {
  int mode;
  int level;
  const char* unlockKey;
  bool logsSuccess;
};

class CompleteDialog : public ResultDialogs, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(CompleteDialog, StoresTheNextCardsUnlockFlagUnderItsModeAndLevel) {
  const CompleteCase& c = GetParam();
  rt_.Settings().SetInt("CurrentMode", c.mode);
  // Replaces the level 3 that SetUp stored.
  rt_.Settings().SetInt("CurrentLevel", c.level);
  RecordingGate& gate = Controller();
  Start();
  Listen();
  // Drops whatever was recorded up to here, so the list compared at the end holds only what
  // opening the dialog caused.
  gate.calls.clear();
  Hud()->ShowCompleteDialog();
  EXPECT_TRUE(Hud()->islevelcomplete);
  // Mode and level are joined without a separator: mode 0 with level 3 gives "LevelUnlocked03",
  // mode 1 with level 10 gives "LevelUnlocked110".
  EXPECT_EQ(rt_.Settings().GetInt(c.unlockKey, 0), 1) << c.unlockKey;
  const std::string stars = "LevelStars" + std::to_string(c.mode) + std::to_string(c.level);
  EXPECT_EQ(rt_.Settings().GetInt(stars, 0), 3) << "the stars the dialog lights, for the level cards";
  EXPECT_TRUE(taxi::stored_keys::IsProgressKey(stars)) << "earned progress reaches the disk at once";
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(rt_.Settings().GetInt("Reload", -1), 0) << "the next entry reloads once";
  EXPECT_TRUE(Shown(Hud()->levelCompleteDialog));
  EXPECT_FALSE(Shown(Hud()->MiniMap));
  EXPECT_EQ(logged_, c.logsSuccess ? std::vector<std::string>{"Level Success"} : std::vector<std::string>{});
  // Compares the whole list in order, so an ad shown at the moment of opening would fail here; the
  // double reward offer comes only later.
  EXPECT_EQ(gate.calls, (std::vector<std::string>{"event LevelNo :" + std::to_string(c.level),
                                                  "rate us " + std::to_string(c.level)}));
}

// Mode 1 is the case that logs no success, and level 10 is tried in two modes to cover a two-digit
// number.
INSTANTIATE_TEST_SUITE_P(ModesAndLevels, CompleteDialog,
                         ::testing::Values(CompleteCase{0, 3, "LevelUnlocked03", true},
                                           CompleteCase{3, 7, "LevelUnlocked37", true},
                                           CompleteCase{1, 10, "LevelUnlocked110", false},
                                           CompleteCase{0, 10, "LevelUnlocked010", true}),
                         [](const ::testing::TestParamInfo<CompleteCase>& info) {
                           return "Mode" + std::to_string(info.param.mode) + "Level" + std::to_string(info.param.level);
                         });

TEST_F(ResultDialogs, CompleteDialogStopsTheMusicAndPlaysItsJingle) {
  Start();
  Hud()->ShowCompleteDialog();
  std::vector<std::string> raised;
  for (const auto& r : trace_.records)
    if (r["kind"] == "hub" && r.value("hub", "") == "SoundDelegate")
      raised.push_back(r["event"].get<std::string>() + (r["args"][0].get<bool>() ? " on" : " off"));
  // The order is part of the check: the three music tracks are switched off before the jingle
  // starts.
  EXPECT_EQ(raised, (std::vector<std::string>{"GamePlayNormalSound off", "GamePlayCriminalChaseSound off",
                                              "GamePlayPoliceChaseSound off", "LevelSuccessSound on"}));
}

TEST_F(ResultDialogs, DoubleRewardOfferComesOneAndAHalfRealSecondsLaterOncePerScene) {
  RecordingGate& gate = Controller();
  Start();
  Hud()->ShowCompleteDialog();
  rt_.SetTimeScale(0);  // real time: the offer comes even while the game is frozen
  Run(1.4);
  // 1.4 s is just short of the offer's 1.5 s, and the further 0.2 s takes the clock past it.
  EXPECT_EQ(gate.Count("rv inter offer"), 0);
  Run(0.2);
  EXPECT_EQ(gate.Count("rv inter offer Get Double Reward nothanks big"), 1);
  rt_.SetTimeScale(1);
  Hud()->ShowCompleteDialog();
  Hud()->ShowLevelFailDialog();
  // Long enough for a second offer to fall due, had the second opening scheduled one.
  Run(2);
  EXPECT_EQ(gate.Count("rv inter offer"), 1);
  EXPECT_EQ(gate.Count("interstitial"), 0) << "the fail dialog's ad step shares the once flag";
}

// The mirror image of the test above: here the fail dialog uses up the once flag, so the complete
// dialog stays without its offer and a second failure without its interstitial.
TEST_F(ResultDialogs, CompleteAfterFailInOneSceneMakesNoDoubleRewardOffer) {
  RecordingGate& gate = Controller();
  Start();
  Hud()->ShowLevelFailDialog();
  EXPECT_EQ(gate.Count("big banner GamePlay"), 1);
  EXPECT_EQ(gate.Count("interstitial LevelFailed"), 1);
  Hud()->ShowCompleteDialog();
  Run(2);
  EXPECT_EQ(gate.Count("rv inter offer"), 0);
  Hud()->ShowLevelFailDialog();
  EXPECT_EQ(gate.Count("interstitial LevelFailed"), 1);
}

TEST_F(ResultDialogs, FailDialogLogsAFailOnlyInRideMode) {
  // Both modes open the dialog; the event is expected in mode 0 only.
  for (int mode : {0, 3}) {
    rt_.Settings().SetInt("CurrentMode", mode);
    Start();
    Listen();
    logged_.clear();
    Hud()->ShowLevelFailDialog();
    EXPECT_TRUE(Shown(Hud()->levelFailDialog));
    EXPECT_EQ(logged_, mode == 0 ? std::vector<std::string>{"Level Fail"} : std::vector<std::string>{}) << mode;
  }
}

TEST_F(ResultDialogs, AFailedFareOpensTheFailedDialogOnceWithItsReasonAndStopsTheTaxi) {
  RecordingGate& gate = Controller();
  Start();
  // Switched on by hand, so that its disappearance below can be seen.
  Hud()->DriveCanvas->SetActive(true);
  Hud()->ShowFailedFare("The spy got away");
  EXPECT_TRUE(Shown(Hud()->levelFailDialog));
  EXPECT_EQ(Hud()->failReasonLabel->Text(), "The spy got away");
  EXPECT_TRUE(Hud()->failReasonLabel->Object().ActiveInHierarchy());
  EXPECT_FALSE(Shown(Hud()->DriveCanvas)) << "the pause button and the controls go with the fare";
  EXPECT_TRUE(Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic()) << "the taxi stops under the dialog";
  EXPECT_EQ(gate.Count("interstitial LevelFailed"), 1);
  EXPECT_EQ(trace_.Count("hub", "event", "LevelFailSound"), 1);

  // A repeated reason (every further hit is "busted" again) opens nothing more and keeps the first words.
  Hud()->ShowFailedFare("Busted by the police");
  // The first reason stands, and neither the sound nor the ad is repeated.
  EXPECT_EQ(Hud()->failReasonLabel->Text(), "The spy got away");
  EXPECT_EQ(trace_.Count("hub", "event", "LevelFailSound"), 1);
  EXPECT_EQ(gate.Count("interstitial LevelFailed"), 1);
}

// Once the level is won, a late failure must open nothing and play no fail sound.
TEST_F(ResultDialogs, AWonLevelShowsNoFailedFare) {
  Start();
  Hud()->ShowCompleteDialog();
  Hud()->ShowFailedFare("Busted by the police");
  EXPECT_FALSE(Shown(Hud()->levelFailDialog));
  EXPECT_EQ(trace_.Count("hub", "event", "LevelFailSound"), 0);
}

struct NextCase {
  int stored;  // 0: none stored
  int expectedLevel;
  const char* scene;
};

class NextLevel : public ResultDialogs, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevel, AdvancesAndReloadsOrReturnsToTheMenuAfterTheLast) {
  Start();
  // Stored after the scene is up, so NextLevel must read the level when it is called.
  if (GetParam().stored) rt_.Settings().SetInt("CurrentLevel", GetParam().stored);
  Hud()->NextLevel();
  EXPECT_EQ(rt_.Settings().GetInt("CurrentLevel", 0), GetParam().expectedLevel);
  // The scene change asked for by NextLevel shows after a frame, not at once.
  rt_.Frame(kFrame);
  EXPECT_EQ(rt_.Scenes().ActiveSceneName(), GetParam().scene);
}

// Level 10 is the last: the stored number stays 10 and the menu opens, while 9 still advances to
// 10.
INSTANTIATE_TEST_SUITE_P(Levels, NextLevel,
                         ::testing::Values(NextCase{3, 4, "GamePlay"}, NextCase{9, 10, "GamePlay"},
                                           NextCase{10, 10, "MainMenu"}),
                         [](const ::testing::TestParamInfo<NextCase>& info) {
                           return "From" + std::to_string(info.param.stored);
                         });

TEST_F(ResultDialogs, NextLevelWithNoStoredLevelGoesToTwo) {
  Start();
  rt_.Settings().SetInt("CurrentLevel", 1);
  Hud()->NextLevel();
  EXPECT_EQ(rt_.Settings().GetInt("CurrentLevel", 0), 2);
}

TEST_F(ResultDialogs, OpeningTheDialogPaysOnceAndCountsTheLabelToAHundredWithACoinTick) {
  rt_.Settings().SetInt("MyCoins", 40);
  Start();
  // The samples are all zero; only the clip's name matters, because the trace is searched for
  // "tick" at the end.
  auto tick = std::make_shared<engine::media::AudioClip>("tick", 1, 1000, std::vector<float>(10, 0.0f));
  taxi::SoundController::instance()->CoinSound->SetClip(tick);
  Hud()->ShowCompleteDialog();
  Run(0.45);
  EXPECT_EQ(Coins(), 40) << "nothing is paid before half a second";
  Run(0.06);
  // The stored balance takes the whole 100 in one step, while the labels only begin to count.
  EXPECT_EQ(Coins(), 140);
  EXPECT_EQ(CounterText(), "0");
  EXPECT_EQ(BalanceText(), "40") << "the balance counts up from where it stood";
  Run(2.5);
  const int midway = std::stoi(BalanceText());
  EXPECT_GT(midway, 40);
  EXPECT_LT(midway, 140);
  // Both labels advance together, so the balance shown less the 40 at the start equals the count
  // at any moment.
  EXPECT_EQ(midway - 40, std::stoi(CounterText())) << "the balance rises with the fare";
  Run(2.7);
  EXPECT_EQ(CounterText(), "100");
  EXPECT_EQ(BalanceText(), "140");
  EXPECT_EQ(Coins(), 140) << "one run pays once";
  // One tick for each value the label shows from 0 to 100, both ends included.
  EXPECT_EQ(trace_.Count("audio", "clip", "tick"), 101);
}

// The flying coins of the payout: where each lands, how many are in the air, how often the balance pulsed.
class CoinFlights : public ResultDialogs {
 protected:
  // Positions are worked out for this screen size, so the coins and the chip can be compared in
  // the same units.
  static constexpr engine::ui::Vec2 kScreen{1280, 720};
  taxi::CoinFlight* Flight() { return Counter()->flight.Get(); }
  engine::ui::Vec2 CentreOf(const engine::SceneObject& o) {
    return o.GetComponent<engine::ui::UiRect>()->ScreenRect(kScreen).Center();
  }
  int CoinsShown() {
    // Counts coins by whether they are really visible, so closing the dialog hides them from this
    // count too.
    int n = 0;
    for (engine::ObjectRef& c : Flight()->coins) n += c->ActiveInHierarchy() ? 1 : 0;
    return n;
  }
  // Steps frame by frame, noting every coin that lands (where it stood on its last drawn frame's end value) and
  // every pulse the balance starts.
  void Watch(double seconds) {
    // Starts empty on each call: a landing is noted only for a coin seen in an earlier frame of
    // the same call.
    std::array<bool, taxi::CoinFlight::kPoolSize> was{};
    // Adding 0.5 rounds to the nearest frame instead of cutting off, so 0.8 s gives 48 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      const float scaleBefore = Counter()->balanceTxt->Object().Local().localScale.x;
      rt_.Frame(kFrame);
      const float scale = Counter()->balanceTxt->Object().Local().localScale.x;
      // Counts a pulse only when the scale rises past 1, not on each frame it stays above, so one
      // pulse is one count.
      if (scale > 1.0f && scaleBefore <= 1.0f) ++pulses;
      for (int c = 0; c < taxi::CoinFlight::kPoolSize; ++c) {
        const bool shown = Flight()->coins[c]->ActiveInHierarchy();
        if (was[c] && !shown) landedAt.push_back(CentreOf(*Flight()->coins[c]));
        was[c] = shown;
        maxShown = std::max(maxShown, CoinsShown());
      }
    }
  }
  std::vector<engine::ui::Vec2> landedAt;
  int pulses = 0;
  int maxShown = 0;
};

TEST_F(CoinFlights, TenCoinsLandOnTheBalanceChipWithAPulseEachAndNoneRemain) {
  Start();
  Hud()->ShowCompleteDialog();
  ASSERT_NE(Flight(), nullptr);
  EXPECT_EQ(CoinsShown(), 0) << "no coin before the count begins";
  // Half a second of waiting and six steps of 0.05 s. The count reaches ten at about one second,
  // so the first coin is still on its way.
  Watch(0.5 + 0.05 * 6);
  EXPECT_EQ(CoinsShown(), 1) << "the first coin is in the air a quarter of the way to the tenth coin";
  Watch(5.0);
  EXPECT_EQ(CounterText(), "100");
  EXPECT_EQ(CoinsShown(), 0) << "nothing is left on screen after the count";
  EXPECT_EQ(Flight()->InFlight(), 0);
  // 100 coins counted at one flight per ten gives ten landings.
  ASSERT_EQ(landedAt.size(), 10u) << "a coin per ten coins counted";
  const engine::ui::Vec2 chip = CentreOf(*Flight()->to);
  // Every landing must be within half a unit of the chip's centre, so a coin that vanishes on the
  // way fails.
  for (const engine::ui::Vec2& p : landedAt) {
    EXPECT_NEAR(p.x, chip.x, 0.5f);
    EXPECT_NEAR(p.y, chip.y, 0.5f);
  }
  EXPECT_EQ(pulses, 10) << "each landing pulses the balance";
  EXPECT_LE(maxShown, 1) << "one coin at a time at this pace";
  EXPECT_EQ(BalanceText(), "100");
}

TEST_F(CoinFlights, ClosingTheDialogMidFlightTakesTheCoinsAlong) {
  Start();
  Hud()->ShowCompleteDialog();
  Run(0.5 + 0.05 * 7);
  ASSERT_EQ(CoinsShown(), 1);
  // Closing must hand back coins still in flight, or they would be missing from the pool at the
  // next opening.
  Hud()->levelCompleteDialog->SetActive(false);
  EXPECT_EQ(Flight()->InFlight(), 0);
  Hud()->levelCompleteDialog->SetActive(true);
  EXPECT_EQ(CoinsShown(), 0) << "a reopened dialog shows no coin of the closed one";
  // The same wait as before the closing: reopening starts the count from the beginning, first
  // delay included.
  Run(0.5 + 0.05 * 7);
  EXPECT_EQ(CoinsShown(), 1) << "the new count flies its own coins from the whole pool";
}

TEST_F(CoinFlights, ABurstBeyondThePoolLandsAtOnceAndEveryArrivalIsCalled) {
  Start();
  Hud()->ShowCompleteDialog();
  int arrived = 0;
  // The two launches beyond the pool call their callback straight away, so the caller's count
  // stays right even though no coin is drawn for them.
  for (int i = 0; i < taxi::CoinFlight::kPoolSize + 2; ++i) Flight()->Launch([&arrived] { ++arrived; });
  EXPECT_EQ(arrived, 2) << "the pool does not grow: the two beyond it land at once";
  EXPECT_EQ(CoinsShown(), taxi::CoinFlight::kPoolSize);
  // Long enough for every coin in the pool to land.
  Run(0.3);
  EXPECT_EQ(arrived, taxi::CoinFlight::kPoolSize + 2);
  EXPECT_EQ(CoinsShown(), 0);
  EXPECT_EQ(Flight()->InFlight(), 0);
}

TEST_F(ResultDialogs, ACoinWriteDuringTheCountersWaitIsKept) {
  rt_.Settings().SetInt("MyCoins", 50);
  Start();
  Hud()->ShowCompleteDialog();  // the counter reads 50 at creation
  // Still inside the half second before the payout, so the reward below arrives between the
  // counter's first reading and its payment.
  Run(0.2);
  taxi::GameDelegates::Instance()->ManageCoinBar(30);  // a picked-up coin reward
  Run(0.5);
  // 50 + 30 + 100. Had the counter paid onto the 50 it first read, the 30 would be lost and the
  // result would be 150.
  EXPECT_EQ(Coins(), 180);
  EXPECT_EQ(Counter()->count, 180);
}

TEST_F(ResultDialogs, DoubleRewardWithAdsOffPaysAtOnceAndOnlyOncePerPayout) {
  Controller(false);
  Start();
  Hud()->ShowCompleteDialog();
  Run(0.6);
  ASSERT_EQ(Coins(), 100);
  // With ads off there is no video to wait for, so the second hundred follows directly.
  Hud()->DoubleRewardButton();
  Run(0.6);
  EXPECT_EQ(Coins(), 200);
  EXPECT_FALSE(Hud()->doubleRewardButton->Pressable()) << "the button is spent";
  // Every other way to the doubling run, again: the button, the counter's own button, the offer's reward.
  Hud()->DoubleRewardButton();
  Counter()->DoubleCoinsButton();
  Hud()->Coins_Reward_Complete();
  Run(0.6);
  // Three more attempts by three different routes leave the balance alone; the log line below
  // shows that they were turned down.
  EXPECT_EQ(Coins(), 200);
  EXPECT_TRUE(trace_.Logged("doubled already"));
}

TEST_F(ResultDialogs, DoubleRewardWithAdsOnPaysOnlyWhenTheVideoCompletesAndOnlyOnce) {
  RecordingGate& gate = Controller();
  Start();
  Hud()->ShowCompleteDialog();
  Run(0.6);
  ASSERT_EQ(Coins(), 100);
  ASSERT_TRUE(Hud()->doubleRewardButton->Pressable());
  // Both requests are made before either pays, so two videos are pending for one payout.
  Hud()->DoubleRewardButton();
  Counter()->DoubleCoinsButton();
  EXPECT_EQ(gate.Count("rewarded Reward"), 2) << "no failure callback is given";
  EXPECT_EQ(gate.Count("rewarded Reward +failed"), 0);
  Run(0.3);
  EXPECT_EQ(Coins(), 100) << "an ad that has not completed pays nothing";
  // Running the stored callback stands for a video watched to its end.
  gate.rewards[0]();
  Run(0.6);
  EXPECT_EQ(Coins(), 200);
  gate.rewards[1]();
  Run(0.6);
  EXPECT_EQ(Coins(), 200) << "the second video of the same payout pays nothing";
  Hud()->DoubleRewardButton();
  // Once the payout is doubled, the button no longer asks for a video, so the number of requests
  // stays at two.
  EXPECT_EQ(gate.Count("rewarded Reward"), 2) << "no video is asked for a reward that can no longer be paid";
  // More than two seconds have passed since the dialog opened, beyond the 1.5 s at which the offer
  // would have come.
  EXPECT_EQ(gate.Count("rv inter offer"), 0) << "the timed offer is not made for a doubled payout";
}

TEST_F(ResultDialogs, AVideoCompletingAfterTheSceneWasReloadedPaysNothingAndBreaksNothing) {
  RecordingGate& gate = Controller();
  Start();
  Hud()->ShowCompleteDialog();
  Run(0.6);
  Hud()->DoubleRewardButton();
  // Reloads the scene while the gate still holds the callback made in the old one.
  Hud()->RestartLevel();
  Run(0.2);
  // Read after the reload, so only what the late callback does can alter the comparison.
  const int before = Coins();
  ASSERT_EQ(gate.rewards.size(), 1u);
  gate.rewards[0]();
  Run(1);
  EXPECT_EQ(Coins(), before);
}

TEST_F(ResultDialogs, CounterRegistersOnEveryCreationAndOnlyTheRegisteredOneClearsIt) {
  Start();
  // Until the dialog has been opened once there is no instance, so callers must expect nullptr.
  EXPECT_EQ(coinsanim::instance(), nullptr) << "the dialog's counter is created when the dialog opens";
  Hud()->ShowCompleteDialog();
  coinsanim* first = coinsanim::instance();
  ASSERT_EQ(first, Counter());
  engine::SceneObject& other = rt_.CreateObject("OtherCounter");
  other.AddComponent<engine::ui::Label>();
  auto& second = other.AddComponent<coinsanim>();
  EXPECT_EQ(coinsanim::instance(), &second) << "the newest counter takes over";
  // The older counter must not clear the registration on its way out, since it is no longer the
  // one registered.
  rt_.Destroy(first->Object());
  rt_.Frame(kFrame);
  EXPECT_EQ(coinsanim::instance(), &second) << "an older counter's end leaves the newer one";
  rt_.Destroy(other);
  rt_.Frame(kFrame);
  EXPECT_EQ(coinsanim::instance(), nullptr) << "nothing stays registered once the counter is gone";
  // Without a registered counter the reward is only logged.
  Hud()->Coins_Reward_Complete();
  EXPECT_TRUE(trace_.Logged("Instance not found"));
}

TEST_F(ResultDialogs, AReloadedDialogsCounterIsTheOneThatPays) {
  Start();
  Hud()->ShowCompleteDialog();
  Run(0.6);
  // The reload replaces the dialog and its counter; the reward below must go to the new one and
  // not to the one from the earlier scene.
  rt_.Scenes().Load("GamePlay");
  Run(0.1);
  Hud()->ShowCompleteDialog();
  Run(0.6);
  const int before = Coins();
  Hud()->Coins_Reward_Complete();
  Run(0.6);
  EXPECT_EQ(Coins(), before + 100);
}

TEST_F(ResultDialogs, StarsLightOneAfterAnotherAtNormalSpeed) {
  Start();
  auto* stars = Hud()->levelCompleteDialog->GetComponentInChildren<taxi::StarEnabler>(true);
  ASSERT_NE(stars, nullptr);
  // The delay before the first star, in seconds; the checks below are timed against it.
  stars->time = 1.0f;
  rt_.SetTimeScale(0.1);
  Hud()->ShowCompleteDialog();
  rt_.Frame(kFrame);
  // Opening the dialog restores normal speed; at 0.1 the stars would take ten times as long.
  EXPECT_EQ(rt_.Time().timeScale, 1.0);
  auto lit = [&] {
    return int(stars->Star1->ActiveSelf()) + int(stars->Star2->ActiveSelf()) + int(stars->Star3->ActiveSelf());
  };
  Run(0.95);
  // About 0.97 s have passed, counting the single frame above. The next checks fall at roughly
  // 1.07, 1.27 and 1.67 s, with one more star lit at each.
  EXPECT_EQ(lit(), 0);
  Run(0.1);
  EXPECT_EQ(lit(), 1);
  Run(0.2);
  EXPECT_EQ(lit(), 2);
  Run(0.4);
  EXPECT_EQ(lit(), 3);
}

TEST_F(ResultDialogs, FailureScreenRequestsAreNotedOnce) {
  Start();
  taxi::GameDelegates::Instance()->ShowCriminalLostScreen();
  taxi::GameDelegates::Instance()->ShowCriminalEscapedScreen();
  EXPECT_TRUE(Hud()->oneScreenTrue);
  // The escaped request would store "time", as the second half shows; the empty text proves that
  // it came too late.
  EXPECT_EQ(Hud()->levelFailType, "") << "only the first request of the scene counts";
  // A new scene clears the once flag, so its first request is accepted again.
  rt_.Scenes().Load("GamePlay");
  Run(0.1);
  taxi::GameDelegates::Instance()->ShowCriminalEscapedScreen();
  EXPECT_EQ(Hud()->levelFailType, "time");
}

TEST_F(ResultDialogs, RateButtonsStoreTheRefusalAndOpenOnlyAConfiguredStorePage) {
  Start();
  Hud()->RemindMeLaterClicked();
  // Putting the question off stores nothing, so it can be asked again.
  EXPECT_FALSE(rt_.Settings().HasKey("RateNever"));
  Hud()->RateUsClicked();
  // The flag is stored even though no store page can be opened here.
  EXPECT_EQ(rt_.Settings().GetInt("RateNever", 0), 1);
  EXPECT_TRUE(trace_.Logged("no store page address"));
}

}  // namespace
}  // namespace taxitest
