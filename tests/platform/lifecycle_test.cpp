// Lifecycle of components: creation, activation, first frame, deactivation, destruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lifecycle_probe.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives these tests the fixture's runtime `rt` and its shared `log`. Step and Run return just the
// entries their frames added but leave them in `log`, so a test clears it wherever a later check
// should not see earlier calls.
class Lifecycle : public EngineTest {};

TEST_F(Lifecycle, TreeActivatedAtOnceRunsCreationAndActivationParentFirstThenFirstFramesNextFrame) {
  // Starting with an inactive root lets the whole tree be built before any callback runs. The
  // probe on G is added before the one on C, so that tree order and the order of adding differ and
  // the checks below can tell them apart.
  auto& parent = rt.CreateObject("P", nullptr, /*active=*/false);
  auto& child = rt.CreateObject("C", &parent);
  auto& grandchild = rt.CreateObject("G", &child);
  AddProbe(parent, "p1");
  AddProbe(parent, "p2");
  AddProbe(grandchild, "g");
  AddProbe(child, "c");
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy()) << "an inactive ancestor makes the whole branch inactive";
  EXPECT_THAT(Run(3), IsEmpty()) << "objects created inactive get no calls until activated";

  parent.SetActive(true);
  // Each component gets created and activated as a pair before the next one starts, and the calls
  // run inside SetActive, with no frame needed.
  EXPECT_THAT(log, ElementsAre("p1:created", "p1:activated", "p2:created", "p2:activated", "c:created", "c:activated",
                               "g:created", "g:activated"));
  log.clear();
  // First-frame calls follow the order of starting, so c comes before g, while frame and late
  // calls follow the order in which the probes were added, so g comes before c. Each phase
  // finishes for all four probes before the next begins.
  EXPECT_THAT(Step(), ElementsAre("p1:first", "p2:first", "c:first", "g:first",  //
                                  "p1:frame", "p2:frame", "g:frame", "c:frame",  // creation order
                                  "p1:late", "p2:late", "g:late", "c:late"));
  EXPECT_THAT(Step(), ElementsAre("p1:frame", "p2:frame", "g:frame", "c:frame",  //
                                  "p1:late", "p2:late", "g:late", "c:late"));
}

TEST_F(Lifecycle, ComponentAddedToAnActiveObjectStartsAtOnceAndHasItsFirstFrameNextFrame) {
  MakeProbe("a");
  // The object is already active, so both calls have run by the time MakeProbe returns.
  EXPECT_THAT(log, ElementsAre("a:created", "a:activated"));
  log.clear();
  EXPECT_THAT(Step(), ElementsAre("a:first", "a:frame", "a:late"));
}

TEST_F(Lifecycle, ChildCreatedInactiveUnderAnActiveParentWaitsUntilActivated) {
  auto& parent = rt.CreateObject("P");
  auto& child = rt.CreateObject("C", &parent, /*active=*/false);
  // D is created active but sits below the inactive C, so its probe has to wait for C as well.
  auto& below = rt.CreateObject("D", &child);
  AddProbe(child, "c");
  AddProbe(below, "d");
  AddProbe(parent, "p");
  EXPECT_THAT(log, ElementsAre("p:created", "p:activated"));
  log.clear();
  EXPECT_THAT(Run(2), ElementsAre("p:first", "p:frame", "p:late", "p:frame", "p:late"));
  log.clear();

  child.SetActive(true);
  EXPECT_THAT(log, ElementsAre("c:created", "c:activated", "d:created", "d:activated"));
  log.clear();
  // c and d started later than p, yet their frame calls come first because they were added first.
  // p had its first frame earlier and does not repeat it.
  EXPECT_THAT(Step(), ElementsAre("c:first", "d:first", "c:frame", "d:frame", "p:frame", "c:late", "d:late", "p:late"));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotActivatedUntilEnabled) {
  auto& object = rt.CreateObject("O", nullptr, false);
  Probe& off = AddProbe(object, "off");
  AddProbe(object, "on");
  // Creation depends on the object being active, activation also on the component being enabled.
  // That is why off still logs created below but not activated.
  off.SetEnabled(false);
  object.SetActive(true);
  EXPECT_THAT(log, ElementsAre("off:created", "on:created", "on:activated"));
  EXPECT_FALSE(off.IsActiveAndEnabled());
  log.clear();
  EXPECT_THAT(Run(2), ElementsAre("on:first", "on:frame", "on:late", "on:frame", "on:late"));
  log.clear();

  off.SetEnabled(true);
  EXPECT_THAT(log, ElementsAre("off:activated")) << "created only once";
  EXPECT_TRUE(off.IsActiveAndEnabled());
  log.clear();
  // The first-frame call waits until the component has been enabled, even though its object has
  // already been through two frames.
  EXPECT_THAT(Step(), ElementsAre("off:first", "off:frame", "on:frame", "off:late", "on:late"));
}

TEST_F(Lifecycle, DisablingAndEnablingRunsDeactivationAndActivationWithoutAnotherFirstFrame) {
  Probe& p = MakeProbe("p");
  Step();
  log.clear();
  p.SetEnabled(false);
  EXPECT_THAT(log, ElementsAre("p:deactivated"));
  EXPECT_THAT(Step(), IsEmpty()) << "a disabled component gets no frame calls";
  p.SetEnabled(true);
  EXPECT_THAT(Step(), ElementsAre("p:frame", "p:late"));
  // The log was not cleared after disabling, so this checks the whole sequence. The activation is
  // missing from what Step returned because SetEnabled had already run it before the frame.
  EXPECT_THAT(log, ElementsAre("p:deactivated", "p:activated", "p:frame", "p:late"));
}

TEST_F(Lifecycle, ReactivationRunsActivationAgainButNeitherCreationNorFirstFrame) {
  auto& parent = rt.CreateObject("P");
  AddProbe(parent, "p");
  AddProbe(rt.CreateObject("C", &parent), "c");
  Step();
  log.clear();

  parent.SetActive(false);
  EXPECT_THAT(log, ElementsAre("p:deactivated", "c:deactivated")) << "parent before children";
  log.clear();
  EXPECT_THAT(Run(2), IsEmpty());

  parent.SetActive(true);
  EXPECT_THAT(log, ElementsAre("p:activated", "c:activated"));
  log.clear();
  EXPECT_THAT(Step(), ElementsAre("p:frame", "c:frame", "p:late", "c:late"));
}

TEST_F(Lifecycle, ObjectDeactivatedBeforeItsFirstFrameGetsItOnceAfterReactivation) {
  Probe& p = MakeProbe("p");
  // The probe was created and activated by MakeProbe but has not seen a frame yet. Its first-frame
  // call stays owed: it is neither made while the object is inactive nor lost.
  p.Object().SetActive(false);
  EXPECT_THAT(Run(2), IsEmpty());
  p.Object().SetActive(true);
  EXPECT_THAT(Run(2), ElementsAre("p:first", "p:frame", "p:late", "p:frame", "p:late"));
  // The log is never cleared in this test, so these counts cover the probe's whole life.
  EXPECT_EQ(CountOf(log, "p:created"), 1);
  EXPECT_EQ(CountOf(log, "p:first"), 1);
}

TEST_F(Lifecycle, DeactivationReachesOnlyComponentsThatWereActivated) {
  auto& parent = rt.CreateObject("P");
  AddProbe(parent, "p");
  AddProbe(rt.CreateObject("Off", &parent, false), "off");  // never active
  Probe& disabled = AddProbe(rt.CreateObject("D", &parent), "disabled");
  // This logs a deactivation of its own, which the clear below removes. Deactivating the parent
  // must not produce a second one.
  disabled.SetEnabled(false);
  log.clear();
  parent.SetActive(false);
  EXPECT_THAT(log, ElementsAre("p:deactivated"));
}

TEST_F(Lifecycle, SettingTheSameActiveStateAgainRunsNoCalls) {
  Probe& p = MakeProbe("p");
  log.clear();
  p.Object().SetActive(true);
  p.SetEnabled(true);
  EXPECT_THAT(log, IsEmpty());
  p.Object().SetActive(false);
  p.Object().SetActive(false);
  // The component was already deactivated along with its object, so disabling it now changes
  // nothing that calls for a callback.
  p.SetEnabled(false);
  EXPECT_THAT(log, ElementsAre("p:deactivated"));
}

TEST_F(Lifecycle, MovingUnderAnInactiveParentDeactivatesAndBackUnderAnActiveOneActivates) {
  auto& off = rt.CreateObject("Off", nullptr, false);
  auto& on = rt.CreateObject("On");
  Probe& p = MakeProbe("p");
  log.clear();
  // Moving to another parent changes whether the object is active in the hierarchy, and the
  // callbacks run inside SetParent. The move back activates it again without a SetActive call.
  p.Object().SetParent(&off);
  EXPECT_THAT(log, ElementsAre("p:deactivated"));
  EXPECT_FALSE(p.Object().ActiveInHierarchy());
  p.Object().SetParent(&on);
  EXPECT_THAT(log, ElementsAre("p:deactivated", "p:activated"));
  // The child lists have to follow the move too: On now holds the object and Off is empty.
  EXPECT_EQ(on.Child(0), &p.Object());
  EXPECT_EQ(off.ChildCount(), 0u);
}

TEST_F(Lifecycle, DestructionRunsDeactivationThenDestructionOnceAtTheEndOfTheFrame) {
  Probe& p = MakeProbe("p");
  Step();
  log.clear();
  rt.Destroy(p.Object());
  // A second request for the same object is harmless; the calls below still come once.
  rt.Destroy(p.Object());
  EXPECT_THAT(log, IsEmpty()) << "deferred to the end of the frame";
  // The doomed object gets no frame or late call in the frame that removes it.
  EXPECT_THAT(Step(), ElementsAre("p:deactivated", "p:destroyed"));
  EXPECT_THAT(Step(), IsEmpty());
}

TEST_F(Lifecycle, ComponentThatWasNeverCreatedGetsNoDestructionCall) {
  auto& object = rt.CreateObject("O", nullptr, false);
  AddProbe(object, "never");
  rt.Destroy(object);
  // The probe's object was never active, so it has no creation to undo and stays silent. The
  // object itself is still removed, as the next check shows.
  EXPECT_THAT(Step(), IsEmpty());
  EXPECT_THAT(rt.LiveObjects(), IsEmpty());
}

TEST_F(Lifecycle, DisabledComponentIsDestroyedWithoutADeactivationCall) {
  Probe& p = MakeProbe("p");
  // Disabling already ran the deactivation, so destruction has just the destroyed call left to
  // make.
  p.SetEnabled(false);
  log.clear();
  rt.Destroy(p.Object());
  EXPECT_THAT(Step(), ElementsAre("p:destroyed"));
}

TEST_F(Lifecycle, SceneBuilderObjectsStartOnlyAfterTheBuilderReturns) {
  rt.Scenes().Register("s", [this](engine::Runtime& r) {
    auto& root = r.CreateObject("Root");
    AddProbe(root, "root");
    AddProbe(r.CreateObject("Child", &root), "child");
    auto& hidden = r.CreateObject("Hidden", nullptr, false);
    AddProbe(hidden, "hidden");
    EXPECT_TRUE(r.Building());
    // Marks the end of the builder in the log. Every start call must come after it, although both
    // objects are created active.
    log.push_back("builder returns");
  });
  rt.Scenes().Load("s");
  Step();
  // The probe on Hidden does not appear because its object was built inactive.
  EXPECT_THAT(log, ElementsAre("builder returns", "root:created", "root:activated", "child:created",
                               "child:activated",            // 2
                               "root:first", "child:first",  // 3: the scene's first frame is this frame
                               "root:frame", "child:frame", "root:late", "child:late"));
}

TEST_F(Lifecycle, ChangesABuilderMakesToExistingObjectsTakeEffect) {
  auto& keeper = rt.CreateObject("keeper");
  // Keeps the object through the scene load, so the references to it and its probes are still
  // valid inside the builder.
  rt.MarkPersistent(keeper);
  Probe& running = AddProbe(keeper, "running");
  Probe& sleeping = AddProbe(keeper, "sleeping");
  sleeping.SetEnabled(false);
  auto& dormant = rt.CreateObject("dormant", &keeper, false);
  AddProbe(dormant, "dormant");
  // Gets the first frame of `running` out of the way before the load.
  Step();
  rt.Scenes().Register("s", [&](engine::Runtime& r) {
    log.push_back("builder starts");
    AddProbe(keeper, "added");
    dormant.SetActive(true);
    sleeping.SetEnabled(true);
    running.SetEnabled(false);
    log.push_back("builder returns");
  });
  rt.Scenes().Load("s");
  // Clearing after Load loses nothing, because the builder runs inside the next frame and not in
  // Load.
  log.clear();
  Step();
  // Disabling takes effect at once, between the two builder marks, while starts are held back
  // until the builder has returned. They then run through keeper's components before its child, so
  // added comes before dormant. Frame calls follow the order of adding, where dormant is ahead of
  // added.
  EXPECT_THAT(log, ElementsAre("builder starts", "running:deactivated", "builder returns", "sleeping:activated",
                               "added:created", "added:activated", "dormant:created", "dormant:activated",
                               "sleeping:first", "added:first", "dormant:first",  //
                               "sleeping:frame", "dormant:frame", "added:frame",  //
                               "sleeping:late", "dormant:late", "added:late"))
      << "the component disabled by the builder gets no more frame calls";
}

TEST_F(Lifecycle, FocusAndQuitReachRunningComponentsAndQuitRunsOnce) {
  Probe& a = MakeProbe("a");
  Probe& b = MakeProbe("b");
  b.SetEnabled(false);
  AddProbe(rt.CreateObject("off", nullptr, false), "off");
  log.clear();
  rt.SetFocus(false);
  rt.SetFocus(true);
  rt.Quit();
  rt.Quit();
  // The disabled b and the never activated off hear nothing, and the second Quit adds no entry.
  // These calls arrive at once, without a frame.
  EXPECT_THAT(log, ElementsAre("a:blur", "a:focus", "a:quit"));
  EXPECT_TRUE(rt.Device().focused);
  // Quitting sends the callback but does not deactivate the component.
  EXPECT_TRUE(a.IsActiveAndEnabled());
}

TEST_F(Lifecycle, ComponentStartedDuringAFrameGetsNoFurtherCallsOfThatFrame) {
  Probe& spawner = MakeProbe("spawner");
  Step();
  spawner.hook = [this](Probe& self, const std::string& what) {
    if (what == "frame") {
      MakeProbe("late-comer");
      self.hook = nullptr;
    }
  };
  log.clear();
  // The new probe is created and activated in the middle of the frame pass, but its first, frame
  // and late calls wait for the next frame. There its first-frame call comes ahead of the frame
  // calls, including the spawner's.
  EXPECT_THAT(Step(), ElementsAre("spawner:frame", "late-comer:created", "late-comer:activated", "spawner:late"));
  EXPECT_THAT(Step(),
              ElementsAre("late-comer:first", "spawner:frame", "late-comer:frame", "spawner:late", "late-comer:late"));
}

TEST_F(Lifecycle, ObjectCreatedUnderADyingParentByItsDestructionCallGoesWithIt) {
  auto& parent = rt.CreateObject("parent");
  Probe& p = AddProbe(parent, "p");
  // The hook adds a child to an object that is already being torn down.
  p.hook = [this](Probe& self, const std::string& what) {
    if (what == "destroyed") MakeProbe("debris", &self.Object());
  };
  rt.Destroy(parent);
  log.clear();
  Step();
  // The debris starts as usual and is then taken down in the same step, without a frame call, so
  // nothing is left under the removed parent.
  EXPECT_THAT(log, ElementsAre("p:deactivated", "p:destroyed", "debris:created", "debris:activated",
                               "debris:deactivated", "debris:destroyed"));
  EXPECT_TRUE(rt.LiveObjects().empty());
  EXPECT_EQ(rt.FindByName("debris"), nullptr);
  EXPECT_THAT(Step(), IsEmpty());
}

TEST_F(Lifecycle, RuntimeShutdownRunsDeactivationAndDestructionOfEverything) {
  // Declared outside the block because the probe still writes to it while `local` is being
  // destroyed.
  Log shutdown;
  {
    // A second runtime becomes the current one while it lives; the last check confirms that the
    // fixture's `rt` takes over again afterwards.
    engine::Runtime local;
    auto& o = local.CreateObject("o");
    o.AddComponent<Probe>(&shutdown, "o");
    local.Frame(1.0 / 60);
    shutdown.clear();
  }
  EXPECT_THAT(shutdown, ElementsAre("o:deactivated", "o:destroyed"));
  EXPECT_EQ(engine::Runtime::CurrentOrNull(), &rt) << "the previous runtime is current again";
}

TEST_F(Lifecycle, ObjectsSpawnedByDestructionCallsAtShutdownAreDestroyedToo) {
  Log shutdown;
  {
    engine::Runtime local;
    Probe& o = local.CreateObject("o").AddComponent<Probe>(&shutdown, "o");
    // Hooks are still on here, since the fixture turns them off in TearDown, after the test body.
    // The ghost is created through self.RT() so that it belongs to the runtime that is shutting
    // down, and it has no hook of its own, so the chain ends with it.
    o.hook = [&](Probe& self, const std::string& what) {
      if (what == "destroyed") self.RT().CreateObject("ghost").AddComponent<Probe>(&shutdown, "ghost");
    };
    shutdown.clear();
  }
  // No frame ever ran, yet o still gets both closing calls. The ghost is started during the
  // shutdown and goes through its own deactivation and destruction before the runtime is gone.
  EXPECT_THAT(shutdown, ElementsAre("o:deactivated", "o:destroyed", "ghost:created", "ghost:activated",
                                    "ghost:deactivated", "ghost:destroyed"));
}

}  // namespace
}  // namespace enginetest
