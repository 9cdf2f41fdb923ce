// State-machine animation: controllers, states, triggers and booleans.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "platform/media/animator.h"
#include "platform/media/animator_controller.h"

namespace enginetest {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using engine::media::Animator;
using engine::media::AnimatorController;
using engine::media::LoadAnimatorController;

// State names, triggers and timings in the tests below come from these content files. The angles
// and heights assume the 0.25 s frame that the frame counts are based on.
constexpr const char* kGate = "media/animator/gate";        // Closed <-> Open on triggers, 1 s pose tweens
constexpr const char* kBarrier = "media/animator/barrier";  // BarrierDown, BarrierUp; no transitions
constexpr const char* kEagle = "media/animator/eagle";      // Perched -> TakeOff -> Fly on booleans

class AnimatorTest : public MediaTest {
 protected:
  // Creates the Arm and Body that the poses and clips move, but sets no controller: each test
  // picks its own, and until then the animator has no state. The model is initialized first
  // because the others are attached to it.
  AnimatorTest()
      : model(rt.CreateObject("Gate")),
        arm(rt.CreateObject("Arm", &model)),
        body(rt.CreateObject("Body", &model)),
        animator(model.AddComponent<Animator>()) {}

  // Reads the local rotation, so only the gate's or barrier's pose on the arm counts, not the
  // placement of the model.
  float ArmDegrees() const { return DegreesAboutZ(arm.Local().localRotation); }

  SceneObject& model;
  SceneObject& arm;
  SceneObject& body;
  Animator& animator;
};

TEST_F(AnimatorTest, AControllerFromContentListsItsStatesParametersAndTransitions) {
  auto gate = LoadAnimatorController(rt, kGate);
  ASSERT_TRUE(gate);
  EXPECT_EQ(gate->defaultState, "Closed");
  // Parameter names are compared in any order, while transitions are indexed below, so their order
  // in the file is kept.
  EXPECT_THAT(gate->triggers, ::testing::UnorderedElementsAre("open", "close"));
  ASSERT_EQ(gate->states.size(), 2u);
  ASSERT_EQ(gate->transitions.size(), 2u);
  EXPECT_EQ(gate->transitions[0].from, "Closed");
  // A second load gives back the same controller object, so animators using one name share it.
  EXPECT_EQ(LoadAnimatorController(rt, kGate), gate);
  auto eagle = LoadAnimatorController(rt, kEagle);
  ASSERT_TRUE(eagle);
  EXPECT_THAT(eagle->bools, ::testing::UnorderedElementsAre("takeoff", "fly"));
}

TEST_F(AnimatorTest, MalformedControllersAreRefusedWithTheirReason) {
  std::string error;
  // Each case breaks one rule and keeps the rest valid, so the reason can be matched word for
  // word. The same string is reused because a refusal overwrites it.
  EXPECT_FALSE(AnimatorController::Parse("x", R"({"states": []})", &error));
  EXPECT_EQ(error, "a controller needs a states array with at least one state");
  EXPECT_FALSE(AnimatorController::Parse(
      "x", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "atEnd": true}]})", &error));
  EXPECT_EQ(error, "a transition to unknown state \"B\"");
  EXPECT_FALSE(AnimatorController::Parse(
      "x", R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B", "when": ["go"]}]})",
      &error));
  EXPECT_EQ(error, "no trigger named \"go\"");
  // With neither a condition nor atEnd, nothing would say when to leave the state, so the parser
  // refuses the transition.
  EXPECT_FALSE(AnimatorController::Parse(
      "x", R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})", &error));
  EXPECT_EQ(error, "a transition from \"A\" needs a condition or atEnd");
  EXPECT_FALSE(AnimatorController::Parse("x", R"({"states": [{"name": "A", "clip": "c", "pose": []}]})", &error));
  EXPECT_EQ(error, "state \"A\" has both a clip and a pose");
  EXPECT_FALSE(AnimatorController::Parse("x", R"({"states": [{"name": "A"}, {"name": "A"}]})", &error));
  EXPECT_EQ(error, "two states named \"A\"");
  // The default must be one of the listed states. Only the refusal is checked here, not its text.
  EXPECT_FALSE(AnimatorController::Parse("x", R"({"default": "Z", "states": [{"name": "A"}]})", &error));
  EXPECT_FALSE(AnimatorController::Parse("x", R"({"states": [{"name": "A", "pose": [], "ease": "Wobbly"}]})", &error));
  EXPECT_EQ(error, "unknown ease \"Wobbly\"");
  EXPECT_FALSE(animator.SetController("media/animator/none"));
  EXPECT_TRUE(Logged("Animator controller \"media/animator/none\" not found"));
}

TEST_F(AnimatorTest, TheDefaultStateIsEnteredAtOnceAndItsPoseSnaps) {
  // Turns the arm away from the Closed pose, so the zero below proves that the pose was applied.
  // No frame runs in this test: SetController alone enters the default state, and its pose is in
  // place without a tween, so the state counts as finished.
  arm.SetLocalRotation(Quat::FromEuler({0, 0, 30}));
  EXPECT_EQ(animator.CurrentState(), "");
  ASSERT_TRUE(animator.SetController(kGate));
  EXPECT_EQ(animator.CurrentState(), "Closed");
  EXPECT_NEAR(ArmDegrees(), 0.0f, 1e-3f);
  EXPECT_TRUE(animator.StateFinished());
}

TEST_F(AnimatorTest, ATriggerTakesItsTransitionAtTheNextStepAndTheNewPoseTweens) {
  animator.SetController(kGate);
  Frames(1);
  animator.SetTrigger("open");
  // Setting a trigger only records it. The state changes in the next step, so code that needs the
  // new state has to wait a frame.
  EXPECT_TRUE(animator.IsTriggerSet("open"));
  EXPECT_EQ(animator.CurrentState(), "Closed");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Open");
  EXPECT_FALSE(animator.IsTriggerSet("open")) << "consumed by the transition";
  // The frame that takes the transition does not count toward the new state's time. The 1 s tween
  // therefore starts at 0 degrees here, reaches 45 after two more frames and 90 after four.
  EXPECT_DOUBLE_EQ(animator.StateTime(), 0.0);
  EXPECT_NEAR(ArmDegrees(), 0.0f, 1e-3f);
  Frames(2);
  EXPECT_DOUBLE_EQ(animator.StateTime(), 0.5);
  EXPECT_NEAR(ArmDegrees(), 45.0f, 1e-3f);
  EXPECT_FALSE(animator.StateFinished());
  Frames(2);
  EXPECT_NEAR(ArmDegrees(), 90.0f, 1e-3f);
  EXPECT_TRUE(animator.StateFinished());

  animator.SetTrigger("close");
  // One frame goes to the transition and two to the tween: 0.5 s of 1 s brings the arm from 90
  // back to 45.
  Frames(3);
  EXPECT_EQ(animator.CurrentState(), "Closed");
  EXPECT_NEAR(ArmDegrees(), 45.0f, 1e-3f);
}

TEST_F(AnimatorTest, ATriggerWaitsForAStateThatUsesItAndResetTriggerClearsIt) {
  animator.SetController(kGate);
  // An unused trigger does not expire, so a trigger set too early fires later, when a state with a
  // matching transition is entered. ResetTrigger is the way to take it back.
  animator.SetTrigger("close");  // Closed has no use for it: it stays set
  Frames(3);
  EXPECT_EQ(animator.CurrentState(), "Closed");
  EXPECT_TRUE(animator.IsTriggerSet("close"));
  animator.SetTrigger("open");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Open");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Closed") << "the waiting close fires as soon as Open can take it";

  animator.SetTrigger("close");
  animator.ResetTrigger("close");
  // With close cleared, only open is left: the gate opens in the first frame and the other two
  // find nothing that would close it again.
  animator.SetTrigger("open");
  Frames(3);
  EXPECT_EQ(animator.CurrentState(), "Open");
}

TEST_F(AnimatorTest, AtMostOneTransitionRunsPerFrame) {
  animator.SetController(kGate);
  // Both conditions are met by the time Open is entered, yet close must wait for the following
  // frame. Chaining them in one step would end in Closed and Open would never be seen.
  animator.SetTrigger("open");
  animator.SetTrigger("close");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Open");
  EXPECT_TRUE(animator.IsTriggerSet("close"));
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Closed");
}

TEST_F(AnimatorTest, BooleansDriveTransitionsAndAnEndTransitionWaitsForItsClip) {
  ASSERT_TRUE(animator.SetController(kEagle));
  EXPECT_EQ(animator.CurrentState(), "Perched");
  Frames(1);
  ExpectNear(body.Local().localPosition, {0, 1, 0});  // idle: Body at y 1

  // Unlike a trigger, a boolean is not used up by its transition and holds until it is changed,
  // which is why it has to be set to false further down to leave Fly.
  animator.SetBool("takeoff", true);
  EXPECT_TRUE(animator.GetBool("takeoff"));
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "TakeOff");
  // The transition has a fade, so the new state is current at once while the old clip is still
  // blending out.
  EXPECT_TRUE(animator.IsInTransition());
  Frames(1);  // the 0.25 s fade is over; take_off is 0.25 s in (Body y 0.5)
  EXPECT_FALSE(animator.IsInTransition());
  ExpectNear(body.Local().localPosition, {0, 0.5f, 0});
  Frames(1);  // take_off ends (0.5 s)
  EXPECT_TRUE(animator.StateFinished());
  // Three frames after the clip's end the state has not moved: reaching the end is one condition
  // and fly the other, and both must hold.
  Frames(3);
  EXPECT_EQ(animator.CurrentState(), "TakeOff") << "the end transition also needs fly";

  animator.SetBool("fly", true);
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Fly");
  EXPECT_FALSE(animator.StateFinished()) << "a looping clip never finishes";

  // Clearing takeoff satisfies a transition that is not tied to a source state, so it can leave
  // Fly directly.
  animator.SetBool("takeoff", false);
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Perched") << "the any-state transition";
}

TEST_F(AnimatorTest, PlayEntersAStateByNameAndItsPoseTweensWithItsEase) {
  ASSERT_TRUE(animator.SetController(kBarrier));
  EXPECT_EQ(animator.CurrentState(), "BarrierDown");
  EXPECT_TRUE(animator.Play("BarrierUp"));
  EXPECT_EQ(animator.CurrentState(), "BarrierUp");
  // Play enters the state right away and uses up no frame, unlike a trigger, so one frame is
  // already 0.25 of the way. InOutSine gives about 0.146 there, or 11.7 degrees of 80, and exactly
  // half at 0.5.
  Frames(1);
  EXPECT_NEAR(ArmDegrees(), 80.0f * engine::EaseValue(engine::Ease::InOutSine, 0.25f), 1e-3f);
  Frames(1);
  EXPECT_NEAR(ArmDegrees(), 40.0f, 1e-3f);
  Frames(2);
  EXPECT_NEAR(ArmDegrees(), 80.0f, 1e-3f);
  EXPECT_TRUE(animator.CallOperation("Play", std::string("BarrierDown")));
  Frames(4);
  EXPECT_NEAR(ArmDegrees(), 0.0f, 1e-3f);
  // An unknown state gives false and a log line naming the model, here "Gate", the object the
  // component sits on.
  EXPECT_FALSE(animator.Play("BarrierSideways"));
  EXPECT_TRUE(Logged("Animator on \"Gate\": no state named \"BarrierSideways\""));
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsStillUntilEnabledAndKeepsTriggersSetMeanwhile) {
  animator.SetEnabled(false);
  // A disabled animator accepts the controller but enters no state. Triggers are still recorded
  // against the controller's list, so the controller has to be set before the trigger.
  animator.SetController(kGate);
  EXPECT_EQ(animator.CurrentState(), "");
  animator.SetTrigger("open");
  Frames(2);
  EXPECT_EQ(animator.CurrentState(), "");
  animator.SetEnabled(true);  // the gate's controller is switched on, then fires "open" (the order does not matter)
  // Enabling enters the default state within the call. The kept trigger is then taken by the next
  // frame, as it would be on a running animator.
  EXPECT_EQ(animator.CurrentState(), "Closed");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Open");
}

TEST_F(AnimatorTest, DeactivationForgetsTheStateAndTriggersButKeepsBooleans) {
  animator.SetController(kEagle);
  animator.SetBool("fly", true);
  animator.SetBool("takeoff", true);
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "TakeOff");
  model.SetActive(false);
  EXPECT_EQ(animator.CurrentState(), "");
  // Booleans describe a lasting condition and survive deactivation, while the state and pending
  // triggers are dropped. After reactivation the machine starts at Perched, and the kept takeoff
  // moves it on one frame later.
  EXPECT_TRUE(animator.GetBool("fly"));
  EXPECT_FALSE(animator.Play("Fly"));
  model.SetActive(true);
  EXPECT_EQ(animator.CurrentState(), "Perched");
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "TakeOff");

  animator.SetController(kGate);
  // No frame runs between setting the trigger and deactivating, so no transition can have used it
  // up. Only the deactivation explains its being gone.
  animator.SetTrigger("open");
  model.SetActive(false);
  model.SetActive(true);
  EXPECT_FALSE(animator.IsTriggerSet("open"));
}

TEST_F(AnimatorTest, UnknownParametersAreLoggedAndIgnored) {
  animator.SetController(kGate);
  animator.SetTrigger("takeoff");
  // "open" exists in this controller, but as a trigger. The two kinds are looked up separately, so
  // using a name as the wrong kind is logged and changes nothing.
  animator.SetBool("open", true);
  EXPECT_FALSE(animator.IsTriggerSet("takeoff"));
  EXPECT_FALSE(animator.GetBool("open"));
  EXPECT_TRUE(Logged("Animator on \"Gate\": no trigger named \"takeoff\""));
  EXPECT_TRUE(Logged("Animator on \"Gate\": no bool named \"open\""));
  EXPECT_TRUE(animator.CallOperation("SetTrigger", std::string("open")));
  EXPECT_TRUE(animator.IsTriggerSet("open"));
  EXPECT_TRUE(animator.CallOperation("ResetTrigger", std::string("open")));
  EXPECT_FALSE(animator.IsTriggerSet("open"));
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsTheMachineUnlessItRunsOnUnscaledTime) {
  animator.SetController(kGate);
  animator.SetTrigger("open");
  rt.SetTimeScale(0);
  // Conditions are checked even when no time passes, so the gate enters Open, but its state time
  // stays at 0 and the tween does not move.
  Frames(3);
  EXPECT_EQ(animator.CurrentState(), "Open") << "transitions still run";
  EXPECT_NEAR(ArmDegrees(), 0.0f, 1e-3f);
  animator.SetUnscaledTime(true);
  Frames(2);
  // The tween begins from the moment of the switch: two frames give 0.5 s and 45 degrees. The
  // three held frames add nothing.
  EXPECT_NEAR(ArmDegrees(), 45.0f, 1e-3f);
}

TEST_F(AnimatorTest, ACopyStartsFromItsControllersDefaultState) {
  animator.SetController(kGate);
  animator.SetTrigger("open");
  Frames(1);
  SceneObject& copy = rt.Copy(model);
  auto* c = copy.GetComponent<Animator>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Controller(), animator.Controller());
  // The copy has its controller and is in the default state without a frame having run. The
  // original's current state is not carried over, and copying leaves the original in Open.
  EXPECT_EQ(c->CurrentState(), "Closed");
  EXPECT_EQ(animator.CurrentState(), "Open");
}

}  // namespace
}  // namespace enginetest
