/*
 * Checks the garage screen from the outside: a test opens it, presses its buttons or calls the
 * controller directly, steps frames, then reads the settings store, the shown objects and the
 * trace. Time moves only with frames; a press through the fixture also steps one, a direct call
 * steps none. Tests about ads create the recording gate before opening the garage. The gate
 * collects reward callbacks, and running one by hand stands for a watched video.
 */
#include "frontend/garage/vehicle_selection_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "frontend/garage/auto_rotation.h"
#include "frontend/garage/garage_fixture.h"
#include "platform/graphics/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_layer.h"

namespace taxitest {
namespace {

using taxi::VehicleSelectionController;

// INT_MIN is the hard case: its magnitude is one above INT_MAX, so the digits cannot come from
// negating the value as an int.
TEST(GarageN0, GroupsDigitsInThreesWithCommasAndNoDecimals) {
  struct Case {
    int value;
    const char* text;
  };
  for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{12500, "12,500"},
                        Case{1234567, "1,234,567"}, Case{-1234, "-1,234"}, Case{INT_MIN, "-2,147,483,648"}})
    EXPECT_EQ(VehicleSelectionController::FormatN0(c.value), c.text) << c.value;
}

TEST_F(GarageScene, AFreshInstallOwnsTaxiZeroOnlyAndOpensOnItWithSelect) {
  Open();
  EXPECT_TRUE(Owned(0));
  for (int n = 1; n < 8; ++n) EXPECT_FALSE(Owned(n)) << n;
  // Taxi 0 counts as owned although no key is stored for it, and opening the garage must not write
  // one.
  EXPECT_FALSE(rt_.Settings().HasKey("Unlocked_Taxis0"));
  EXPECT_EQ(G().CarNumber, 0);
  EXPECT_TRUE(Shown(G().btnSelect));
  EXPECT_FALSE(Shown(G().Buy));
  EXPECT_FALSE(Shown(G().Rewared_Button));
  EXPECT_FALSE(Shown(G().mainMenuCanvas));
  EXPECT_FALSE(Shown(G().ModeSelectionCanvas));
  EXPECT_TRUE(Shown(G().PlaneHighLighter[0]));
  for (std::size_t n = 1; n < 8; ++n) EXPECT_FALSE(Shown(G().PlaneHighLighter[n])) << n;
}

TEST_F(GarageScene, BuyingWithExactlyThePriceLeavesNoCoinsAndOwnsTheTaxi) {
  Open();
  StepTo(1);
  // The coins are stored after the taxi is shown, so the purchase has to read the balance at the
  // press. Exactly the price must be enough.
  rt_.Settings().SetInt("MyCoins", Price(1));
  ASSERT_TRUE(Press("BuyTaxi"));
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(rt_.Settings().GetInt("Unlocked_Taxis1", 0), 1);
  EXPECT_EQ(G().myCoinsTxt->Text(), "0");
  EXPECT_FALSE(Shown(G().Buy));
  EXPECT_FALSE(Shown(G().Rewared_Button));
  EXPECT_TRUE(Shown(G().btnSelect));
  EXPECT_FALSE(Shown(G().NotEnoughCoins));
}

TEST_F(GarageScene, OneCoinShortShowsTheNotEnoughPanelAndStoresNothing) {
  Open();
  StepTo(2);
  rt_.Settings().SetInt("MyCoins", Price(2) - 1);
  const int prefWrites = trace_.Count("pref");
  ASSERT_TRUE(Press("BuyTaxi"));
  EXPECT_TRUE(Shown(G().NotEnoughCoins));
  EXPECT_EQ(trace_.Count("pref"), prefWrites);
  EXPECT_EQ(Coins(), Price(2) - 1);
  EXPECT_FALSE(Owned(2));
  EXPECT_TRUE(Shown(G().Buy));
  ASSERT_TRUE(Press("HideNotEnoughCoins"));
  EXPECT_FALSE(Shown(G().NotEnoughCoins));
}

TEST_F(GarageScene, ThePriceAndTheBuyLabelAndTheBalanceWriteNumbersTheSameWay) {
  rt_.Settings().SetInt("MyCoins", 1234567);
  Open();
  StepTo(4);
  ASSERT_EQ(Price(4), 12500);
  EXPECT_EQ(BuyLabel(), "BUY 12,500");
  EXPECT_EQ(G().taxiCoinsTxt->Text(), "12,500");
  EXPECT_EQ(G().myCoinsTxt->Text(), "1,234,567");
}

TEST_F(GarageScene, OpensOnTaxiZeroAfterTaxiFiveWasChosenAndSelectThenStoresZero) {
  Controller();
  rt_.Settings().SetInt("Unlocked_Taxis5", 1);
  Open();
  StepTo(5);
  ASSERT_TRUE(Press("SelectButtonClicked"));
  EXPECT_EQ(rt_.Settings().GetInt("CurrentTaxi", -1), 5);
  EXPECT_TRUE(modeCanvas_->ActiveSelf());
  // The press has already stepped one frame, so with 6 more about 0.12 s have passed; the next 9
  // bring it to about 0.27 s, past the fifth of a second after which the garage hides.
  Run(0.1);
  EXPECT_TRUE(garage_.screen->ActiveSelf());
  Run(0.15);
  EXPECT_FALSE(garage_.screen->ActiveSelf());

  // Showing the garage again starts at taxi 0 although 5 is stored as CurrentTaxi, so selecting
  // without a step overwrites the 5.
  Show();
  EXPECT_EQ(G().CarNumber, 0);
  EXPECT_EQ(G().mainCar, 0);
  EXPECT_FALSE(modeCanvas_->ActiveSelf());
  ASSERT_TRUE(Press("SelectButtonClicked"));
  EXPECT_EQ(rt_.Settings().GetInt("CurrentTaxi", -1), 0);
}

TEST_F(GarageScene, SelectAsksForTheSelectionInterstitialAfterAFifthOfASecondOfRealTime) {
  RecordingGate& gate = Controller();
  Open();
  // At time scale 0 only real time moves on, so a wait counted in scaled time would never end.
  rt_.SetTimeScale(0);
  ASSERT_TRUE(Press("SelectButtonClicked"));
  Run(0.15);
  EXPECT_EQ(gate.Count("interstitial"), 0);
  Run(0.1);
  EXPECT_EQ(gate.Count("interstitial Selection2"), 1);
  EXPECT_FALSE(garage_.screen->ActiveSelf());
}

TEST_F(GarageScene, BackLoadsTheMenuSceneAndShowsTheMainMenu) {
  Open();
  ASSERT_TRUE(Press("BackButtonClicked"));
  // One build comes from Open and the second from the press. The builder also renews menuCanvas_,
  // so the next line looks at the canvas of the new scene.
  EXPECT_EQ(builds_, 2);
  EXPECT_TRUE(menuCanvas_->ActiveSelf());
}

TEST_F(GarageScene, ShowingATaxiGlidesTheRigThereWithItsFieldOfViewAndThenTurnsItsTurntable) {
  Open();
  Run(2);
  EXPECT_TRUE(Turning(0)) << "the first taxi turns once the opening glide is over";
  StepTo(3);
  engine::SceneObject& rig = *G().CarRotatorCam;
  const auto& stats = *G().Cars[3]->GetComponent<taxi::CarsStats>();
  for (int n = 0; n < 8; ++n) EXPECT_FALSE(Turning(n)) << "no turntable turns during a glide: " << n;
  EXPECT_FLOAT_EQ(rig.GetComponentInChildren<engine::graphics::Camera>(true)->FieldOfView(),
                  static_cast<float>(stats.FOV));
  // Brackets the glide's length: about 0.8 s after the last press the rig is still more than 0.1
  // away, and about 1.6 s after it the rig has arrived and the turntable is on.
  Run(0.8);
  EXPECT_FALSE(Turning(3));
  const engine::Vec3 target = G().Cars[3]->WorldPosition();
  EXPECT_GT((rig.WorldPosition() - target).Length(), 0.1f);
  Run(0.8);
  EXPECT_TRUE(Turning(3));
  EXPECT_LT((rig.WorldPosition() - target).Length(), 1e-3f);
  const engine::Quat before = G().Cars[3]->WorldRotation();
  Run(1);
  EXPECT_NE(G().Cars[3]->WorldRotation(), before) << "the shown taxi turns";
  EXPECT_EQ(rig.WorldRotation(), engine::Quat{}) << "the camera keeps facing the row";
  const std::pair<engine::ObjectRef, float> bars[] = {
      {G().acceleration, stats.Acceleration}, {G().controls, stats.Control}, {G().strength, stats.Strength}};
  for (const auto& [bar, fill] : bars) EXPECT_FLOAT_EQ(bar->GetComponent<engine::ui::Image>()->FillAmount(), fill);
}

TEST_F(GarageScene, AQuickSecondStepKeepsTheTurntablesStillUntilTheLastGlideEnds) {
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));
  Run(1.0);
  ASSERT_TRUE(Press("RightArrowButton"));
  Run(0.7);  // the first glide would have ended here
  // Counted from the first press about 1.7 s have passed, from the second only 0.7 s. A first
  // glide that still finished on its own would have started a turntable by now.
  EXPECT_FALSE(Turning(1));
  EXPECT_FALSE(Turning(2));
  Run(1.0);
  EXPECT_TRUE(Turning(2));
  EXPECT_FALSE(Turning(1));
  EXPECT_LT((G().CarRotatorCam->WorldPosition() - G().Cars[2]->WorldPosition()).Length(), 1e-3f);
}

// Where a taxi with its turntable lies on the garage camera's picture: the box round its corners as fractions of
// the viewport, or nothing when it is behind the camera or off the picture.
std::optional<std::array<float, 4>> OnPicture(const engine::graphics::Camera& camera, const engine::SceneObject& car) {
  // Starts inside out, so that corners widen it. A value left at 2 or -2 because all corners lie
  // farther out still reads as off the picture in the last check.
  std::array<float, 4> box{2, 2, -2, -2};  // min x, min y, max x, max y
  // The corners of a box 3.6 wide, 2 high and 6 long. They turn with the car, so the box on the
  // picture changes while the turntable runs.
  for (float x : {-1.8f, 1.8f})
    for (float y : {-0.3f, 1.7f})
      for (float z : {-3.0f, 3.0f}) {
        const engine::Vec3 p =
            camera.WorldToViewport(car.WorldPosition() + car.WorldRotation() * engine::Vec3{x, y, z});
        // One corner level with or behind the camera drops the whole taxi, because its projection
        // would give no usable place on the picture.
        if (p.z <= 0) return std::nullopt;
        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
      }
  // The box is not clipped to the viewport, so for two taxis that are both partly on the picture
  // an overlap beyond its edge counts too.
  if (box[2] < 0 || box[0] > 1 || box[3] < 0 || box[1] > 1) return std::nullopt;
  return box;
}

// A player who watched the turntable for a while and then swipes fast, both ways, never sees one taxi over another.
TEST_F(GarageScene, AFastRunOfSwipesAfterAWhileOnTheTurntableNeverShowsTwoTaxisOverlapping) {
  Open();
  const auto& camera = *G().CarRotatorCam->GetComponentInChildren<engine::graphics::Camera>(true);
  auto expectApart = [&](const std::string& when) {
    std::vector<std::array<float, 4>> seen;
    for (const engine::ObjectRef& car : G().Cars)
      if (auto box = OnPicture(camera, *car)) seen.push_back(*box);
    for (std::size_t a = 0; a < seen.size(); ++a)
      for (std::size_t b = a + 1; b < seen.size(); ++b) {
        // Boxes overlap when their ranges cross on both axes. The comparisons are strict, so
        // touching is allowed: x ranges 0.1 to 0.4 and 0.4 to 0.8 fail 0.4 < 0.4 and count as
        // apart.
        const bool overlap =
            seen[a][0] < seen[b][2] && seen[b][0] < seen[a][2] && seen[a][1] < seen[b][3] && seen[b][1] < seen[a][3];
        ASSERT_FALSE(overlap) << when;
      }
  };
  Run(8);  // a turntable at 12 degrees a second has turned the better part of a right angle
  // Four steps right and two left end on taxi 2. Each press gets 7 frames, about 0.12 s, so every
  // glide but the last is cut short by the next one.
  for (int press = 0; press < 6; ++press) {
    ASSERT_TRUE(Press(press < 4 ? "RightArrowButton" : "LeftArrowButton"));
    for (int frame = 0; frame < 6; ++frame) {
      rt_.Frame(kFrame);
      expectApart("press " + std::to_string(press) + " frame " + std::to_string(frame));
    }
  }
  for (int frame = 0; frame < 120; ++frame) {
    rt_.Frame(kFrame);
    expectApart("settling, frame " + std::to_string(frame));
  }
  // Without this the test could pass on an empty picture, where there are no boxes to compare.
  EXPECT_TRUE(OnPicture(camera, *G().Cars[static_cast<std::size_t>(G().CarNumber)]).has_value())
      << "the taxi shown is on the picture";
}

TEST_F(GarageScene, TheLayerIsAnOverlayWhileShownAndDrawsThroughTheCameraWhenHidden) {
  Open();
  EXPECT_EQ(G().screenLayer->RenderMode(), engine::ui::LayerRenderMode::Overlay);
  garage_.screen->SetActive(false);
  EXPECT_EQ(G().screenLayer->RenderMode(), engine::ui::LayerRenderMode::ScreenCamera);
}

TEST_F(GarageScene, TheLeftArrowOnTaxiZeroChangesNothing) {
  Open();
  const int sounds = trace_.Count("audio");
  // Called directly, so the operation's own limit is tested and not whether the arrow can be
  // pressed. An unchanged audio count means that the call plays nothing.
  G().LeftArrowButton();
  EXPECT_EQ(G().CarNumber, 0);
  EXPECT_EQ(trace_.Count("audio"), sounds);
}

// The last taxi: the arrow must not leave the garage showing taxi 7 while Buy and Select act on another.
TEST_F(GarageScene, TheRightArrowOnTheLastTaxiKeepsBuyAndSelectOnIt) {
  Open();
  StepTo(7);
  ASSERT_FALSE(Press("SelectButtonClicked"));  // locked
  G().RightArrowButton();
  rt_.Frame(kFrame);
  EXPECT_EQ(G().CarNumber, 7);
  EXPECT_EQ(G().mainCar, 7);
  EXPECT_FALSE(Press("SelectButtonClicked")) << "Select would store the locked taxi 7";
  EXPECT_EQ(BuyLabel(), "BUY 40,000");
  rt_.Settings().SetInt("MyCoins", 50000);
  ASSERT_TRUE(Press("BuyTaxi"));
  EXPECT_EQ(Coins(), 50000 - Price(7));
  EXPECT_TRUE(Owned(7));
  ASSERT_TRUE(Press("SelectButtonClicked"));
  EXPECT_EQ(rt_.Settings().GetInt("CurrentTaxi", -1), 7);
}

TEST_F(GarageScene, ALockedTaxiIsOfferedAfterOnePointTwoSecondsOfRealTimeAlsoAtTimeScaleZero) {
  RecordingGate& gate = Controller();
  Open();
  rt_.SetTimeScale(0);
  ASSERT_TRUE(Press("RightArrowButton"));
  EXPECT_TRUE(Shown(G().Buy));
  EXPECT_FALSE(Shown(G().btnSelect));
  // With the frame stepped by the press this makes 67 frames or about 1.12 s, just short of the
  // 1.2 s; 9 more frames make about 1.27 s.
  Run(1.1);
  EXPECT_EQ(gate.Count("rv inter offer"), 0);
  Run(0.15);
  ASSERT_EQ(gate.calls.size(), 1u);
  EXPECT_EQ(gate.calls[0], "rv inter offer Get Free Texi");
  gate.rewards.back()();
  EXPECT_TRUE(Owned(1));
  EXPECT_TRUE(Shown(G().btnSelect));
  EXPECT_FALSE(Shown(G().Buy));
  EXPECT_EQ(gate.Count("event Unlock_New_Car_By_Reward"), 1);
}

// An offer belongs to the taxi it was scheduled for.
struct OfferCase {
  const char* name;
  void (*during)(GarageScene& scene);  // what the player does within the 1.2 s
  int offers;
  int rewarded;  // the taxi the offer's reward unlocks; -1 when no offer came
};

class GarageOfferTest : public GarageScene, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(GarageOfferTest, IsMadeOnlyForTheTaxiStillShownAndLocked) {
  const OfferCase& c = GetParam();
  RecordingGate& gate = Controller();
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));  // taxi 1, locked
  Run(0.5);
  c.during(*this);
  // Long enough for a whole new 1.2 s wait begun by the player's action, so a replaced offer shows
  // up as well as a cancelled one.
  Run(2.5);
  EXPECT_EQ(gate.Count("rv inter offer"), c.offers);
  if (c.rewarded < 0) return;
  const int shown = G().CarNumber;
  gate.rewards.back()();
  for (int n = 1; n < 8; ++n) EXPECT_EQ(Owned(n), n == c.rewarded) << n;
  EXPECT_EQ(Shown(G().btnSelect), Owned(shown));
}

// Each action happens about 0.5 s into taxi 1's wait. Stepping on to taxi 2 drops that offer and
// starts a wait for taxi 2, hence one offer that rewards 2; an owned taxi or a hidden garage
// leaves none.
INSTANTIATE_TEST_SUITE_P(
    Cases, GarageOfferTest,
    ::testing::Values(
        OfferCase{"StayingOnIt", [](GarageScene&) {}, 1, 1},
        OfferCase{"SteppingBackToAnOwnedTaxi", [](GarageScene& s) { s.G().LeftArrowButton(); }, 0, -1},
        OfferCase{"SteppingOnToAnotherLockedTaxi", [](GarageScene& s) { s.G().RightArrowButton(); }, 1, 2},
        OfferCase{"BuyingIt",
                  [](GarageScene& s) {
                    s.rt_.Settings().SetInt("MyCoins", 1000000);
                    s.G().BuyTaxi();
                  },
                  0, -1},
        OfferCase{"UnlockingItByVideoWithAdsOffMeanwhile", [](GarageScene& s) { s.G().reward_Complete(); }, 0, -1},
        OfferCase{"LeavingTheGarage", [](GarageScene& s) { s.garage_.screen->SetActive(false); }, 0, -1}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(GarageScene, AnOfferWatchedAfterThePlayerMovedOnUnlocksTheOfferedTaxi) {
  RecordingGate& gate = Controller();
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));
  Run(1.3);
  ASSERT_EQ(gate.Count("rv inter offer"), 1);
  G().RightArrowButton();
  // This callback was handed over for taxi 1 and must keep to it, though taxi 2 is shown by now.
  // The buttons stay those of taxi 2, which is still locked.
  gate.rewards.front()();
  EXPECT_TRUE(Owned(1));
  EXPECT_FALSE(Owned(2));
  EXPECT_EQ(G().CarNumber, 2);
  EXPECT_TRUE(Shown(G().Buy));
  EXPECT_FALSE(Shown(G().btnSelect));
}

TEST_F(GarageScene, WithAdsOffTheVideoButtonUnlocksAtOnceAndNoOfferIsMade) {
  RecordingGate& gate = Controller(false);
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));
  Run(1.5);
  EXPECT_EQ(gate.Count("rv inter offer"), 0);
  EXPECT_TRUE(Shown(G().Rewared_Button)) << "a locked taxi shows its video button beside Buy";
  ASSERT_TRUE(Press("Unlock_Car_By_Rewarded"));
  EXPECT_TRUE(Owned(1));
  EXPECT_FALSE(Shown(G().Rewared_Button));
  EXPECT_EQ(gate.Count("rewarded"), 0);
  EXPECT_TRUE(Shown(G().btnSelect));
  EXPECT_FALSE(Shown(G().Buy));
  EXPECT_EQ(gate.Count("event Unlock_New_Car_By_Reward"), 1);
}

TEST_F(GarageScene, TheVideoButtonUnlocksOnlyOnceTheRewardedVideoIsWatched) {
  RecordingGate& gate = Controller();
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));
  ASSERT_TRUE(Press("Unlock_Car_By_Rewarded"));
  EXPECT_EQ(gate.Count("rewarded Reward"), 1);
  // The count above also takes in longer entries with the same beginning, so this one makes sure
  // that the request came without a failure callback.
  EXPECT_EQ(gate.Count("rewarded Reward +failed"), 0);
  EXPECT_EQ(gate.Count("event Unlock_Car_By_Ad_btn_pressed"), 1);
  EXPECT_FALSE(Owned(1));
  gate.rewards.back()();
  EXPECT_TRUE(Owned(1));
  EXPECT_EQ(gate.Count("event Unlock_New_Car_By_Reward"), 1);
}

TEST_F(GarageScene, WithoutAControllerTheVideoButtonAndTheOfferDoNothing) {
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));
  Run(1.5);
  G().Unlock_Car_By_Rewarded();
  EXPECT_FALSE(Owned(1));
}

TEST_F(GarageScene, ARewardedVideoForCoinsAddsFifty) {
  Open();
  // Stored after opening, so the reward has to add to the store and not to a balance read earlier:
  // 10 + 50 = 60.
  rt_.Settings().SetInt("MyCoins", 10);
  G().RewardedVideoAdShown();
  EXPECT_EQ(Coins(), 60);
  EXPECT_EQ(G().myCoinsTxt->Text(), "60");
}

}  // namespace
}  // namespace taxitest
