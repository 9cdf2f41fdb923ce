/*
 * Checks the timed helpers of the cutscenes: delayed switching of objects, the tutorial overlay
 * shown once, and the text of the countdown clock. The delay tests fill the helper's lists while
 * its holder is inactive, then activate the holder, which starts the waits, and step real time
 * with Run. The overlay test works through the runtime's settings, where the flag is kept, and the
 * clock tests compare the text for a time left and a frame length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cutscenes/enable_object_after_delay.h"
#include "cutscenes/timer_utility.h"
#include "cutscenes/tutorial_game_controllers.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::EnableObjectAfterDelay;

// A helper on an inactive holder, with three targets; time runs at half speed to show the delays are real time.
class DelayedSwitches : public ::testing::Test {
 protected:
  DelayedSwitches() : rt_(Options()) {
    // The holder starts inactive so that a test can fill the lists first; the waits begin when it
    // is activated.
    holder_ = &rt_.CreateObject("Holder", nullptr, false);
    helper_ = &holder_->AddComponent<EnableObjectAfterDelay>();
    for (const char* name : {"A", "B", "C"}) targets_.push_back(&rt_.CreateObject(name, nullptr, false));
    rt_.SetTimeScale(0.5);
  }
  engine::Runtime::Options Options() {
    engine::Runtime::Options o;
    o.trace = &trace_;
    return o;
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame at 60 a second, so 0.95 s gives 57 frames even
    // if the product comes out slightly low.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  bool On(int i) { return targets_[static_cast<std::size_t>(i)]->ActiveSelf(); }

  // Declared before rt_ because Options hands its address to the runtime: members are built in
  // this order and destroyed in reverse, so the recorder outlives the runtime.
  Recorder trace_;
  engine::Runtime rt_;
  engine::SceneObject* holder_ = nullptr;
  EnableObjectAfterDelay* helper_ = nullptr;
  std::vector<engine::SceneObject*> targets_;
};

TEST_F(DelayedSwitches, EachObjectSwitchesAfterItsOwnDelayInRealTime) {
  targets_[2]->SetActive(true);
  // The empty reference in the middle is skipped but keeps its place, so the third object takes
  // the third delay, 2 s, and not the 9 s beside the gap.
  helper_->EnableObjects = {targets_[0], engine::ObjectRef{}, targets_[1]};
  helper_->EnableTime = {1, 9, 2};
  helper_->DisableObjects = {targets_[2]};
  helper_->DisableTime = {1.5f};
  holder_->SetActive(true);
  // At half speed a delay on scaled time would take 2 s for 1 s, and the check at 1.05 s would
  // fail.
  Run(0.95);
  EXPECT_FALSE(On(0));
  Run(0.1);
  EXPECT_TRUE(On(0));
  EXPECT_TRUE(On(2));
  Run(0.5);
  EXPECT_FALSE(On(2));
  EXPECT_FALSE(On(1));
  Run(0.5);
  EXPECT_TRUE(On(1));
}

TEST_F(DelayedSwitches, AnObjectListedTwiceTakesTheDelayOfEachOfItsPlaces) {
  // Switched on after 1 s, off after 2 s, on again after 3 s: the last place's delay counts.
  helper_->EnableObjects = {targets_[0], targets_[0]};
  helper_->EnableTime = {1, 3};
  helper_->DisableObjects = {targets_[0]};
  helper_->DisableTime = {2};
  holder_->SetActive(true);
  Run(1.05);
  EXPECT_TRUE(On(0));
  Run(1);
  EXPECT_FALSE(On(0));
  Run(1);
  EXPECT_TRUE(On(0)) << "the second place's own delay of 3 s, not the first place's again";
}

TEST_F(DelayedSwitches, AnObjectWithoutADelayIsLeftAsItIsAndLogged) {
  helper_->EnableObjects = {targets_[0], targets_[1]};
  helper_->EnableTime = {1};
  // The lists are matched by index: the second object has no entry in EnableTime, and 5 s is long
  // enough to show that no fallback delay is used.
  holder_->SetActive(true);
  Run(5);
  EXPECT_TRUE(On(0));
  EXPECT_FALSE(On(1));
  EXPECT_TRUE(trace_.Logged("\"B\" has no delay in EnableTime"));
}

TEST_F(DelayedSwitches, DeactivationEndsTheWaitsAndShowsTheOnHideObjectAndReactivationStartsAfresh) {
  helper_->EnableObjects = {targets_[0]};
  helper_->EnableTime = {2};
  helper_->isEnableObjectOnHide = true;
  helper_->EnableObjectOnHide = targets_[1];
  holder_->SetActive(true);
  Run(1.5);
  holder_->SetActive(false);
  // No frame runs between the deactivation and this check, so the object is shown within the
  // SetActive call itself.
  EXPECT_TRUE(On(1));
  // The wait had 0.5 s left, so these 2 s would have let it finish had it gone on.
  Run(2);
  EXPECT_FALSE(On(0)) << "its delay had not run out";
  holder_->SetActive(true);
  Run(1.9);
  EXPECT_FALSE(On(0)) << "the delay starts again from zero";
  Run(0.2);
  EXPECT_TRUE(On(0));
}

TEST_F(DelayedSwitches, NoOnHideObjectUnlessAskedFor) {
  helper_->EnableObjectOnHide = targets_[1];
  holder_->SetActive(true);
  holder_->SetActive(false);
  EXPECT_FALSE(On(1));
}

// The overlay on two scenes of one installation.
TEST(TutorialOverlay, ShowsOnTheFirstActivationOnlyAndStoresTheFlagWhenShown) {
  engine::Runtime rt;
  engine::SceneObject& first = rt.CreateObject("Tutorial");
  // Adding the component to an active object counts as its first activation, so the flag is stored
  // right here without a frame.
  first.AddComponent<taxi::tutorialGameControllers>();
  EXPECT_TRUE(first.ActiveSelf());
  EXPECT_EQ(rt.Settings().GetInt("TutorialFirstTime", 0), 1);
  first.SetActive(false);
  first.SetActive(true);
  EXPECT_FALSE(first.ActiveSelf()) << "the next activation hides it";
  // A new object in the same runtime reads the same stored flag, so it is hidden on its very first
  // activation.
  engine::SceneObject& later = rt.CreateObject("Tutorial2");
  later.AddComponent<taxi::tutorialGameControllers>();
  EXPECT_FALSE(later.ActiveSelf());
}

struct ClockCase {
  float seconds;
  double frame;
  const char* text;
};

TEST(SecToMin, MinutesAndSecondsOfTheTimeLeftAfterTheFrame) {
  // The frame is taken off first and the rest cut to whole seconds: 60 less 0.5 leaves 59.5 and
  // shows 59. A result below zero, as from 0.01 less 0.02, shows zero, and minutes run past 59, so
  // 6000 s gives 100.
  const ClockCase cases[] = {
      {0, 0, "00 : 00"},        {59.9f, 0, "00 : 59"},     {65.4f, 0, "01 : 05"},   {605, 0, "10 : 05"},
      {60.0f, 0.5, "00 : 59"},  {600.5f, 0.25, "10 : 00"}, {3599.9f, 0, "59 : 59"}, {6000, 0, "100 : 00"},
      {0.01f, 0.02, "00 : 00"}, {-3, 0, "00 : 00"},
  };
  for (const ClockCase& c : cases)
    EXPECT_EQ(taxi::TimerUtility::SecToMin(c.seconds, c.frame), c.text) << c.seconds << " less " << c.frame;
}

TEST(SecToMin, TakesTheFrameOfTheCurrentRuntime) {
  engine::Runtime rt;
  // The call below names neither runtime nor frame, so the 0.5 s of this frame must reach it
  // through the current runtime.
  rt.Frame(0.5);
  EXPECT_EQ(taxi::TimerUtility::SecToMin(60), "00 : 59");
}

}  // namespace
}  // namespace taxitest
