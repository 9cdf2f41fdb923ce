// The order of one frame: clocks, scene load, first frames, physics, input, every frame, timed routines and delayed
// calls, tweens, late, present, destruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lifecycle_probe.h"
#include "platform/scheduler.h"
#include "platform/tweens.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands in for the simulation and writes to the same log as the probes, so its place among their
// calls can be checked. It holds the log by reference, so the log must outlive it.
class LoggingPhysics : public engine::PhysicsSimulation {
 public:
  explicit LoggingPhysics(Log& log) : log_(log) {}
  void Step(double seconds) override {
    log_.push_back("sim:step");
    stepSeconds = seconds;
  }
  void DispatchContacts() override { log_.push_back("sim:contacts"); }
  // The length of the latest step, which must be the fixed step and not the frame's time.
  double stepSeconds = 0;

 private:
  Log& log_;
};

class FrameOrder : public EngineTest {};

// Two frames exercise the steps, and a third shows what does not repeat. The first frame's
// every-frame step requests a scene load, creates a probe and starts timed work; the second frame
// carries these out. The numbers beside the expected calls are the steps of the frame.
TEST_F(FrameOrder, EveryStepOfAFrameRunsInTheContractsOrder) {
  LoggingPhysics physics(log);
  rt.SetPhysics(&physics);
  rt.SetFixedStep(0.02);
  rt.SetInputStep([this] { log.push_back("input"); });
  rt.SetPresentStep([this] { log.push_back("present"); });
  std::int64_t builtInFrame = -1;
  double builtAtTime = -1;
  // The builder notes the clocks it sees, to prove later that they were advanced before the scene
  // was built.
  rt.Scenes().Register("next", [&](engine::Runtime& r) {
    log.push_back("build");
    builtInFrame = r.Time().frame;
    builtAtTime = r.Time().time;
    AddProbe(r.CreateObject("N"), "n");
  });

  auto& keeper = rt.CreateObject("Keeper");
  rt.MarkPersistent(keeper);
  Probe& a = AddProbe(keeper, "a");
  MakeProbe("v");  // belongs to the first scene: the load replaces it
  rt.Scenes().AddLoadedListener(&a, [this](const std::string& name) { log.push_back("loaded:" + name); });
  engine::ObjectRef b;
  a.hook = [&](Probe& self, const std::string& what) {
    // The probe calls its hook for other callbacks as well; only the every-frame one drives this
    // scenario.
    if (what != "frame") return;
    if (self.RT().Time().frame == 1) {
      self.RT().Scenes().Load("next");
      b = MakeProbe("b", &self.Object()).Object().Handle();  // under the persistent keeper: survives the load
      self.StartRoutine(self.WaitScaled(0.01, "routine"));   // due at 0.03
      self.CallLater("Ping", 0.005);                         // due at 0.025: earlier, though started later
      // Also due during the second frame, but run by the tween system, so it must come after both
      // timed calls.
      self.RT().TweenSystem().DelayedCall(0.01, [this] { log.push_back("tween"); });
    } else if (self.RT().Time().frame == 2) {
      ASSERT_TRUE(b);
      // Requested by a, which comes before b in the walk, so b misses its every-frame and late
      // calls but is destroyed only after the present step.
      self.RT().Destroy(*b);
      log.push_back("destroy requested");
    }
  };
  EXPECT_THAT(log, ElementsAre("a:created", "a:activated", "v:created", "v:activated"));
  log.clear();

  // Frames of exactly one fixed step.
  EXPECT_THAT(Step(0.02), ElementsAre("a:first", "v:first",                                  // 3
                                      "a:physics", "v:physics", "sim:step", "sim:contacts",  // 4
                                      "input",                                               // 5
                                      "a:frame", "b:created", "b:activated", "v:frame",      // 6
                                      "a:late", "v:late",                                    // 9
                                      "present"));                                           // 10
  // The probe b, created during this frame's walk, is activated at once but gets no frame or late
  // call yet; its first-frame call comes in the next frame.
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "") << "a load is applied at the next frame, not the one requesting it";

  EXPECT_THAT(Step(0.02), ElementsAre("v:deactivated", "v:destroyed", "build", "n:created", "n:activated",  // 2
                                      "loaded:next",                                                        // 2
                                      "b:first", "n:first",  // 3: activation order; the scene built in step 2 too
                                      "a:physics", "b:physics", "n:physics", "sim:step", "sim:contacts",  // 4
                                      "input",                                                            // 5
                                      "a:frame", "destroy requested", "n:frame",  // 6: b is skipped from now on
                                      "a:Ping", "a:routine",                      // 7: in due-time order
                                      "tween",                                    // 8
                                      "a:late", "n:late",                         // 9
                                      "present",                                  // 10
                                      "b:deactivated", "b:destroyed"));           // 11
  // Step 1 ran before the scene step: the builder saw this frame's clocks.
  EXPECT_EQ(builtInFrame, 2);
  // Two frames of 0.02 s have been added up by then, hence the small tolerance.
  EXPECT_NEAR(builtAtTime, 0.04, 1e-12);
  EXPECT_EQ(physics.stepSeconds, 0.02);
  EXPECT_FALSE(b) << "destroyed objects read as empty after the frame";

  // Nothing is left over: the load, the first-frame calls, the timed calls and the tween each
  // happened once.
  EXPECT_THAT(Step(0.02), ElementsAre("a:physics", "n:physics", "sim:step", "sim:contacts", "input", "a:frame",
                                      "n:frame", "a:late", "n:late", "present"));
}

TEST_F(FrameOrder, ClocksAreSetBeforeAnyCallOfTheFrame) {
  Probe& p = MakeProbe("p");
  rt.SetFixedStep(0.02);
  rt.SetTimeScale(0.5);
  std::vector<std::pair<std::string, double>> seen;
  p.hook = [&](Probe& self, const std::string& what) {
    // Recorded in physics callbacks too, where deltaTime is still the frame's scaled time and not
    // the fixed step of 0.02.
    seen.emplace_back(what, self.RT().Time().deltaTime);
    EXPECT_EQ(self.RT().Time().frame, 1) << what;
    EXPECT_DOUBLE_EQ(self.RT().Time().unscaledDeltaTime, 0.1) << what;
  };
  // 0.1 s of real time at scale 0.5 gives 0.05 s. Two physics steps of 0.02 fit into that and 0.01
  // is left, so the callbacks number 1 + 2 + 1 + 1 = 5.
  Step(0.1);
  ASSERT_EQ(seen.size(), 5u);  // first, two physics steps (0.05 s of scaled time), frame, late
  for (const auto& [what, delta] : seen) EXPECT_DOUBLE_EQ(delta, 0.05) << what;
}

TEST_F(FrameOrder, FrameAndLateCallsFollowCreationOrder) {
  Probe& first = MakeProbe("one");
  MakeProbe("two");
  MakeProbe("three");
  // Re-activating the first one does not move it in the order.
  first.Object().SetActive(false);
  first.Object().SetActive(true);
  // Uses up the first-frame calls, so that the frame compared below holds only the regular ones.
  Step();
  log.clear();
  Step();
  EXPECT_THAT(log, ElementsAre("one:frame", "two:frame", "three:frame", "one:late", "two:late", "three:late"));
}

TEST_F(FrameOrder, ComponentDestroyedByAnotherDuringTheWalkIsSkippedAndFreedAtTheEnd) {
  // Created first, so its every-frame call runs before the victim's and can still prevent it.
  Probe& killer = MakeProbe("killer");
  Probe& victim = MakeProbe("victim");
  Probe& lone = MakeProbe("lone");
  // These references empty themselves when their target is freed, which shows when that happens
  // without touching freed memory.
  engine::Ref<Probe> victimRef(&victim);
  engine::Ref<Probe> loneRef(&lone);
  victim.StartRoutine(victim.EachFrame(10, "tick"));
  victim.CallLater("Ping", 0);
  // Gets the first-frame calls and the first Ping out of the way. The routine is still running
  // when the victim is destroyed.
  Step();
  log.clear();
  killer.hook = [&](Probe& self, const std::string& what) {
    if (what != "frame") return;
    self.RT().Destroy(victim.Object());
    self.RT().Destroy(lone);  // a component alone
    EXPECT_TRUE(victimRef) << "still there until the end of the frame";
    EXPECT_TRUE(victim.IsDestroyed());
    EXPECT_TRUE(lone.IsDestroyed());
    EXPECT_EQ(self.RT().FindFirstActive<Probe>(), &self);
    self.hook = nullptr;
  };
  // Due in the coming frame, but timed calls run after the every-frame step, by which time the
  // victim is destroyed. Neither this Ping nor the routine's next tick may appear in the log.
  victim.CallLater("Ping", 0);
  EXPECT_THAT(Step(), ElementsAre("killer:frame", "killer:late",  //
                                  "victim:deactivated", "victim:destroyed", "lone:deactivated", "lone:destroyed"));
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(loneRef);
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
  // The killer's and the lone one's. Destroying a component does not destroy its object, whereas
  // the victim was destroyed as an object.
  EXPECT_EQ(rt.LiveObjects().size(), 2u) << "the lone component's object stays";
  EXPECT_EQ(rt.FindByName("lone")->Components().size(), 0u);
  EXPECT_THAT(Step(), ElementsAre("killer:frame", "killer:late"));
}

// The request to destroy b arrives while a's destruction is already being carried out, so the
// runtime has to keep going until no requests are left rather than work through a fixed list.
TEST_F(FrameOrder, DestructionCallsThatDestroyMoreAreFinishedInTheSameFrame) {
  Probe& a = MakeProbe("a");
  Probe& b = MakeProbe("b");
  Step();
  a.hook = [&](Probe& self, const std::string& what) {
    if (what == "destroyed") self.RT().Destroy(b.Object());
  };
  rt.Destroy(a.Object());
  Log frame = Step();
  // Only the last four entries are compared, because b is still alive for most of this frame and
  // gets its regular calls first.
  EXPECT_THAT(Since(frame, frame.size() - 4),
              ElementsAre("a:deactivated", "a:destroyed", "b:deactivated", "b:destroyed"));
  EXPECT_THAT(rt.LiveObjects(), IsEmpty());
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

TEST_F(EngineTest, CallbackThatThrowsIsLoggedAndTheRestOfTheFrameRuns) {
  Probe& faulty = MakeProbe("faulty");
  MakeProbe("next");
  faulty.hook = [](Probe&, const std::string& what) {
    // The probe logs the call before running its hook, so the failing calls still show in the log.
    if (what == "frame" || what == "first") throw std::runtime_error("broken " + what);
  };
  Step();
  // An exception ends only the call that threw it: the next probe runs, and the faulty one itself
  // still gets its late call and stays enabled.
  EXPECT_THAT(Step(), ::testing::ElementsAre("faulty:frame", "next:frame", "faulty:late", "next:late"));
  std::vector<std::string> lines = trace.LogLines();
  // The message names the component type, the callback and the object, followed by the exception's
  // text.
  EXPECT_THAT(lines,
              ::testing::Contains(::testing::HasSubstr("Probe.OnFirstFrame on \"faulty\" failed: broken first")));
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("Probe.OnFrame on \"faulty\" failed: broken frame")));
}

TEST_F(EngineTest, NaNTimeScaleIsAProgrammerErrorAndLeavesTheScale) {
  // Collects the assertion, so that the rejected value can be followed by a check of the scale.
  AssertRecorder asserts;
  rt.SetTimeScale(0.5);
  rt.SetTimeScale(std::nan(""));
  EXPECT_EQ(rt.Time().timeScale, 0.5);
  EXPECT_EQ(asserts.messages.size(), 1u);
  Step();
  // The clock still advances by half of the default frame of 1/60 s. A NaN let into the scale
  // would have turned the time into NaN for good.
  EXPECT_DOUBLE_EQ(rt.Time().time, 0.5 / 60);
}

}  // namespace
}  // namespace enginetest
