// Delayed calls of named operations, and the order of the timed-routine step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "lifecycle_probe.h"
#include "platform/scheduler.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class DelayedCalls : public EngineTest {};

TEST_F(DelayedCalls, CallRunsOnceAfterItsWaitOfScaledTime) {
  struct Case {
    double timeScale;
    double seconds;
    std::int64_t frame;  // at 60 frames a second
  };
  // The wait is in scaled seconds, so the real wait is seconds / timeScale: 0.5 s at scale 2 is
  // 0.25 s real, or frame 15, and 0.25 s at scale 0.5 is 0.5 s real, or frame 30.
  const Case cases[] = {{1, 0.5, 30}, {1, 1.0 / 60, 1}, {2, 0.5, 15}, {0.5, 0.25, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << ", " << c.seconds << " s");
    Log calls;  // these outlive the runtime, whose shutdown still calls the probe
    std::vector<std::int64_t> frames;
    // A runtime of its own for each case starts the frame count afresh, so the expected frame
    // numbers hold whatever case ran before.
    engine::Runtime local;
    auto& o = local.CreateObject("o");
    Probe& p = o.AddComponent<Probe>(&calls, "p");
    p.hook = [&](Probe& self, const std::string& what) {
      if (what == "Ping") frames.push_back(self.RT().Time().frame);
    };
    local.SetTimeScale(c.timeScale);
    p.CallLater("Ping", c.seconds);
    // 90 frames go well past the latest expected frame, 30, so a call that repeated would add a
    // second entry to frames.
    for (int i = 0; i < 90; ++i) local.Frame(1.0 / 60);
    EXPECT_THAT(frames, ElementsAre(c.frame));
    EXPECT_FALSE(p.IsCallPending("Ping"));
  }
}

TEST_F(DelayedCalls, CallsArePendingUntilTheyRunOrAreCancelledByName) {
  Probe& p = StampedProbe("p");
  p.CallLater("Ping", 0.1);
  p.CallLater("Pong", 0.1);
  p.CallLater("Count", 0.2);
  EXPECT_TRUE(p.IsCallPending("Ping"));
  // "Name" is an operation of the probe, but it was not scheduled here: pending means waiting to
  // run, not merely known.
  EXPECT_FALSE(p.IsCallPending("Name"));
  p.CancelCall("Ping");
  EXPECT_FALSE(p.IsCallPending("Ping"));
  EXPECT_TRUE(p.IsCallPending("Pong"));
  Run(30);
  // The filter covers both Ping and Pong, so a cancelled Ping that still ran would show up beside
  // Pong.
  EXPECT_THAT(Matching(log, "p:P"), ElementsAre("p:Pong"));
  // A delayed call carries no argument, and Count then records 0.
  EXPECT_THAT(Matching(log, "p:C"), ElementsAre("p:Count(0)"));
  EXPECT_FALSE(p.IsCallPending("Pong"));
}

TEST_F(DelayedCalls, CancellingANameCancelsEveryPendingCallOfIt) {
  Probe& p = StampedProbe("p");
  p.CallLater("Ping", 0.1);
  p.CallLater("Ping", 0.2);
  p.CallLater("Pong", 0.3);
  // One cancel has to remove both Pings, although they have different due times.
  p.CancelCall("Ping");
  Run(30);
  EXPECT_THAT(Matching(log, "p:P"), ElementsAre("p:Pong"));
}

TEST_F(DelayedCalls, CancelAllCallsCancelsEveryName) {
  Probe& p = StampedProbe("p");
  p.CallLater("Ping", 0.1);
  p.CallLater("Pong", 0.1);
  p.CancelAllCalls();
  EXPECT_FALSE(p.IsCallPending("Ping"));
  Run(30);
  EXPECT_THAT(Matching(log, "p:P"), IsEmpty());
}

TEST_F(DelayedCalls, EachOwnersCallsAreItsOwnAcrossRunsCancelsDestructionAndReusedSlots) {
  Probe& a = MakeProbe("a");
  Probe& b = MakeProbe("b");
  Probe& c = MakeProbe("c");
  // Interleaved owners; the early calls run (and are freed) before the rest are looked at.
  for (Probe* p : {&a, &b, &c}) p->CallLater("Ping", 0);
  for (Probe* p : {&a, &b, &c}) p->CallLater("Pong", 1);
  for (Probe* p : {&a, &b, &c}) p->CallLater("Ping", 1);
  // Three frames are enough for the calls with no wait, while those with a wait of 1 s stay
  // pending.
  Run(3);
  EXPECT_THAT(Matching(log, "a:P"), ElementsAre("a:Ping"));
  a.CancelCall("Ping");
  EXPECT_TRUE(a.IsCallPending("Pong"));
  EXPECT_FALSE(a.IsCallPending("Ping"));
  EXPECT_TRUE(b.IsCallPending("Ping")) << "another owner's call of the same name stays";
  engine::SceneObject& bObject = b.Object();
  rt.Destroy(b);
  // Destruction is completed within a frame, so this step lets b go before a new component is
  // added to its object.
  Step();
  // A new component may take b's freed slot: it inherits none of b's calls.
  Probe& d = AddProbe(bObject, "d");
  EXPECT_FALSE(d.IsCallPending("Ping"));
  d.CallLater("Ping", 0.5);
  c.CancelAllCalls();
  EXPECT_FALSE(c.IsCallPending("Pong"));
  // The first Pings are already logged; without clearing, they would be mixed up with the calls
  // expected from here on.
  log.clear();
  Run(60);
  EXPECT_THAT(Matching(log, "a:P"), ElementsAre("a:Pong"));
  EXPECT_THAT(Matching(log, "b:P"), IsEmpty());
  EXPECT_THAT(Matching(log, "c:P"), IsEmpty());
  EXPECT_THAT(Matching(log, "d:P"), ElementsAre("d:Ping"));
  EXPECT_FALSE(d.IsCallPending("Ping"));
}

TEST_F(DelayedCalls, CallsAreFrozenAtTimeScaleZero) {
  Probe& p = StampedProbe("p");
  rt.SetTimeScale(0);
  p.CallLater("Ping", 0.1);
  Run(60);
  EXPECT_TRUE(p.IsCallPending("Ping"));
  rt.SetTimeScale(1);
  Run(6);
  // The 60 frames at scale 0 count as frames but use up none of the wait. The whole 0.1 s is still
  // to come, which takes 6 more frames: 60 + 6 = 66.
  EXPECT_EQ(frameOf["Ping"], 66);
}

TEST_F(DelayedCalls, CallsSurviveDeactivationAndDisablingButEndWithDestruction) {
  Probe& p = StampedProbe("p");
  Probe& q = StampedProbe("q");
  p.CallLater("Ping", 0.05);
  q.CallLater("Pong", 0.1);
  p.Object().SetActive(false);
  q.SetEnabled(false);
  Run(3);
  EXPECT_EQ(frameOf["Ping"], 3) << "a deactivated object's calls still run";
  // Pong would be due at frame 6. The object goes at frame 3, and the ten frames that follow pass
  // the due time, so an empty result means the call was dropped and not merely late.
  rt.Destroy(q.Object());
  Run(10);
  EXPECT_THAT(Matching(log, "q:Pong"), IsEmpty()) << "destruction ends the pending calls";
}

TEST_F(DelayedCalls, CallOnAnObjectDestroyedEarlierInTheFrameDoesNotRun) {
  Probe& killer = MakeProbe("killer");
  Probe& victim = MakeProbe("victim");
  Step();
  // With no wait the call is due in the very next frame, the one in which the killer acts.
  victim.CallLater("Ping", 0);
  // The killer was made first, so its frame callback runs before the victim's, and frame callbacks
  // come before the timed step. The victim is therefore already marked for destruction when its
  // Ping falls due.
  killer.hook = [&](Probe& self, const std::string& what) {
    if (what == "frame") self.RT().Destroy(victim);
  };
  log.clear();
  // The victim gets neither its frame nor its late callback; its deactivation and destruction come
  // after the killer's late callback.
  EXPECT_THAT(Step(), ElementsAre("killer:frame", "killer:late", "victim:deactivated", "victim:destroyed"));
}

TEST_F(DelayedCalls, UnknownOperationIsAProgrammerError) {
  AssertRecorder asserts;
  Probe& p = StampedProbe("p");
  p.CallLater("NoSuchOperation", 0.1);
  // The mistake is reported when the call is scheduled, not when it would have run, and leaves
  // nothing pending.
  ASSERT_EQ(asserts.messages.size(), 1u);
  EXPECT_THAT(asserts.messages[0], HasSubstr("Probe.NoSuchOperation"));
  EXPECT_FALSE(p.IsCallPending("NoSuchOperation"));
  Run(10);
  // Ten ordinary frames, with one first callback and then frame and late pairs: the refused call
  // leaves no trace in them.
  EXPECT_THAT(log, ElementsAre("p:first", "p:frame", "p:late", "p:frame", "p:late", "p:frame", "p:late", "p:frame",
                               "p:late", "p:frame", "p:late", "p:frame", "p:late", "p:frame", "p:late", "p:frame",
                               "p:late", "p:frame", "p:late", "p:frame", "p:late"));
}

TEST_F(DelayedCalls, OperationsCanBeCalledByNameNow) {
  Probe& p = StampedProbe("p");
  EXPECT_TRUE(p.CallOperation("Count", 3));
  EXPECT_TRUE(p.CallOperation("Name", std::string("taxi")));
  EXPECT_FALSE(p.CallOperation("Nothing"));
  // No frame has run, so not even p:first is logged: the operations ran inside CallOperation
  // itself.
  EXPECT_THAT(log, ElementsAre("p:Count(3)", "p:Name(taxi)"));
}

TEST_F(DelayedCalls, CallThatSchedulesItselfAgainRunsAtItsNewTime) {
  Probe& p = StampedProbe("p");
  int runs = 0;
  p.hook = [&](Probe& self, const std::string& what) {
    if (what != "Ping") return;
    frameOf["Ping" + std::to_string(runs++)] = self.RT().Time().frame;
    // Scheduling from inside the running call with no wait must not run again in the same step, or
    // the three runs would share one frame. The limit ends the chain.
    if (runs < 3) self.CallLater("Ping", 0);
  };
  p.CallLater("Ping", 0.05);
  Run(10);
  EXPECT_EQ(frameOf["Ping0"], 3);
  EXPECT_EQ(frameOf["Ping1"], 4) << "a call scheduled during the routine step runs at the next frame at the earliest";
  EXPECT_EQ(frameOf["Ping2"], 5);
  EXPECT_EQ(runs, 3);
}

// Routines and delayed calls that all become due within one long frame run in the order they became due; ties go
// by the order they were started.
TEST_F(DelayedCalls, RoutinesAndCallsDueInOneFrameRunInDueTimeOrderThenStartOrder) {
  Probe& p = StampedProbe("p");
  // At half speed a scaled wait lasts twice as long in real time, so scaled and real waits can be
  // ordered only once both are on one time line.
  rt.SetTimeScale(0.5);
  p.StartRoutine(p.WaitScaled(0.2, "scaled 0.2"));  // 0.4 s real
  p.CallLater("Count", 0.2);                        // tie with the routine above, started later
  p.StartRoutine(p.WaitReal(0.3, "real 0.3"));
  p.CallLater("Ping", 0.05);                    // 0.1 s real
  p.StartRoutine(p.WaitReal(0.1, "real 0.1"));  // tie with Ping, started later
  p.CallLater("Pong", 0.3);                     // 0.6 s real: not due in this frame
  p.StartRoutine(p.WaitScaled(0.01, "scaled 0.01"));
  // In real seconds the due times are 0.02, 0.1, 0.1, 0.3, 0.4 and 0.4, all inside this one frame
  // of 0.5 s. Pong at 0.6 is left for the next step.
  EXPECT_THAT(Matching(Step(0.5), "p:"), ElementsAre("p:first", "p:frame",  //
                                                     "p:scaled 0.01", "p:Ping", "p:real 0.1", "p:real 0.3",
                                                     "p:scaled 0.2", "p:Count(0)", "p:late"));
  EXPECT_THAT(Matching(Step(0.5), "p:P"), ElementsAre("p:Pong"));
}

TEST_F(DelayedCalls, EarlierDueTimeGoesFirstEvenWhenStartedLater) {
  Probe& a = StampedProbe("a");
  Probe& b = StampedProbe("b");
  b.StartRoutine(b.WaitScaled(0.3, "slow"));
  a.CallLater("Ping", 0.2);
  b.CallLater("Pong", 0.1);
  a.StartRoutine(a.WaitScaled(0.05, "early"));
  // Due times are 0.05, 0.1, 0.2 and 0.3, the exact reverse of the order in which the four were
  // started. The owners alternate too, so neither start order nor component decides.
  EXPECT_THAT(Step(1.0), ElementsAre("a:first", "b:first", "a:frame", "b:frame", "a:early", "b:Pong", "a:Ping",
                                     "b:slow", "a:late", "b:late"));
}

}  // namespace
}  // namespace enginetest
