/*
 * Plays parking levels to a win or a loss and checks when each comes. The fill grows step by step
 * while the taxi covers the bay's corner volumes and ends in a win; touching an obstacle gives a
 * warning at once and the fail dialog two real seconds later. The tests place the taxi directly
 * instead of driving it, advance frames, and read the dialogs, the trace and the stored settings.
 * The first result stands, even while the fail dialog is still pending.
 */
#include <vector>

#include "modes/level_complete_handler.h"
#include "modes/level_fail_trigger.h"
#include "parking_fixture.h"
#include "platform/driving/chase_camera.h"
#include "platform/graphics/camera.h"
#include "platform/physics/physics_body.h"

namespace taxi::modestest {
namespace {

// Notes, at the start of every physics step, the fill and whether the complete dialog is up: what the previous
// step's trigger calls left behind.
class StepProbe : public engine::ComponentOf<StepProbe>, public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "StepProbe";
  struct Sample {
    float fill;
    bool complete;
  };
  engine::Ref<engine::ui::Image> filler;
  engine::ObjectRef dialog;
  std::vector<Sample> samples;

 protected:
  void OnPhysicsStep() override { samples.push_back({filler->FillAmount(), dialog->ActiveSelf()}); }
};

class ParkingLevel : public ParkingScene {};

TEST_F(ParkingLevel, TheStoredLevelRunsWithTheTaxiAtItsSpawnAndTheCameraOnIt) {
  Build(3);
  EXPECT_FALSE(Level(1).ActiveSelf());
  EXPECT_TRUE(Level(3).ActiveSelf());
  ASSERT_NE(Taxi(), nullptr);
  EXPECT_TRUE(Taxi()->ActiveInHierarchy());
  // The first child of a level is its spawn point; the obstacle test below relies on the same
  // order.
  const engine::Vec3 spawn = Level(3).Child(0)->WorldPosition();
  EXPECT_NEAR(Taxi()->WorldPosition().x, spawn.x, 0.5f);
  EXPECT_NEAR(Taxi()->WorldPosition().z, spawn.z, 0.5f);
  EXPECT_FALSE(Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic());
  EXPECT_EQ(hud_.chaseCamera->PlayerCar(), Taxi());
  auto* camera = hud_.driveCamera->FindChild("Camera")->GetComponent<engine::graphics::Camera>();
  EXPECT_FLOAT_EQ(camera->NearClipPlane(), 1.0f);
  EXPECT_FLOAT_EQ(camera->FarClipPlane(), 100.0f);
  EXPECT_FLOAT_EQ(Fill(), 0.0f);
}

struct TaxiCase {
  const char* name;
  std::optional<int> stored;
  const char* expected;  // template name; null: no taxi
};

class TaxiChoice : public ParkingScene, public testing::WithParamInterface<TaxiCase> {};

// The stored number counts from 0 and the template names from 1: 7 gives Taxi_8, and 8 would need
// a Taxi_9, which is not there. With nothing stored the result is Taxi_2, so the default number is
// 1.
TEST_P(TaxiChoice, SpawnsTheTemplateOneAboveTheStoredNumber) {
  Build(1, GetParam().stored);
  if (!GetParam().expected) {
    EXPECT_EQ(Taxi(), nullptr);
    EXPECT_TRUE(trace_.Logged("LevelSpawner: no vehicle template named Taxi_"));
    return;
  }
  ASSERT_NE(Taxi(), nullptr);
  EXPECT_EQ(Taxi()->Name(), GetParam().expected);
}

const TaxiCase kTaxiCases[] = {
    {"StoredZero", 0, "Taxi_1"},
    {"NoneStoredUsesTaxiOne", std::nullopt, "Taxi_2"},
    {"StoredSeven", 7, "Taxi_8"},
    {"NoSuchTemplate", 8, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, TaxiChoice, testing::ValuesIn(kTaxiCases),
                         [](const testing::TestParamInfo<TaxiCase>& i) { return std::string(i.param.name); });

TEST_F(ParkingLevel, TheFillReachesOneOnThe41stQualifyingStepAndTheLevelIsWonOnThe42nd) {
  Build(1);
  auto& probe = rt_.CreateObject("Probe").AddComponent<StepProbe>();
  probe.filler = Root().ParkingFiller;
  probe.dialog = hud_.levelCompleteDialog;
  ParkTaxi();
  Run(3);

  // Drops the samples from before the first qualifying step, so entry 0 belongs to step 1. A
  // sample with the dialog up is kept whatever its fill.
  std::vector<StepProbe::Sample> rising;
  for (const auto& s : probe.samples)
    if (s.fill > 0 || s.complete) rising.push_back(s);
  ASSERT_GE(rising.size(), 42u);
  float expected = 0;
  for (std::size_t i = 0; i < 40; ++i) {
    // Summed one step at a time because the comparison is exact, and a product with the step count
    // could round differently in float.
    expected += LevelCompleteHandler::kFillPerStep;
    EXPECT_EQ(rising[i].fill, expected) << "step " << i + 1;
    EXPECT_LT(rising[i].fill, 1.0f);
    EXPECT_FALSE(rising[i].complete);
  }
  // Entry 40 is the 41st step: the fill is full, but the dialog appears only one step later.
  EXPECT_EQ(rising[40].fill, 1.0f);
  EXPECT_FALSE(rising[40].complete);
  EXPECT_TRUE(rising[41].complete);

  EXPECT_TRUE(Handler()._isParked);
  EXPECT_FALSE(Bay().ActiveSelf());
  EXPECT_TRUE(Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic());
  EXPECT_FALSE(Root().ParkingFiller->Object().ActiveSelf());
  EXPECT_FALSE(Handler().arrow->ActiveSelf());
  EXPECT_EQ(rt_.Settings().GetInt("LevelUnlocked11", 0), 1);
  EXPECT_EQ(rt_.Settings().GetInt("MyCoins", 0), 100);
  EXPECT_FALSE(FailShown());
}

TEST_F(ParkingLevel, ATaxiOutsideACornerVolumeNeverFills) {
  Build(1);
  // Corner volumes of level 1 are 1.6 m across: 1 m off the centre leaves the far corners empty.
  ParkTaxi({1.0f, 0, 0});
  Run(2);
  EXPECT_FLOAT_EQ(Fill(), 0.0f);
  EXPECT_FALSE(CompleteShown());
  // Corner 2 is covered and corner 1 is not, so a partly covered bay does not even start the fill.
  EXPECT_TRUE(Handler().check2);
  EXPECT_FALSE(Handler().check1);
}

TEST_F(ParkingLevel, LiftingOneCornerPausesTheFillAndDrivingOutResetsIt) {
  Build(1);
  ParkTaxi();
  // Must catch the fill partway, neither empty nor full; the two asserts below guard this.
  Frames(15);
  const float before = Fill();
  ASSERT_GT(before, 0.0f);
  ASSERT_LT(before, 1.0f);

  engine::SceneObject& corner = *Bay().FindChild("Corner_3");
  const engine::Vec3 home = corner.Local().localPosition;
  corner.SetLocalPosition(home + engine::Vec3{0, 0, -5});
  // The fill may still grow until the moved corner registers that the taxi is gone, hence the
  // loose comparison here and the exact one 20 frames later.
  Frames(2);
  const float paused = Fill();
  EXPECT_GE(paused, before);
  Frames(20);
  EXPECT_FALSE(Handler().check3);
  EXPECT_EQ(Fill(), paused);
  EXPECT_TRUE(Root().ParkingFiller->Object().ActiveSelf());

  corner.SetLocalPosition(home);
  Frames(6);
  EXPECT_GT(Fill(), paused);

  // Twenty metres takes the taxi out of the whole bay. Unlike one empty corner, this sets the fill
  // back to 0 and hides it.
  ASSERT_TRUE(engine::PlaceCarAtRest(*Taxi(), Bay().WorldPosition() + engine::Vec3{0, 0, -20}, 0));
  Frames(3);
  EXPECT_FLOAT_EQ(Fill(), 0.0f);
  EXPECT_FALSE(Root().ParkingFiller->Object().ActiveSelf());
  EXPECT_FALSE(Handler().greenPark->ActiveSelf());
  EXPECT_FALSE(CompleteShown());
}

TEST_F(ParkingLevel, TouchingAnObstacleWarnsAtOnceAndFailsTwoRealSecondsLaterOnlyOnce) {
  Build(1);
  rt_.SetTimeScale(0.5);  // the wait is real time: the scaled clock would take 4 s
  TouchObstacle("crate_3");
  Frames(20);
  EXPECT_EQ(trace_.AudioPlays("audio/warning"), 1);
  EXPECT_EQ(Root().LevelResult(), Level_ParkingController::Result::Failed);
  // With the 20 frames before it this makes about 1.83 s since the taxi was dropped, still short
  // of the two seconds.
  Run(1.5);
  EXPECT_FALSE(FailShown());

  ASSERT_TRUE(engine::PlaceCarAtRest(*Taxi(), Level(1).Child(0)->WorldPosition(), 90));
  Frames(10);
  TouchObstacle("crate_3");
  // Brings the total to about 3 s, which is 1.5 s on the halved clock, so a dialog now shows that
  // the wait ignores the time scale. It would also be too early for a wait restarted by the second
  // touch, made about 2 s in.
  Run(1);
  EXPECT_TRUE(FailShown());
  Run(3);
  EXPECT_EQ(trace_.AudioPlays("audio/warning"), 1);
  EXPECT_EQ(trace_.AudioPlays("audio/jingle_level_fail"), 1);
  EXPECT_EQ(rt_.Settings().GetInt("LevelUnlocked11", 0), 0);
}

TEST_F(ParkingLevel, ASecondObstacleWarnsAgainButTheLevelFailsOnce) {
  Build(1);
  TouchObstacle("cone_1");
  Frames(20);
  TouchObstacle("crate_3");
  // Covers the second touch's own two seconds as well, in which no other fail jingle may play.
  Run(4);
  EXPECT_EQ(trace_.AudioPlays("audio/warning"), 2);
  EXPECT_EQ(trace_.AudioPlays("audio/jingle_level_fail"), 1);
  EXPECT_TRUE(FailShown());
}

TEST_F(ParkingLevel, ParkingWithinTheTwoSecondsOfATouchKeepsTheLevelLost) {
  Build(1);
  const int coins = rt_.Settings().GetInt("MyCoins", 0);
  TouchObstacle("crate_3");
  Frames(10);
  ParkTaxi();
  Run(1.5);
  // Shows that the parking itself was finished, so the complete dialog is missing because of the
  // earlier touch and not because of a half-filled bay. About 1.67 s have passed, so the fail
  // dialog is not due yet.
  EXPECT_TRUE(Handler()._isParked || !Bay().ActiveSelf());
  EXPECT_FALSE(CompleteShown());
  Run(1);
  EXPECT_TRUE(FailShown());
  EXPECT_FALSE(CompleteShown());
  EXPECT_EQ(rt_.Settings().GetInt("LevelUnlocked11", 0), 0);
  EXPECT_EQ(rt_.Settings().GetInt("MyCoins", 0), coins);
  EXPECT_EQ(trace_.AudioPlays("audio/jingle_level_complete"), 0);
}

TEST_F(ParkingLevel, ATouchAfterTheWinBringsNoFailure) {
  Build(1);
  ParkTaxi();
  Run(2);
  ASSERT_TRUE(CompleteShown());
  // The frozen taxi cannot touch anything: free it and drop it onto an obstacle.
  Taxi()->GetComponent<engine::PhysicsBody>()->SetKinematic(false);
  TouchObstacle("cone_1");
  Run(3);
  EXPECT_FALSE(FailShown());
  EXPECT_TRUE(CompleteShown());
  EXPECT_EQ(Root().LevelResult(), Level_ParkingController::Result::Complete);
}

TEST_F(ParkingLevel, AStoredLevelTheChapterLacksRunsNoLevel) {
  // The chapter has ten levels, so 11 is one too many. The build still succeeds, but no level is
  // switched on and no taxi is spawned.
  Build(11);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(Level(n).ActiveSelf()) << n;
  EXPECT_EQ(Taxi(), nullptr);
  EXPECT_TRUE(trace_.Logged("Level_ParkingController: no parking level 11"));
}

}  // namespace
}  // namespace taxi::modestest
