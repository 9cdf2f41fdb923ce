// Scenes: loads at the next frame, background loads held back, persistent objects, the scene-loaded notification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "lifecycle_probe.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Three scenes are registered, each built as a root holding a probe plus a plain child, so a build
// adds two live objects and one labelled set of log entries. Registering runs no builder; a
// builder runs when a step applies a load, which is why tests compare builds and ActiveSceneName()
// before and after Step().
class Scenes : public EngineTest {
 protected:
  Scenes() {
    // The init-capture turns the const char* into a std::string owned by the builder. That makes
    // name + "-root" a string concatenation, and the builder keeps its own text after the loop has
    // ended.
    for (const char* name : {"menu", "city", "garage"})
      rt.Scenes().Register(name, [this, name = std::string(name)](engine::Runtime& r) {
        ++builds[name];
        auto& root = r.CreateObject(name + "-root");
        AddProbe(root, name);
        r.CreateObject(name + "-child", &root);
      });
  }
  std::map<std::string, int> builds;
};

TEST_F(Scenes, LoadRequestedDuringAFrameIsAppliedAtTheNextFrameNotTheSameOne) {
  Probe& p = MakeProbe("first-scene-object");
  // Time().frame is checked so that the request comes from inside the second frame, the last one
  // of Run(2). That frame must end with the old object alive and no builder run.
  p.hook = [](Probe& self, const std::string& what) {
    if (what == "frame" && self.RT().Time().frame == 2) self.RT().Scenes().Load("city");
  };
  Run(2);
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "");
  EXPECT_EQ(builds["city"], 0);
  EXPECT_NE(rt.FindByName("first-scene-object"), nullptr);
  log.clear();
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "city");
  EXPECT_EQ(builds["city"], 1);
  EXPECT_EQ(rt.FindByName("first-scene-object"), nullptr);
  EXPECT_THAT(log, ElementsAre("first-scene-object:deactivated", "first-scene-object:destroyed", "city:created",
                               "city:activated", "city:first", "city:frame", "city:late"));
}

TEST_F(Scenes, LoadRequestedBetweenFramesIsAppliedAtTheNextFramesSceneStep) {
  rt.Scenes().Load("menu");
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "");
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "menu");
  EXPECT_NE(rt.FindByName("menu-root"), nullptr);
  EXPECT_NE(rt.FindByName("menu-child"), nullptr);
}

TEST_F(Scenes, LastLoadRequestedInAFrameWins) {
  rt.Scenes().Load("menu");
  rt.Scenes().Load("garage");
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "garage");
  EXPECT_EQ(builds["menu"], 0);
}

// The scene step comes before the first-frame step, so a loaded scene runs its first frame in the frame it is built.
TEST_F(Scenes, LoadedSceneHasItsFirstFrameRightAfterItIsBuilt) {
  rt.Scenes().Load("menu");
  EXPECT_THAT(Step(), ElementsAre("menu:created", "menu:activated", "menu:first", "menu:frame", "menu:late"));
  EXPECT_THAT(Step(), ElementsAre("menu:frame", "menu:late"));
}

TEST_F(Scenes, PersistentObjectsSurviveEveryLaterLoadAndAreFound) {
  auto& keeper = rt.CreateObject("keeper");
  AddProbe(rt.CreateObject("keeper-child", &keeper), "kept");
  // Marked after the child was attached, so the flag has to reach objects already below the root,
  // not just the root itself.
  rt.MarkPersistent(keeper);
  EXPECT_TRUE(keeper.IsPersistent());
  EXPECT_TRUE(keeper.Child(0)->IsPersistent());
  MakeProbe("scene-zero");
  engine::ObjectRef keeperRef(&keeper);

  for (const char* scene : {"menu", "city", "garage"}) {
    SCOPED_TRACE(scene);
    rt.Scenes().Load(scene);
    Step();
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), scene);
    ASSERT_TRUE(keeperRef);
    EXPECT_EQ(keeperRef->ChildCount(), 1u);
    // The freshly built scene has a probe of its own on its root, yet the kept one is returned.
    // The search therefore does not follow the order of Roots(), where the persistent root comes
    // last.
    Probe* found = rt.FindFirstActive<Probe>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Label(), "kept") << "persistent objects are searched too";
    EXPECT_EQ(rt.FindFirstActiveByTypeName("Probe"), found);
    EXPECT_EQ(rt.Roots().size(), 2u);
    EXPECT_EQ(rt.Roots().back(), &keeper) << "the active scene's roots, then the persistent ones";
  }
  // The log was not cleared, so the counts span all three loads: each replaced scene was destroyed
  // once, while garage is still active.
  EXPECT_EQ(CountOf(log, "kept:destroyed"), 0);
  EXPECT_EQ(CountOf(log, "kept:deactivated"), 0);
  EXPECT_EQ(CountOf(log, "scene-zero:destroyed"), 1);
  EXPECT_EQ(CountOf(log, "menu:destroyed"), 1);
  EXPECT_EQ(CountOf(log, "city:destroyed"), 1);
  EXPECT_EQ(CountOf(log, "garage:destroyed"), 0);
  // keeper, keeper-child, garage-root and garage-child: nothing is left over from the two earlier
  // scenes or from scene-zero.
  EXPECT_EQ(rt.LiveObjects().size(), 4u);
}

TEST_F(Scenes, ObjectsCreatedUnderAPersistentObjectArePersistent) {
  auto& keeper = rt.CreateObject("keeper");
  rt.MarkPersistent(keeper);
  auto& child = rt.CreateObject("child", &keeper);
  rt.Scenes().Load("menu");
  Step();
  rt.Scenes().Load("city");
  Step();
  EXPECT_TRUE(child.IsPersistent());
  EXPECT_EQ(rt.FindByName("child"), &child);
}

TEST_F(Scenes, SubtreeMovedOutOfAPersistentObjectBelongsToTheActiveScene) {
  rt.Scenes().Load("menu");
  Step();
  auto& keeper = rt.CreateObject("keeper");
  rt.MarkPersistent(keeper);
  auto& moved = rt.CreateObject("moved");
  auto& below = rt.CreateObject("below", &moved);
  moved.SetParent(&keeper);
  EXPECT_TRUE(moved.IsPersistent());
  EXPECT_TRUE(below.IsPersistent());
  moved.SetParent(rt.FindByName("menu-root"));
  EXPECT_FALSE(moved.IsPersistent());
  EXPECT_FALSE(below.IsPersistent()) << "the whole subtree follows its new parent";
  engine::ObjectRef belowRef(&below);
  // Detached from menu-root, below becomes a root itself. It must stay with the active scene and
  // not fall back to its earlier persistent state, so the city load destroys it.
  below.SetParent(nullptr);
  rt.Scenes().Load("city");
  Step();
  EXPECT_FALSE(belowRef) << "a root of the replaced scene goes with it";
}

TEST_F(Scenes, ObjectsSpawnedByTheOldScenesDestructionCallsGoWithIt) {
  Probe& p = MakeProbe("spawner");
  // Two spawn points in the teardown: smoke is attached to the object that is being removed,
  // explosion becomes a separate root. The new probes get no hook of their own, so the spawning
  // does not repeat.
  p.hook = [this](Probe& self, const std::string& what) {
    if (what == "destroyed") MakeProbe("explosion");
    if (what == "deactivated") MakeProbe("smoke", &self.Object());
  };
  rt.Scenes().Load("menu");
  Step();
  EXPECT_EQ(rt.FindByName("explosion"), nullptr);
  EXPECT_EQ(rt.FindByName("smoke"), nullptr);
  ASSERT_EQ(rt.Roots().size(), 1u) << "only the new scene's root is left";
  EXPECT_EQ(rt.Roots()[0]->Name(), "menu-root");
  EXPECT_EQ(CountOf(log, "explosion:destroyed"), 1);
  EXPECT_EQ(CountOf(log, "smoke:destroyed"), 1);
}

TEST_F(Scenes, MarkingAChildPersistentIsAProgrammerError) {
  AssertRecorder asserts;
  auto& root = rt.CreateObject("root");
  auto& child = rt.CreateObject("child", &root);
  // A child cannot be marked on its own. The recorder collects the failed assertion as a message,
  // so the test continues and can look for the offending object's name in it.
  rt.MarkPersistent(child);
  ASSERT_EQ(asserts.messages.size(), 1u);
  EXPECT_THAT(asserts.messages[0], HasSubstr("child"));
}

TEST_F(Scenes, LoadingAnUnknownSceneIsAProgrammerErrorAndChangesNothing) {
  AssertRecorder asserts;
  rt.Scenes().Load("menu");
  Step();
  rt.Scenes().Load("nowhere");
  // Checked before the step: the unknown name is reported by Load() itself and leaves no pending
  // request, so the next step neither replaces nor rebuilds menu.
  ASSERT_EQ(asserts.messages.size(), 1u);
  EXPECT_THAT(asserts.messages[0], HasSubstr("nowhere"));
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "menu");
  EXPECT_EQ(builds["menu"], 1);
}

TEST_F(Scenes, HeldBackgroundLoadWaitsAtNinetyPercentUntilActivationIsAllowed) {
  rt.Scenes().Load("menu");
  Step();
  auto load = rt.Scenes().LoadInBackground("city", /*allowActivation=*/false);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->SceneName(), "city");
  EXPECT_FALSE(load->AllowActivation());
  float last = 0;
  // Progress may stall but must not fall or pass 0.9 while activation is held. The 120 frames are
  // enough for the default load time, so the value checked after the loop is the resting one.
  for (int i = 0; i < 120; ++i) {
    Step();
    EXPECT_GE(load->Progress(), last) << "frame " << i;
    EXPECT_LE(load->Progress(), 0.9f);
    last = load->Progress();
  }
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_FALSE(load->IsDone());
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "menu");
  EXPECT_EQ(builds["city"], 0);

  load->SetAllowActivation(true);
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "menu");
  log.clear();
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "city");
  EXPECT_TRUE(load->IsDone());
  EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
  EXPECT_THAT(log, ElementsAre("menu:deactivated", "menu:destroyed", "city:created", "city:activated", "city:first",
                               "city:frame", "city:late"));
  Run(5);
  EXPECT_EQ(builds["city"], 1);
}

TEST_F(Scenes, ActivationAllowedDuringAFrameReplacesTheSceneAtTheNextFrame) {
  // 0.1 s is 6 frames at 60 per second, so after 20 frames the load is complete and waits for
  // permission alone.
  rt.Scenes().SetBackgroundLoadSeconds(0.1);
  auto load = rt.Scenes().LoadInBackground("garage", false);
  Run(20);
  Probe& p = MakeProbe("allower");
  // Frame calls run after the scene step, so permission given here is too late for the current
  // frame.
  p.hook = [&](Probe&, const std::string& what) {
    if (what == "frame") load->SetAllowActivation(true);
  };
  Step();  // its first frame and the allowing
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "");
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "garage");
}

TEST_F(Scenes, BackgroundLoadAllowedFromTheStartReplacesOnceLoaded) {
  rt.Scenes().SetBackgroundLoadSeconds(0.5);
  auto load = rt.Scenes().LoadInBackground("garage");
  // At 60 frames a second, 0.5 s takes 30 frames, and loading fills the range up to 0.9: 15 frames
  // give 0.9 * 15 / 30 = 0.45. After 14 more, at frame 29, nothing is replaced yet; frame 30 does
  // it.
  Run(15);
  EXPECT_NEAR(load->Progress(), 0.45f, 1e-4);
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "");
  Run(14);
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "");
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "garage");
  EXPECT_TRUE(load->IsDone());
}

TEST_F(Scenes, SceneLoadedListenerRunsAfterTheNewScenesCreationAndActivationWhileItsOwnerLives) {
  auto& keeper = rt.CreateObject("keeper");
  rt.MarkPersistent(keeper);
  Probe& owner = AddProbe(keeper, "owner");
  rt.Scenes().AddLoadedListener(&owner, [this](const std::string& name) {
    log.push_back("loaded " + name + " (active: " + rt.Scenes().ActiveSceneName() + ")");
    EXPECT_NE(rt.FindByName(name + "-root"), nullptr);
  });
  Probe& shortLived = MakeProbe("short-lived");  // in the first scene: goes with the first load
  // Its owner is destroyed during the first replacement, before the notification goes out, so not
  // even menu is reported to it.
  rt.Scenes().AddLoadedListener(&shortLived, [this](const std::string& name) { log.push_back("short " + name); });
  log.clear();
  rt.Scenes().Load("menu");
  Step();
  rt.Scenes().Load("city");
  Step();
  EXPECT_THAT(Matching(log, "menu:"), ElementsAre("menu:created", "menu:activated", "menu:first", "menu:frame",
                                                  "menu:late", "menu:deactivated", "menu:destroyed"));
  Log relevant;
  for (const auto& e : log)
    if (e.find("loaded") == 0 || e.find("short ") == 0 || e == "menu:activated" || e == "city:activated")
      relevant.push_back(e);
  EXPECT_THAT(relevant, ElementsAre("menu:activated", "loaded menu (active: menu)", "city:activated",
                                    "loaded city (active: city)"));
}

TEST_F(Scenes, ActiveSceneNameIsEmptyBeforeTheFirstLoad) {
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "");
  EXPECT_TRUE(rt.Scenes().Has("menu"));
  EXPECT_FALSE(rt.Scenes().Has("nowhere"));
  rt.Scenes().Load("menu");
  Step();
  const int menuId = rt.Scenes().ActiveSceneId();
  rt.Scenes().Load("menu");
  Step();
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "menu");
  EXPECT_NE(rt.Scenes().ActiveSceneId(), menuId) << "loading the same scene again builds a fresh one";
  EXPECT_EQ(builds["menu"], 2);
  // One root and one child: the first menu's pair was destroyed, not kept beside the second.
  EXPECT_EQ(rt.LiveObjects().size(), 2u);
}

}  // namespace
}  // namespace enginetest
