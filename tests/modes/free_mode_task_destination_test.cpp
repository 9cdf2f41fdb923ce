#include "modes/free_mode_task_destination.h"

#include <gtest/gtest.h>

#include "free_mode_fixture.h"

namespace taxi::freemodetest {
namespace {

// The free-mode taxi, spawned by the HUD at the start, driven into the destinations by moving it.
class TaskDestination : public FreeModeScene {
 protected:
  void SetUp() override {
    Build();
    Start();
    ASSERT_NE(Taxi(), nullptr);
    ASSERT_NE(Taxi()->FindChild("MyCar_Trig")->GetComponent<FreeModeTaskDestination>(), nullptr);
  }
  engine::SceneObject* CompletePanel() const { return enabler_->TaskCompleteBg.Get(); }
};

TEST_F(TaskDestination, OneRealSecondAfterTheFinishTheTaskEndsWithItsPanel) {
  enabler_->LevelEnabler();
  ASSERT_EQ(ActiveSetUp(), 1);
  DriveTo(Finish(1)->WorldPosition());
  // The wait is real time: a frozen game (the ad countdown all but stops it) still completes the task.
  rt_.SetTimeScale(0);
  Run(0.9);
  EXPECT_FALSE(CompletePanel()->ActiveSelf());
  EXPECT_EQ(ActiveSetUp(), 1);
  Run(0.2);
  EXPECT_TRUE(CompletePanel()->ActiveSelf());
  EXPECT_EQ(ActiveSetUp(), 0);
  EXPECT_EQ(trace_.Logged("FreeModeTaskDestination: task complete (Task_1)"), 1);
}

TEST_F(TaskDestination, ReachingTheFinishTwiceWithinASecondRunsBothCompletionSteps) {
  enabler_->LevelEnabler();
  DriveTo(Finish(1)->WorldPosition());
  Away();
  DriveTo(Finish(1)->WorldPosition());
  Run(0.95);  // the first step is due ~1 s after the first entry, the second 4 frames later
  EXPECT_TRUE(CompletePanel()->ActiveSelf());
  EXPECT_FALSE(Task(1)->ActiveSelf());
  EXPECT_EQ(trace_.Logged("task complete (Task_1)"), 1);
  CompletePanel()->SetActive(false);  // closed between the two steps: the second shows it again
  Run(0.2);
  EXPECT_TRUE(CompletePanel()->ActiveSelf());
  EXPECT_EQ(trace_.Logged("task complete (Task_1)"), 2);
  EXPECT_EQ(ActiveSetUp(), 0);
}

TEST_F(TaskDestination, TheSetUpThatHoldsTheFinishEndsNotTheOneTakenLast) {
  enabler_->LevelEnabler();
  enabler_->LevelEnabler();  // a second task taken while the first runs
  Task(1)->SetActive(true);
  ASSERT_EQ(Statics().LevelNo, 2);
  DriveTo(Finish(1)->WorldPosition());
  Run(1.2);
  EXPECT_FALSE(Task(1)->ActiveSelf());
  EXPECT_TRUE(Task(2)->ActiveSelf()) << "the task still running keeps its set-up";
  EXPECT_EQ(trace_.Logged("task complete (Task_1)"), 1);
}

TEST_F(TaskDestination, AFinishThatNoSetUpHoldsEndsTheCurrentTask) {
  engine::SceneObject& loose = rt_.CreateObject("LooseFinish");
  loose.SetTag("Finish");
  loose.SetWorldPosition({0, 0, 30});
  loose.AddComponent<engine::BoxCollider>(engine::Vec3{6, 4, 6}, engine::Vec3{0, 2, 0}, true);
  enabler_->LevelEnabler();
  DriveTo({0, 0, 30});
  enabler_->LevelEnabler();  // the current task when the step runs is set-up 2
  Run(1.2);
  EXPECT_TRUE(CompletePanel()->ActiveSelf());
  EXPECT_TRUE(Task(1)->ActiveSelf());
  EXPECT_FALSE(Task(2)->ActiveSelf());
}

TEST_F(TaskDestination, OtherVolumesAndAnInactiveSetUpEndNothing) {
  engine::SceneObject& coinLike = rt_.CreateObject("Volume");
  coinLike.SetTag("Coin_Other");
  coinLike.SetWorldPosition({0, 0, 30});
  coinLike.AddComponent<engine::BoxCollider>(engine::Vec3{6, 4, 6}, engine::Vec3{0, 2, 0}, true);
  enabler_->LevelEnabler();
  DriveTo({0, 0, 30});
  DriveTo(Finish(2)->WorldPosition());  // set-up 2 is not running: its volume is not there
  Run(1.2);
  EXPECT_FALSE(CompletePanel()->ActiveSelf());
  EXPECT_EQ(ActiveSetUp(), 1);
  EXPECT_EQ(trace_.Logged("task complete"), 0);
}

TEST_F(TaskDestination, ATaxiGoneBeforeTheSecondIsOverCompletesNothing) {
  enabler_->LevelEnabler();
  DriveTo(Finish(1)->WorldPosition());
  rt_.Destroy(*Taxi());
  Run(1.2);
  EXPECT_FALSE(CompletePanel()->ActiveSelf());
  EXPECT_EQ(ActiveSetUp(), 1);
}

}  // namespace
}  // namespace taxi::freemodetest
