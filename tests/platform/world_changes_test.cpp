// Game code that changes the world from inside a callback: routines whose conditions start, stop or deactivate,
// throws from every kind of callback, reparenting during destruction, handles across runtimes, hand-overs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "lifecycle_probe.h"
#include "platform/scheduler.h"
#include "platform/tweens.h"
#include "platform/ui/slider.h"

namespace enginetest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A component whose routines are written the way gameplay code writes them: lambdas with many captures.
class Driver : public engine::ComponentOf<Driver> {
 public:
  static constexpr const char* kTypeName = "Driver";

  // Conditions well past 16 bytes of captures: three locals by reference, then a pointer and two numbers by copy,
  // then a named one holding strings by copy.
  engine::Routine WaitForFare(Log* log) {
    std::string passenger = "passenger in a hurry";
    std::string street = "Harbour Street";
    int checks = 0;
    const int wanted = 3;
    // The locals captured by reference live in the coroutine's frame, so they stay valid while the
    // routine is suspended.
    co_await engine::WaitUntil{[&] { return ++checks >= wanted && !passenger.empty(); }};
    double meter = 0;
    const double fare = 0.05;
    co_await engine::WaitUntil{[this, log, fare, &meter] {
      meter += RT().Time().deltaTime;
      return meter >= fare && log != nullptr;
    }};
    auto arrived = [this, passenger, street, log] {
      log->push_back("checking " + passenger + " at " + street + " on " + Object().Name());
      return true;
    };
    co_await engine::WaitUntil{arrived};
    // The count is 3 only if the first condition was checked once a frame and never again after it
    // held.
    log->push_back("picked up " + passenger + " after " + std::to_string(checks) + " checks");
  }
};

class RoutineDiscipline : public EngineTest {};

TEST_F(RoutineDiscipline, ConditionsWithLargeCapturesKeepThemUntilTheyHold) {
  auto& d = rt.CreateObject("taxi").AddComponent<Driver>();
  d.StartRoutine(d.WaitForFare(&log));
  Run(10);
  EXPECT_THAT(log, ElementsAre("checking passenger in a hurry at Harbour Street on taxi",
                               "picked up passenger in a hurry after 3 checks"));
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(RoutineDiscipline, ConditionThatStartsManyRoutinesDoesNotDisturbTheStepCheckingIt) {
  Probe& p = StampedProbe("p");
  int started = 0;
  // Enough starts to reallocate the scheduler's list while the condition runs.
  p.StartRoutine(p.Until(
      [&] {
        // Each check of the parent's condition starts 64 children, and it is checked twice, which
        // makes the 128 log entries expected below.
        for (int i = 0; i < 64; ++i) p.StartRoutine(p.WaitScaled(0, "child"));
        // False on the first check and true on the second, so the parent resumes in frame 2, after
        // its condition has already changed the routine list once.
        return ++started == 2;
      },
      "parent"));
  Run(3);
  EXPECT_EQ(frameOf["parent"], 2);
  EXPECT_EQ(CountOf(log, "p:child"), 128);
  EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(RoutineDiscipline, ConditionThatEndsItsOwnRoutineFinishesCheckingFirst) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the acts below capture nothing.
    void (*act)(Probe&);
  };
  const Case cases[] = {
      {"deactivates its object", [](Probe& p) { p.Object().SetActive(false); }},
      {"stops all routines", [](Probe& p) { p.StopAllRoutines(); }},
      {"destroys its object", [](Probe& p) { p.RT().Destroy(p.Object()); }},
  };
  for (const Case& c : cases) {
    Probe& p = MakeProbe(c.name);
    // The shared string serves two checks: reading it after the act shows that the condition was
    // not freed too early, and its use count shows that it was freed in the end.
    auto token = std::make_shared<std::string>("read after the act");
    std::string seen;
    p.StartRoutine(p.Until(
        [&p, &seen, &c, token] {
          c.act(p);
          seen = *token;  // the condition's captures outlive the act that ends its routine
          // Although the condition holds, the routine must not resume, because the act has already
          // ended it.
          return true;
        },
        "resumed"));
    log.clear();
    Step();
    EXPECT_EQ(seen, "read after the act") << c.name;
    EXPECT_THAT(Matching(log, std::string(c.name) + ":resumed"), IsEmpty()) << c.name;
    EXPECT_EQ(token.use_count(), 1) << c.name << ": the condition is freed with its routine";
    EXPECT_EQ(rt.Routines().RunningCount(), 0u) << c.name;
  }
}

TEST_F(RoutineDiscipline, WaitUntilMadeOutsideARoutineIsAProgrammerError) {
  AssertRecorder asserts;
  // The constructor itself reports the misuse, so nothing has to await the object for the message
  // to appear.
  engine::WaitUntil stray{[] { return true; }};
  EXPECT_THAT(asserts.messages, Contains(HasSubstr("inside a running timed routine")));
}

TEST_F(RoutineDiscipline, RoutineMadeByALambdaKeepsItsCapturesForItsWholeLife) {
  Probe& p = MakeProbe("p");
  auto token = std::make_shared<int>(7);
  const std::string fare = std::string(64, 'x') + " fare";
  // The captures of a lambda coroutine live in the closure object and not in the coroutine's
  // frame. This closure is a temporary, so StartRoutine has to keep it alive, or the code after
  // the first co_await would read freed captures.
  p.StartRoutine([token, fare, this]() -> engine::Routine {
    co_await engine::NextFrame{};
    co_await engine::WaitSeconds{0.05};
    log.push_back("after waits: " + std::to_string(*token) + " " + std::to_string(fare.size()));
  });
  // One count is the test's own and one belongs to the closure kept for the routine.
  EXPECT_EQ(token.use_count(), 2) << "the routine holds the closure";
  Run(10);
  EXPECT_THAT(log, Contains("after waits: 7 69"));
  EXPECT_EQ(token.use_count(), 1) << "and lets it go when it ends";

  p.StartRoutine([token]() -> engine::Routine { co_await engine::WaitSeconds{100}; });
  EXPECT_EQ(token.use_count(), 2);
  // Deactivation stops the routine at once: the count falls to 1 without another frame being run.
  p.Object().SetActive(false);
  EXPECT_EQ(token.use_count(), 1) << "a stopped routine lets its closure go too";
}

TEST_F(RoutineDiscipline, LambdaRoutineOnAnInactiveObjectIsRefusedAndFreed) {
  Probe& p = MakeProbe("p", nullptr, false);
  auto token = std::make_shared<int>(1);
  // A refused start gives back a handle that reads as false, and the closure is already gone when
  // the call returns.
  EXPECT_FALSE(p.StartRoutine([token]() -> engine::Routine { co_await engine::NextFrame{}; }));
  EXPECT_EQ(token.use_count(), 1);
}

// Every kind of callback may throw: the error is logged with who threw, and everything else goes on.
class Throws : public EngineTest {
 protected:
  bool Logged(const std::string& part) const {
    for (const auto& line : trace.LogLines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Throws, TweenCallbacksAreLoggedAndTheTweenSystemGoesOn) {
  auto& box = rt.CreateObject("box");
  auto& doomed = rt.CreateObject("doomed");
  int later = 0;
  rt.TweenSystem().Move(box, {1, 0, 0}, 0.01).OnComplete([&] {
    // The destruction is queued before the throw, so it has to be carried out in the same frame
    // even though the callback fails.
    rt.Destroy(doomed);
    throw std::runtime_error("complete failed");
  });
  rt.TweenSystem().Move(box, {2, 0, 0}, 0.5).OnUpdate([] { throw std::runtime_error("update failed"); });
  Step();
  EXPECT_TRUE(Logged("tween OnComplete failed: complete failed"));
  EXPECT_TRUE(Logged("tween OnUpdate failed: update failed"));
  EXPECT_EQ(rt.FindByName("doomed"), nullptr) << "the frame's destruction step still ran";
  // Added after both failures, to show that the tween system still takes and finishes new work,
  // and finishes it once.
  rt.TweenSystem().DelayedCall(0.01, [&] { ++later; });
  Run(3);
  EXPECT_EQ(later, 1) << "tweens started after the throw still run";
}

TEST_F(Throws, ABuilderThatThrowsEndsItsBuildAndComponentsStartAgain) {
  rt.Scenes().Register("Broken", [this](engine::Runtime& r) {
    // Made before the builder throws. The object is kept and started, not rolled back.
    MakeProbe("built");
    throw std::runtime_error("no such prefab");
  });
  rt.Scenes().Load("Broken");
  Step();
  EXPECT_TRUE(Logged("Scene builder \"Broken\" failed: no such prefab"));
  // A build left open would keep later components waiting for their start, which is why "later"
  // below must be activated as soon as it is made, before any Step.
  EXPECT_FALSE(rt.Building());
  EXPECT_THAT(log, Contains("built:activated")) << "what the builder made before it threw starts";
  MakeProbe("later");
  EXPECT_THAT(log, Contains("later:activated"));
  Step();
  EXPECT_THAT(log, Contains("later:first"));
}

TEST_F(Throws, SceneLoadedListenersAndSliderListenersEachRunGuarded) {
  rt.Scenes().Register("Next", [](engine::Runtime&) {});
  Probe& owner = MakeProbe("owner");
  owner.Object().SetActive(true);
  // The listeners belong to this object, so it has to survive the load that calls them.
  rt.MarkPersistent(owner.Object());
  std::vector<std::string> heard;
  rt.Scenes().AddLoadedListener(&owner, [](const std::string&) { throw std::runtime_error("listener failed"); });
  // Added after the throwing listener on purpose: it is heard only if each listener is guarded by
  // itself and not the whole loop.
  rt.Scenes().AddLoadedListener(&owner, [&](const std::string& name) { heard.push_back(name); });
  rt.Scenes().Load("Next");
  Step();
  EXPECT_THAT(heard, ElementsAre("Next"));
  EXPECT_TRUE(Logged("scene-loaded listener on \"owner\" failed: listener failed"));

  auto& slider = rt.CreateObject("volume").AddComponent<engine::ui::Slider>();
  std::vector<float> values;
  slider.AddValueChangedListener([](float) { throw std::runtime_error("slider failed"); });
  slider.AddValueChangedListener([&](float v) { values.push_back(v); });
  slider.SetValue(0.5f);
  EXPECT_THAT(values, ElementsAre(0.5f));
  EXPECT_TRUE(Logged("value-changed listener on \"volume\" failed: slider failed"));
}

TEST_F(Throws, RunningAFrameFromInsideGameCodeIsRefused) {
  AssertRecorder asserts;
  Probe& p = MakeProbe("p");
  p.hook = [](Probe& self, const std::string& what) {
    // Calls Frame from within a frame that is still running. The nested call is refused with an
    // assertion, so the frame number below grows by one for each Step and not by two.
    if (what == "frame") self.RT().Frame(1.0 / 60);
  };
  Step();
  const auto frame = rt.Time().frame;
  Step();
  EXPECT_EQ(rt.Time().frame, frame + 1);
  EXPECT_THAT(asserts.messages, Contains(HasSubstr("Frame cannot run from inside game code")));
}

// Reparenting while the tree is being destroyed.
class Reparenting : public EngineTest {};

TEST_F(Reparenting, MovingAChildOutOfADyingParentIsRefusedAndTheChildGoesWithIt) {
  struct Case {
    const char* name;
    // Both routes are tried because an object can die on its own or along with its scene, and the
    // move must be refused in either case.
    bool queued;       // destroyed through Destroy (end of frame) or by a scene unload
    const char* when;  // the callback that tries the move
  };
  const Case cases[] = {
      {"queued, from deactivation", true, "deactivated"},
      {"queued, from destruction", true, "destroyed"},
      {"unload, from deactivation", false, "deactivated"},
      {"unload, from destruction", false, "destroyed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssertRecorder asserts;
    rt.Scenes().Register("Empty", [](engine::Runtime&) {});
    auto& keeper = rt.CreateObject("keeper");
    rt.MarkPersistent(keeper);
    auto& parent = rt.CreateObject("parent");
    auto& child = rt.CreateObject("child", &parent);
    engine::ObjectRef childRef = &child;
    Probe& p = AddProbe(parent, "parent");
    const std::string when = c.when;
    // The parent's own callback tries to save the child by moving it to a live object while the
    // parent is being torn down.
    p.hook = [&, when](Probe&, const std::string& what) {
      if (what == when) childRef->SetParent(&keeper);
    };
    if (c.queued)
      rt.Destroy(parent);
    else
      rt.Scenes().Load("Empty");
    Step();
    EXPECT_FALSE(childRef) << "the child was destroyed with its parent";
    // Had the move gone through, the keeper would list a child that is freed together with its old
    // parent.
    EXPECT_EQ(keeper.ChildCount(), 0u) << "the live parent holds nothing freed";
    EXPECT_THAT(asserts.messages, Contains(HasSubstr("an object being destroyed cannot be moved: child")));
    // The keeper is persistent and would outlive the next scene load, so it is removed by hand
    // before the next case makes its own.
    rt.Destroy(keeper);
    Step();
  }
}

TEST_F(Reparenting, ADestroyPendingChildMovedOutDuringTheFrameIsStillFreed) {
  AssertRecorder asserts;
  auto& parent = rt.CreateObject("parent");
  auto& child = rt.CreateObject("child", &parent);
  auto& elsewhere = rt.CreateObject("elsewhere");
  engine::ObjectRef childRef = &child;
  rt.Destroy(parent);
  // Unlike the cases above, the move comes before the destruction step has begun. Destroy already
  // marks the whole subtree, so the child stays where it is and only "elsewhere" is left alive.
  child.SetParent(&elsewhere);
  EXPECT_EQ(child.Parent(), &parent);
  Step();
  EXPECT_FALSE(childRef);
  EXPECT_EQ(elsewhere.ChildCount(), 0u);
  EXPECT_EQ(rt.LiveObjects().size(), 1u);
}

TEST_F(Reparenting, AnObjectMovedUnderADyingParentGoesWithIt) {
  auto& parent = rt.CreateObject("parent");
  Probe& mover = MakeProbe("mover");
  engine::ObjectRef moverRef = &mover.Object();
  Probe& p = AddProbe(parent, "p");
  p.hook = [&](Probe&, const std::string& what) {
    // The reverse direction: a live object is moved under a parent whose destruction has already
    // started. The move is accepted, and the destruction has to pick up the newcomer too, or it
    // would be left with a freed parent.
    if (what == "deactivated") moverRef->SetParent(&parent);
  };
  rt.Destroy(parent);
  log.clear();
  Step();
  EXPECT_FALSE(moverRef);
  EXPECT_THAT(log, Contains("mover:destroyed"));
  EXPECT_TRUE(rt.LiveObjects().empty());
}

TEST(Runtimes, AHandleOfOneRuntimeReadsAsEmptyInAnother) {
  engine::ObjectRef oldObject;
  engine::Ref<Probe> oldProbe;
  // Declared outside the block because probes of both runtimes hold its address and it must
  // outlive them.
  Log log;
  {
    engine::Runtime first;
    auto& o = first.CreateObject("old");
    oldObject = &o;
    oldProbe = &o.AddComponent<Probe>(&log, "old");
    EXPECT_TRUE(oldObject);
  }
  engine::Runtime second;
  auto& fresh = second.CreateObject("new");  // takes the same slot the old object had
  Probe& freshProbe = fresh.AddComponent<Probe>(&log, "new");
  // Makes sure of the premise: both handles carry the same slot index, so the checks below pass
  // only if a handle tells runtimes apart by something more than its index.
  ASSERT_EQ(engine::ObjectRef(&fresh).index, oldObject.index);
  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldProbe);
  EXPECT_FALSE(engine::ObjectRef(&fresh) == oldObject);
  EXPECT_EQ(engine::Ref<Probe>(&freshProbe).Get(), &freshProbe);
}

TEST(Runtimes, DestroyedInAnyOrderTheNewestLiveOneIsCurrent) {
  // Relies on no other test having left a runtime alive.
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), nullptr);
  auto a = std::make_unique<engine::Runtime>();
  auto b = std::make_unique<engine::Runtime>();
  auto c = std::make_unique<engine::Runtime>();
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), c.get());
  // Removing one from the middle must not change the current one, but it must also be forgotten,
  // so that after c goes the choice falls to a.
  b.reset();
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), c.get());
  c.reset();
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), a.get()) << "not the freed one created in between";
  auto d = std::make_unique<engine::Runtime>();
  a.reset();
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), d.get());
  // Running a frame does not change which runtime is current.
  d->Frame(0.1);
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), d.get());
  d.reset();
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), nullptr);
}

// Per-frame calls are an explicit opt-in of the type, so an override may call its base class as C++ habit asks.
class Meter : public engine::ComponentOf<Meter>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "Meter";
  int frames = 0;

 protected:
  void OnFrame() override { ++frames; }
};

// Gets FrameCalls through Meter, so a derived type does not have to opt in again.
class FareMeter : public engine::ComponentOf<FareMeter, Meter> {
 public:
  static constexpr const char* kTypeName = "FareMeter";
  int fares = 0;

 protected:
  void OnFrame() override {
    // Both counters are compared with the number of frames, so a base call that switched the calls
    // off or ran twice would show.
    Meter::OnFrame();
    ++fares;
  }
};

class FrameOptIn : public EngineTest {};

// The counterpart that does not opt in; it is used only by the compile-time check below.
class Signpost : public engine::ComponentOf<Signpost> {
 public:
  static constexpr const char* kTypeName = "Signpost";
};

TEST_F(FrameOptIn, AnOverrideCallingItsBaseKeepsGettingFrameCalls) {
  auto& meter = rt.CreateObject("m").AddComponent<FareMeter>();
  Run(5);
  EXPECT_EQ(meter.fares, 5) << "every frame, the first one included";
  EXPECT_EQ(meter.frames, 5);
  static_assert(!std::is_base_of_v<engine::FrameCalls, Signpost>);
}

// The hand-over queue: the only way in from other threads.
class HandOver : public EngineTest {};

TEST_F(HandOver, WorkPostedFromOtherThreadsRunsOnTheMainThreadBeforeInput) {
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  std::vector<std::string> order;
  rt.SetInputStep([&] { order.push_back("input"); });
  std::vector<std::thread> posters;
  // Four threads posting 25 items each make the 100 calls expected. The work refers to locals of
  // this test, which is sound because it runs in the Step below, before they go out of scope.
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < 25; ++i)
        rt.Post([&] {
          ranOn.push_back(std::this_thread::get_id());
          // Runs of work are folded into one entry, so the order reads "work", "input" however
          // many items ran.
          if (order.empty() || order.back() != "work") order.push_back("work");
        });
    });
  // Joining first makes sure that all items are queued before the frame that has to run them. It
  // also lets ranOn go without a lock, as only the main thread touches it.
  for (auto& t : posters) t.join();
  EXPECT_TRUE(ranOn.empty()) << "nothing runs until the frame's hand-over step";
  Step();
  ASSERT_EQ(ranOn.size(), 100u);
  for (auto id : ranOn) EXPECT_EQ(id, mainThread);
  EXPECT_THAT(order, ElementsAre("work", "input"));
}

TEST_F(HandOver, PostedWorkThatThrowsIsLoggedAndWorkPostedMeanwhileWaitsAFrame) {
  int ran = 0;
  rt.Post([] { throw std::runtime_error("callback failed"); });
  rt.Post([&] {
    ++ran;
    // Work posted by running work waits for the next frame, so ran is 1 after the first Step and 2
    // after the second. Otherwise an item that posts itself again could keep a frame from ending.
    rt.Post([&] { ++ran; });
  });
  Step();
  EXPECT_EQ(ran, 1);
  EXPECT_THAT(trace.LogLines(), Contains("hand-over failed: callback failed"));
  Step();
  EXPECT_EQ(ran, 2);
}

TEST(HandOverQueue, PostingAfterTheRuntimeIsGoneIsDropped) {
  // Shared ownership lets a thread keep the queue after the runtime is gone, so a late Post meets
  // a live object that turns it down.
  std::shared_ptr<engine::HandOverQueue> queue;
  auto token = std::make_shared<int>(0);
  {
    engine::Runtime rt;
    queue = rt.HandOver();
    queue->Post([token] {});
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1) << "pending work is dropped with the runtime";
  // Returns false and does not store the work, so a poster can tell that it will never run.
  EXPECT_FALSE(queue->Post([token] {}));
  EXPECT_EQ(queue->Pending(), 0u);
}

}  // namespace
}  // namespace enginetest
