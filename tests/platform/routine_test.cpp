// Timed routines: waits on scaled and real time, frames and conditions, nesting, and their end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "lifecycle_probe.h"
#include "platform/scheduler.h"

namespace enginetest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The fixture for timed routines: a test starts a probe's routines, steps the runtime, then
// compares what was logged, in which frame, and which routines still run. `log` holds the order of
// messages, `frameOf` the frame number a message came in, and `rt.Routines()` says whether a
// handle is still running. The expected frame numbers rest on 60 steps a second and on the first
// step being frame 1.
class Routines : public EngineTest {};

TEST_F(Routines, RoutineRunsAtOnceUpToItsFirstWait) {
  Probe& p = StampedProbe("p");
  engine::RoutineHandle h = p.StartRoutine(p.Outer("x"));
  EXPECT_TRUE(h);
  // No step has run yet: StartRoutine itself carries the outer routine into the nested one and on
  // to the inner wait.
  EXPECT_THAT(log, ElementsAre("p:x outer start", "p:x inner start"));
  EXPECT_TRUE(rt.Routines().IsRunning(h));
}

TEST_F(Routines, NestedRoutineRunsToItsEndBeforeTheOuterOneGoesOn) {
  Probe& p = StampedProbe("p");
  engine::RoutineHandle h = p.StartRoutine(p.Outer("x"));
  Run(10);
  EXPECT_THAT(Matching(log, "p:x"),
              ElementsAre("p:x outer start", "p:x inner start", "p:x inner waited", "p:x inner end", "p:x outer end"));
  EXPECT_EQ(frameOf["x inner waited"], 3);  // 0.05 s at 60 frames a second
  // The inner routine waits once more after its 0.05 s, which puts its end one frame after frame
  // 3.
  EXPECT_EQ(frameOf["x inner end"], 4);
  EXPECT_EQ(frameOf["x outer end"], 4) << "the outer routine goes on in the same step the inner one ends";
  EXPECT_FALSE(rt.Routines().IsRunning(h));
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(Routines, NextFrameResumesAtTheNextFramesRoutineStepOncePerFrame) {
  Probe& p = StampedProbe("p");
  p.StartRoutine(p.EachFrame(3, "t"));
  EXPECT_THAT(Matching(log, "p:t"), IsEmpty());
  // The full list fixes where routines resume within a frame: after "frame" and before "late".
  EXPECT_THAT(Step(), ElementsAre("p:first", "p:frame", "p:t0", "p:late")) << "after the every-frame calls";
  EXPECT_THAT(Matching(Step(), "p:t"), ElementsAre("p:t1"));
  EXPECT_THAT(Matching(Step(), "p:t"), ElementsAre("p:t2"));
  // Three ticks were asked for and given; the extra frames show that the routine ended with them.
  EXPECT_THAT(Matching(Run(3), "p:t"), IsEmpty());
}

TEST_F(Routines, ZeroSecondWaitResumesAtTheNextFrame) {
  Probe& p = StampedProbe("p");
  p.StartRoutine(p.WaitScaled(0, "scaled"));
  // A negative wait counts as zero, and zero still means the next frame, never the same run.
  p.StartRoutine(p.WaitReal(-1, "real"));
  EXPECT_THAT(log, IsEmpty());
  Step();
  EXPECT_EQ(frameOf["scaled"], 1);
  EXPECT_EQ(frameOf["real"], 1);
}

TEST_F(Routines, WaitUntilIsFirstCheckedAtTheNextFrameThenOncePerFrame) {
  Probe& p = StampedProbe("p");
  bool ready = true;
  int checks = 0;
  // The condition already holds here, so a check made at the start would finish the routine
  // without any frame. The comma expression counts a check each time it is evaluated.
  p.StartRoutine(p.Until([&] { return ++checks, ready; }, "already"));
  EXPECT_EQ(checks, 0) << "not checked when it starts";
  EXPECT_THAT(log, IsEmpty());
  Step();
  EXPECT_EQ(frameOf["already"], 1);

  // Both conditions capture these variables by reference; resetting them is sound because the
  // first routine has already ended.
  ready = false;
  checks = 0;
  p.StartRoutine(p.Until([&] { return ++checks, ready; }, "later"));
  Run(3);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(frameOf.count("later"), 0u);
  ready = true;
  Step();
  // One step, then three with the condition false, then this one: frame 5.
  EXPECT_EQ(frameOf["later"], 5);
  Run(2);
  EXPECT_EQ(checks, 4) << "no more checks once resumed";
}

TEST_F(Routines, ScaledWaitEndsAfterItsSecondsOfScaledTime) {
  Probe& p = StampedProbe("p");
  p.StartRoutine(p.WaitScaled(0.5, "half"));
  // Set after the wait began but before any frame: the wait adds up each frame's scaled time, here
  // 0.5/60 s, so 0.5 s takes 60 frames.
  rt.SetTimeScale(0.5);
  Run(120);
  EXPECT_EQ(frameOf["half"], 60) << "0.5 s of scaled time is 1 s of real time at scale 0.5";
}

TEST_F(Routines, AtTimeScaleZeroRealTimeWaitsFinishAndScaledOnesDoNot) {
  Probe& p = StampedProbe("p");
  rt.SetTimeScale(0);
  p.StartRoutine(p.WaitReal(0.5, "real"));
  p.StartRoutine(p.WaitScaled(0.5, "scaled"));
  Run(120);
  // Real time runs on at scale 0: 0.5 s at 60 frames a second is 30 frames.
  EXPECT_EQ(frameOf["real"], 30);
  EXPECT_EQ(frameOf.count("scaled"), 0u);
  EXPECT_EQ(rt.Routines().RunningCount(), 1u);
  rt.SetTimeScale(1);
  Run(30);
  // 120 frozen frames add nothing; the whole 0.5 s is counted in the 30 frames after them, hence
  // 150.
  EXPECT_EQ(frameOf["scaled"], 150) << "frozen time does not count towards the wait";
}

TEST_F(Routines, RoutinesEndWhenTheirObjectIsDeactivatedWhileDelayedCallsSurvive) {
  auto& parent = rt.CreateObject("parent");
  Probe& p = AddProbe(rt.CreateObject("child", &parent), "p");
  engine::RoutineHandle h = p.StartRoutine(p.WaitScaled(0.1, "routine"));
  // A hundred ticks outlast the test, so only the deactivation can end this routine early.
  engine::RoutineHandle ticks = p.StartRoutine(p.EachFrame(100, "tick"));
  p.CallLater("Ping", 0.1);
  Step();
  parent.SetActive(false);  // an ancestor's deactivation counts
  EXPECT_FALSE(rt.Routines().IsRunning(h));
  EXPECT_FALSE(rt.Routines().IsRunning(ticks));
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
  EXPECT_TRUE(p.IsCallPending("Ping"));
  log.clear();
  // The delayed call needs about 6 frames of its 0.1 s, so ten are enough. "p:Ping" stands alone
  // in the log because an inactive object gets no every-frame calls.
  Run(10);
  EXPECT_THAT(log, ElementsAre("p:Ping"));
  parent.SetActive(true);
  log.clear();
  // Ten frames exceed what was left of the 0.1 s wait, so a routine that had merely been paused
  // would show up here.
  Run(10);
  EXPECT_THAT(Matching(log, "p:tick"), IsEmpty()) << "reactivation does not bring routines back";
  EXPECT_THAT(log, Not(Contains("p:routine")));
}

TEST_F(Routines, RoutinesGoOnWhenOnlyTheComponentIsDisabled) {
  Probe& p = StampedProbe("p");
  engine::RoutineHandle h = p.StartRoutine(p.EachFrame(3, "tick"));
  p.StartRoutine(p.WaitScaled(0.03, "wait"));
  p.SetEnabled(false);
  EXPECT_TRUE(rt.Routines().IsRunning(h));
  Run(3);
  EXPECT_THAT(Matching(log, "p:tick"), ElementsAre("p:tick0", "p:tick1", "p:tick2"));
  // One frame is 0.0167 s, short of 0.03; two are 0.0333, so the wait ends in frame 2.
  EXPECT_EQ(frameOf["wait"], 2);
  EXPECT_FALSE(rt.Routines().IsRunning(h));
}

TEST_F(Routines, RoutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
  Probe& p = StampedProbe("p");
  Probe& other = AddProbe(p.Object(), "other");
  p.StartRoutine(p.DeactivatesItself("x"));
  other.StartRoutine(other.EachFrame(5, "other tick"));  // due in the same step, after the deactivation
  log.clear();
  // Deactivation does not cut off a routine in the middle of its run: it goes on to its next wait
  // and is dropped there. "p:late" is missing since the object is inactive by then.
  EXPECT_THAT(Matching(Step(), "p:"),
              ElementsAre("p:first", "p:frame", "p:x deactivating", "p:deactivated", "p:x still in the same run"));
  EXPECT_EQ(rt.Routines().RunningCount(), 0u) << "the other component's routine ended as well";
  p.Object().SetActive(true);
  Run(3);
  EXPECT_THAT(log, Not(Contains("p:x after deactivation")));
  EXPECT_THAT(Matching(log, "other:other tick"), IsEmpty()) << "its first tick came after the deactivation";
}

TEST_F(Routines, ThrowingRoutineIsLoggedAndTheFrameGoesOn) {
  Probe& p = StampedProbe("p");
  p.StartRoutine(p.Throwing("x"));
  // The exception passes from the nested routine into the one awaiting it and ends both.
  p.StartRoutine(p.AwaitsThrowing("y"));
  p.StartRoutine(p.EachFrame(2, "tick"));
  EXPECT_NO_THROW(Step());
  EXPECT_THAT(log, ElementsAre("p:first", "p:frame", "p:x throws", "p:y throws", "p:tick0", "p:late"));
  const auto lines = trace.LogLines();
  // One line for each started routine: the nested failure is not logged a second time for the
  // routine that awaited it.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("boom from x"));
  EXPECT_THAT(lines[0], HasSubstr("Probe"));
  EXPECT_THAT(lines[1], HasSubstr("boom from y"));
  Step();
  EXPECT_THAT(log, Contains("p:tick1"));
  EXPECT_THAT(log, Not(Contains("p:y after nested throw")));
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(Routines, RoutineThatThrowsBeforeItsFirstWaitIsLoggedWhenStarted) {
  Probe& p = StampedProbe("p");
  // A hook receives the probe's message without the "p:" prefix, so this one throws from inside
  // the routine as it reports its label.
  p.hook = [](Probe&, const std::string& what) {
    if (what == "thrower") throw std::runtime_error("at once");
  };
  engine::RoutineHandle h;
  EXPECT_NO_THROW(h = p.StartRoutine(p.WaitScaled(0, "thrower")));
  Step();
  ASSERT_EQ(trace.LogLines().size(), 1u);
  EXPECT_THAT(trace.LogLines()[0], HasSubstr("at once"));
  EXPECT_FALSE(rt.Routines().IsRunning(h));
}

TEST_F(Routines, WaitUntilConditionThatThrowsIsLoggedAndEndsOnlyThatRoutine) {
  Probe& p = StampedProbe("p");
  // This routine is started first, so "p:tick0" below shows that its failure does not stop the
  // later ones in the same step.
  p.StartRoutine(p.Until([]() -> bool { throw std::runtime_error("bad condition"); }, "never"));
  p.StartRoutine(p.EachFrame(2, "tick"));
  EXPECT_NO_THROW(Step());
  EXPECT_THAT(log, ElementsAre("p:first", "p:frame", "p:tick0", "p:late"));
  ASSERT_EQ(trace.LogLines().size(), 1u);
  EXPECT_THAT(trace.LogLines()[0], HasSubstr("bad condition"));
  EXPECT_NO_THROW(Step());
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(Routines, StopRoutineEndsOnlyThatRoutineAndStopAllEndsThemAll) {
  Probe& p = StampedProbe("p");
  engine::RoutineHandle a = p.StartRoutine(p.EachFrame(5, "a"));
  engine::RoutineHandle b = p.StartRoutine(p.EachFrame(5, "b"));
  // The handle is dropped on purpose: a routine runs without anyone holding one, and
  // StopAllRoutines still reaches it.
  p.StartRoutine(p.EachFrame(5, "c"));
  Step();
  p.StopRoutine(a);
  EXPECT_FALSE(rt.Routines().IsRunning(a));
  EXPECT_TRUE(rt.Routines().IsRunning(b));
  EXPECT_THAT(Matching(Step(), "p:"), ElementsAre("p:frame", "p:b1", "p:c1", "p:late"));
  p.StopAllRoutines();
  EXPECT_THAT(Matching(Step(), "p:"), ElementsAre("p:frame", "p:late"));
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefusedAndLogged) {
  auto& object = rt.CreateObject("sleeping", nullptr, false);
  Probe& p = AddProbe(object, "p");
  engine::RoutineHandle h = p.StartRoutine(p.EachFrame(1, "t"));
  EXPECT_FALSE(h);
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
  ASSERT_EQ(trace.LogLines().size(), 1u);
  EXPECT_THAT(trace.LogLines()[0], HasSubstr("sleeping"));
  // A refused start is not kept for later: activating the object does not run the routine after
  // all.
  object.SetActive(true);
  Run(2);
  EXPECT_THAT(Matching(log, "p:t"), IsEmpty());
}

TEST_F(Routines, RoutinesEndWithTheirComponentsDestruction) {
  Probe& p = StampedProbe("p");
  Probe& keep = AddProbe(p.Object(), "keep");
  p.StartRoutine(p.EachFrame(10, "tick"));
  keep.StartRoutine(keep.EachFrame(10, "kept"));
  Step();
  rt.Destroy(p);
  EXPECT_EQ(rt.Routines().RunningCount(), 2u) << "the routine ends with the destruction at the end of the frame";
  log.clear();
  // Destroy has only marked the component, yet its routine is already skipped in this step; it
  // leaves the count when the frame ends.
  Step();
  EXPECT_THAT(Matching(log, "p:tick"), IsEmpty()) << "a destroyed component's routines are not resumed";
  EXPECT_EQ(rt.Routines().RunningCount(), 1u);
  Step();
  EXPECT_THAT(Matching(log, "keep:kept"), ElementsAre("keep:kept1", "keep:kept2"));
}

TEST_F(Routines, DeactivationStopsOnlyItsOwnersRoutinesAfterOthersFinishedAndSlotsWereReused) {
  Probe& a = MakeProbe("a");
  Probe& b = MakeProbe("b");
  Probe& c = MakeProbe("c");
  // Interleaved, so that each owner's routines sit among the others'; the short ones finish and are freed first.
  for (Probe* p : {&a, &b, &c}) p->StartRoutine(p->EachFrame(1, "short"));
  for (Probe* p : {&a, &b, &c}) p->StartRoutine(p->EachFrame(100, "long"));
  Run(3);
  // The three short routines ended in the first frame, which leaves one long routine for each
  // owner.
  EXPECT_EQ(rt.Routines().RunningCount(), 3u);
  engine::SceneObject& bObject = b.Object();
  rt.Destroy(b);
  Step();
  // A new component may take b's freed slot; it must not inherit b's routines or lose its own to b's handle.
  Probe& d = AddProbe(bObject, "d");
  engine::RoutineHandle dLong = d.StartRoutine(d.EachFrame(100, "long"));
  Step();
  EXPECT_EQ(rt.Routines().RunningCount(), 3u);
  a.Object().SetActive(false);
  EXPECT_EQ(rt.Routines().RunningCount(), 2u);
  EXPECT_TRUE(rt.Routines().IsRunning(dLong));
  log.clear();
  Step();
  // c has ticked in each of the five frames so far (0 to 4), so this is its tick 5; d started
  // after the fourth frame and is at tick 1.
  EXPECT_THAT(Matching(log, "c:long"), ElementsAre("c:long5"));
  EXPECT_THAT(Matching(log, "d:long"), ElementsAre("d:long1"));
  EXPECT_THAT(Matching(log, "a:"), IsEmpty());
  d.Object().SetActive(false);
  EXPECT_FALSE(rt.Routines().IsRunning(dLong));
  log.clear();
  Run(2);
  EXPECT_THAT(Matching(log, "c:long"), ElementsAre("c:long6", "c:long7"));
  EXPECT_THAT(Matching(log, "d:long"), IsEmpty());
}

TEST_F(Routines, RoutineOfAnObjectDestroyedEarlierInTheFrameIsNotResumed) {
  Probe& killer = MakeProbe("killer");
  Probe& victim = MakeProbe("victim");
  victim.StartRoutine(victim.EachFrame(10, "tick"));
  Step();
  // Set after the first step, so the victim's routine is already waiting. Every-frame calls come
  // before the routine step, so the victim is marked before its tick falls due.
  killer.hook = [&](Probe& self, const std::string& what) {
    if (what == "frame") self.RT().Destroy(victim.Object());
  };
  log.clear();
  // The victim has no "frame" and no tick in this step; its own deactivation and destruction come
  // only after "late", at the end of the frame.
  EXPECT_THAT(Step(), ElementsAre("killer:frame", "killer:late", "victim:deactivated", "victim:destroyed"));
}

TEST_F(Routines, RoutineStartedFromAnotherRoutineOrCallbackStartsAtOnce) {
  Probe& p = StampedProbe("p");
  Step();
  p.hook = [&](Probe& self, const std::string& what) {
    frameOf[what] = self.RT().Time().frame;
    if (what == "t0") self.StartRoutine(self.EachFrame(1, "nested"));
    // "late" is reported in every frame, so the frame check keeps this to a single start.
    if (what == "late" && self.RT().Time().frame == 2) self.StartRoutine(self.WaitScaled(1.0 / 60, "from late"));
  };
  p.StartRoutine(p.EachFrame(1, "t"));
  Run(3);
  EXPECT_EQ(frameOf["t0"], 2);
  // "t0" starts the nested routine within frame 2's routine step, and that same step must not
  // resume it.
  EXPECT_EQ(frameOf["nested0"], 3) << "a wait begun during the routine step ends at the next frame at the earliest";
  EXPECT_EQ(frameOf["from late"], 3);
}

}  // namespace
}  // namespace enginetest
