/*
 * Plays rides through a built scene and checks what the level flow does at each stage: a level
 * switching on, boarding, delivery, and an early end for a named reason. A ride goes Build, then
 * StartLevel, then Board or DriveInto, since those last two move the taxi that starting a level
 * brings in. Outcomes are read from the event trace, which grows from the start of the scene until
 * Clear, from the active flags of scene objects, and from fields of the flow and the HUD. Two
 * parameterised suites repeat the ride per kind of fare and per end reason.
 */
#include "ride/level_controller.h"

#include <gtest/gtest.h>

#include "ride/customer_handler.h"
#include "ride/fleeing_car_pace.h"
#include "ride_scene_fixture.h"

namespace taxi::ridetest {
namespace {

using LevelFlow = RideScene;

// Level 3 has neighbours on both sides, so a flow that picks the first level or leaves others on
// would fail. Shown reads an object's own flag, not its parents', which is why the pickups
// container and its first point are checked apart from the level.
TEST_F(LevelFlow, SetTheLevelActivatesOnlyTheCurrentLevelWithItsFirstPickup) {
  Build(3);
  // Build has already stepped one frame, so this zero shows that subscribing alone announces
  // nothing.
  EXPECT_EQ(trace_.Count("LevelHasSet"), 0) << "idle until SetTheLevel";
  StartLevel();
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(Shown(Level(n)), n == 3) << "Level_" << n;
  engine::SceneObject& pickups = *Level(3).Child(1);
  EXPECT_TRUE(Shown(pickups));
  EXPECT_TRUE(Shown(*pickups.Child(0)));
  EXPECT_FALSE(Shown(*Level(3).Child(2))) << "drop-off points wait for the passenger";
  ASSERT_EQ(trace_.Count("LevelHasSet"), 1);
  EXPECT_EQ(trace_.Raises("LevelHasSet")[0][0], "Level_3");
  ASSERT_NE(Taxi(), nullptr);
  EXPECT_LT(engine::Vec3::Distance(Taxi()->WorldPosition(), Level(3).Child(0)->WorldPosition()), 0.5f);
}

// Level(2) goes by child position, so it still finds the renamed object. The position decides that
// a level 2 exists and is announced, while the name decides what is switched on, so the two
// results differ here.
TEST_F(LevelFlow, AMisnamedLevelIsSwitchedOffEvenAtItsPosition) {
  Build(2);
  Level(2).SetName("Level_Two");
  StartLevel();
  EXPECT_FALSE(Shown(Level(2)));
  EXPECT_EQ(trace_.Count("LevelHasSet"), 1) << "it is still the level at position 2";
}

TEST_F(LevelFlow, ALevelNumberWithoutALevelAnnouncesNothing) {
  // The test document holds six levels, so position 11 has no child. No taxi is brought in either,
  // which is why nothing here may call DriveInto.
  Build(11);
  StartLevel();
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(Shown(Level(n)));
  EXPECT_EQ(trace_.Count("LevelHasSet"), 0);
  EXPECT_EQ(Taxi(), nullptr);
  EXPECT_EQ(trace_.Logged("level 11 is missing"), 1);
}

TEST_F(LevelFlow, AnOrdinaryFareRunsFromPickupToTheCompleteDialog) {
  Build(1);
  StartLevel();
  DriveInto(Point(1, 1, 0));
  EXPECT_EQ(trace_.Count("ReachedCustomer"), 1);
  EXPECT_FALSE(Shown(hud_->DriveCanvas)) << "controls hidden for the boarding";
  EXPECT_FALSE(Shown(*Level(1).Child(1)));
  ASSERT_EQ(trace_.Count("PlayCutScene"), 1);
  // An ordinary passenger may be any of three kinds, so the one picked is kept to check that the
  // leaving scene shows the same kind. The second argument of the event is true for boarding and
  // false for leaving.
  const std::string kind = trace_.Raises("PlayCutScene")[0][0];
  EXPECT_TRUE(kind == "boy" || kind == "girl" || kind == "lady") << kind;
  EXPECT_EQ(trace_.Raises("PlayCutScene")[0][1], true);
  EXPECT_TRUE(TaxiBody().IsKinematic()) << "held for the boarding scene";

  // DriveInto has already stepped three frames, so 4.8 s is chosen to stay just short of the 5 s.
  // The next 0.3 s brings the wait to at least 5.1 s.
  Run(4.8);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 0) << "boarding takes 5 s of game time";
  Run(0.3);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 1);
  EXPECT_FALSE(TaxiBody().IsKinematic());
  EXPECT_TRUE(Shown(*Level(1).Child(2)));
  EXPECT_EQ(trace_.Count("InHurrySound"), 1) << "the pickup is marked in a hurry";
  EXPECT_EQ(trace_.Count("InitiateOtherVehicle"), 1);
  EXPECT_FALSE(Shown(vmc_->vehicles[8]) || Shown(vmc_->vehicles[9])) << "no second car for an ordinary fare";

  DriveInto(Point(1, 2, 0));
  EXPECT_EQ(trace_.Count("ReachedDestination"), 1);
  ASSERT_EQ(trace_.Count("PlayCutScene"), 2);
  EXPECT_EQ(trace_.Raises("PlayCutScene")[1][0], kind);
  EXPECT_EQ(trace_.Raises("PlayCutScene")[1][1], false);
  EXPECT_TRUE(Flow().customerReached);
  EXPECT_FALSE(Shown(*Level(1).Child(2)));
  EXPECT_FALSE(Shown(*Taxi())) << "the leaving scene hides the taxi";
  EXPECT_FALSE(Shown(hud_->DriveCamera));
  EXPECT_TRUE(hud_->islevelcomplete);
}

// One row per kind of fare, filled by position, so the order of the fields must match the table
// below. With secondCar at -1 the chase, lead and pace fields are not compared at all.
struct KindCase {
  const char* name;
  int level;
  const char* kind;
  std::vector<std::string> cues;  // sound events at boarding, in order
  int secondCar;                  // vehicles entry brought in, -1 for none
  bool chases;
  bool leads;       // drives ahead to the drop-off (else after the taxi)
  float cruiseKmh;  // the second car's (top) pace: the level's own when it gives one, else the car's
};

class LevelFlowByKind : public RideScene, public ::testing::WithParamInterface<KindCase> {};

TEST_P(LevelFlowByKind, BoardingPlaysTheKindsCuesAndBringsItsSecondCar) {
  const KindCase& c = GetParam();
  Build(c.level);
  StartLevel();
  Board(c.level);
  EXPECT_EQ(trace_.Raises("PlayCutScene")[0][0], c.kind);
  // The trace has not been cleared since the scene began, so an exact match also proves that no
  // other sound was raised before boarding. A bool argument becomes a suffix: GamePlayNormalSound
  // raised with false is listed as GamePlayNormalSound:off, while KeepQuiteSound has no argument
  // and stays bare.
  std::vector<std::string> cues;
  for (const auto& r : trace_.records)
    if (r["kind"] == "hub" && r["hub"] == "SoundDelegate") {
      std::string cue = r["event"];
      if (!r["args"].empty()) cue += r["args"][0].get<bool>() ? ":on" : ":off";
      cues.push_back(cue);
    }
  EXPECT_EQ(cues, c.cues);
  // Both second cars are looked at in every row, so a wrong or extra one shows up. For -1 neither
  // entry matches, and both must stay hidden.
  for (int entry : {8, 9}) {
    engine::SceneObject& car = *vmc_->vehicles[static_cast<std::size_t>(entry)];
    EXPECT_EQ(Shown(car), entry == c.secondCar) << "entry " << entry;
    if (entry != c.secondCar) continue;
    EXPECT_EQ(vmc_->otherVehicleGO.Get(), &car);
    EXPECT_LT(engine::Vec3::Distance(car.WorldPosition(), Level(c.level).Child(3)->WorldPosition()), 1.0f);
    auto* driver = car.GetComponent<engine::AIDriver>();
    EXPECT_EQ(driver->Chase(), c.chases);
    EXPECT_EQ(driver->Target(), c.leads ? &Point(c.level, 2, 0) : Taxi());
    // Leading and having a FleeingCarPace must go together, so each branch checks the flag against
    // the component found. The expected speed is read from that component for a leading car and
    // from the driver's own settings for a following one.
    if (auto* pace = car.GetComponent<FleeingCarPace>()) {
      EXPECT_TRUE(c.leads);
      EXPECT_EQ(pace->taxi.Get(), Taxi());
      EXPECT_EQ(pace->TopKmh(), c.cruiseKmh);
    } else {
      EXPECT_FALSE(c.leads);
      EXPECT_EQ(driver->GetSettings().cruiseKmh, c.cruiseKmh);
    }
  }
}

// Spy and cop fares bring entry 9, which heads for the drop-off ahead of the taxi. A criminal fare
// brings entry 8, which has the taxi itself as its target.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LevelFlowByKind,
    ::testing::Values(KindCase{"Spy",
                               2,
                               "spy",
                               {"KeepQuiteSound", "GamePlayNormalSound:off", "GamePlayCriminalChaseSound:on"},
                               9,
                               true,
                               true,
                               36},
                      KindCase{"Criminal",
                               3,
                               "criminal",
                               {"GoGoSound", "GamePlayNormalSound:off", "GamePlayPoliceChaseSound:on"},
                               8,
                               true,
                               false,
                               30},
                      KindCase{"Cop",
                               4,
                               "cop",
                               {"CatchCarSound", "GamePlayNormalSound:off", "GamePlayCriminalChaseSound:on"},
                               9,
                               true,
                               true,
                               60},
                      KindCase{"NoKindFlag", 6, "", {}, -1, false, false, 0}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

struct ReasonCase {
  const char* name;
  int level;
  const char* reason;
  std::vector<std::string> screens;  // GameDelegates events the reason raises
  bool won;
  const char* failReason;  // what the level failed dialog says; empty: no failed dialog
};

class LevelEndReasons : public RideScene, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(LevelEndReasons, AReasonEndsTheObjectivesAndRaisesItsScreen) {
  const ReasonCase& c = GetParam();
  Build(c.level);
  StartLevel();
  Board(c.level);
  // Boarding raised events and a cut scene of its own. Dropping them makes the checks below cover
  // just what follows from the reason.
  trace_.Clear();
  LevelDelegates::Instance()->TimerOver(c.reason);
  std::vector<std::string> screens;
  for (const auto& r : trace_.records)
    if (r["kind"] == "hub" && r["hub"] == "GameDelegates") screens.push_back(r["event"]);
  EXPECT_EQ(screens, c.screens);
  EXPECT_FALSE(Shown(*Level(c.level).Child(1)));
  EXPECT_FALSE(Shown(*Level(c.level).Child(2)));
  EXPECT_EQ(Flow().customerReached, c.won);
  EXPECT_TRUE(Flow().timeOver);
  EXPECT_EQ(hud_->levelFailReason, c.failReason);
  // The first character of an empty text is its terminating zero, so rows without a failed dialog
  // expect no jingle.
  EXPECT_EQ(trace_.Count("LevelFailSound"), *c.failReason ? 1 : 0) << "the failed dialog plays its jingle";
  if (c.won) {
    EXPECT_EQ(trace_.Raises("ManageCoinBar")[0][0], 100);
    EXPECT_FALSE(Shown(Level(c.level))) << "the success dialog switches the level objects off";
  }

  // Ended or won: the drop-off no longer counts.
  Level(c.level).SetActive(true);
  // The end has switched these objects off. They are switched on again so that the taxi meets an
  // active trigger and the flow itself has to ignore the arrival; otherwise the checks would pass
  // without testing that. A currentPoint still at 0 shows that no delivery was counted.
  Level(c.level).Child(2)->SetActive(true);
  DriveInto(Point(c.level, 2, 0));
  EXPECT_EQ(trace_.Count("PlayCutScene"), 0);
  EXPECT_EQ(Flow().currentPoint, 0);
}

// The dialog text follows the level as well as the reason: "criminal" reads "The criminal escaped"
// in levels 2 and 4 but "Busted by the police" in level 3. The "fuel" row shows that an unknown
// reason still ends the objectives, though it raises no screen and opens no dialog.
INSTANTIATE_TEST_SUITE_P(
    Reasons, LevelEndReasons,
    ::testing::Values(
        // A failed fare's dialog logs the failure (ride mode) inside the screen event's step.
        ReasonCase{"LostInSpyLevel", 2, "lost", {"ShowCriminalLostScreen", "LogTheEvent"}, false, "The spy got away"},
        ReasonCase{
            "LostInCopLevel", 4, "lost", {"ShowCriminalLostScreen", "LogTheEvent"}, false, "The criminal escaped"},
        ReasonCase{
            "BustedInCriminalLevel", 3, "busted", {"ShowBustedScreen", "LogTheEvent"}, false, "Busted by the police"},
        ReasonCase{"CriminalInSpyLevel",
                   2,
                   "criminal",
                   {"ShowCriminalEscapedScreen", "LogTheEvent"},
                   false,
                   "The criminal escaped"},
        ReasonCase{"CriminalInCopLevel", 4, "criminal", {"LogTheEvent"}, false, "The criminal escaped"},
        ReasonCase{"CriminalInCriminalLevel", 3, "criminal", {"LogTheEvent"}, false, "Busted by the police"},
        ReasonCase{"UnknownReason", 2, "fuel", {}, false, ""},
        ReasonCase{"CaughtInCopLevel",
                   4,
                   "caught",
                   // The HUD's complete dialog logs the success inside the first event.
                   {"ShowLevelSuccessDialog", "LogTheEvent", "ManageCoinBar", "StopTimerAnim"},
                   true,
                   ""}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

TEST_F(LevelFlow, BustedRaisesItsScreenAgainOnEveryRepeat) {
  Build(3);
  StartLevel();
  Board(3);
  LevelDelegates* level = LevelDelegates::Instance();
  level->TimerOver("busted");
  level->TimerOver("busted");
  EXPECT_EQ(trace_.Count("ShowBustedScreen"), 2) << "each repeat raises the screen again";
  EXPECT_EQ(trace_.Count("LevelFailSound"), 1) << "the failed dialog opens once";
  EXPECT_FALSE(Flow().customerReached);
}

TEST_F(LevelFlow, CaughtAfterTheLastDeliveryChangesNothing) {
  Build(4);
  StartLevel();
  Board(4);
  DriveInto(Point(4, 2, 0));
  // The delivery must have counted first, or the reasons below would be tested against a ride
  // still under way. timeOver staying false then shows that neither reason was acted on.
  ASSERT_TRUE(Flow().customerReached);
  trace_.Clear();
  LevelDelegates::Instance()->TimerOver("caught");
  LevelDelegates::Instance()->TimerOver("lost");
  EXPECT_EQ(trace_.Count("ShowLevelSuccessDialog"), 0);
  EXPECT_EQ(trace_.Count("ShowCriminalLostScreen"), 0);
  EXPECT_FALSE(Flow().timeOver);
}

TEST_F(LevelFlow, TwoPassengersAreFetchedOneAfterTheOther) {
  Build(5);
  StartLevel();
  engine::SceneObject& pickups = *Level(5).Child(1);
  engine::SceneObject& dropoffs = *Level(5).Child(2);
  engine::SceneObject& arrow = *vmc_->arrow.Get();
  // A dot product above 0.99 between unit vectors means the arrow points within about 8 degrees of
  // the target. The arrow needs a frame to turn, hence Frames(1) before each use.
  auto aimsAt = [&](engine::SceneObject& point) {
    const engine::Vec3 to = (point.WorldPosition() - arrow.WorldPosition()).Normalized();
    return engine::Vec3::Dot(arrow.Forward(), to) > 0.99f;
  };
  Frames(1);
  EXPECT_TRUE(aimsAt(*pickups.Child(0)));

  // Board reads currentPoint when called, so the same call goes to pickup 0 here and to pickup 1
  // after the first delivery.
  Board(5);
  EXPECT_TRUE(Shown(*dropoffs.Child(0)));
  EXPECT_FALSE(Shown(*dropoffs.Child(1)));
  Frames(1);
  EXPECT_TRUE(aimsAt(*dropoffs.Child(0)));

  DriveInto(*dropoffs.Child(0));
  EXPECT_FALSE(Flow().customerReached) << "one of two deliveries";
  EXPECT_EQ(trace_.Count("PlayCutScene"), 1) << "no leaving scene yet";
  EXPECT_TRUE(Shown(*Taxi()));
  // The next fare waits at the second pickup point.
  EXPECT_TRUE(Shown(pickups));
  EXPECT_FALSE(Shown(*pickups.Child(0)));
  EXPECT_TRUE(Shown(*pickups.Child(1)));
  EXPECT_FALSE(Shown(dropoffs));
  EXPECT_FALSE(vmc_->isCustomerInTaxi);
  Frames(1);
  EXPECT_TRUE(aimsAt(*pickups.Child(1)));

  Board(5);
  EXPECT_EQ(trace_.Count("CustomerInTaxi"), 2);
  EXPECT_FALSE(Shown(*dropoffs.Child(0)));
  EXPECT_TRUE(Shown(*dropoffs.Child(1)));
  Frames(1);
  EXPECT_TRUE(aimsAt(*dropoffs.Child(1)));

  DriveInto(*dropoffs.Child(1));
  EXPECT_TRUE(Flow().customerReached);
  // The last scene is the leaving one, raised just for the final delivery. The first delivery
  // raised none.
  EXPECT_EQ(trace_.Raises("PlayCutScene").back()[1], false);
  EXPECT_TRUE(hud_->islevelcomplete);
}

}  // namespace
}  // namespace taxi::ridetest
