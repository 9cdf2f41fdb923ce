// Generation-checked handles to objects and components.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lifecycle_probe.h"

namespace enginetest {
namespace {

// Destruction has two stages in these tests: the target is marked at once and still resolves, then
// it is freed at the end of the frame and its handles read as empty.
class Handles : public EngineTest {};

TEST_F(Handles, EmptyHandlesReadAsEmpty) {
  engine::ObjectRef none;
  engine::ObjectRef null = nullptr;
  engine::Ref<Probe> noProbe;
  engine::Ref<Probe> nullProbe = nullptr;
  EXPECT_FALSE(none);
  EXPECT_FALSE(null);
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_FALSE(noProbe);
  EXPECT_FALSE(nullProbe);
  EXPECT_EQ(noProbe.Get(), nullptr);
  // The cast gives the null a type, so this goes through the conversion from an object pointer
  // rather than from `nullptr`.
  EXPECT_EQ(engine::ObjectRef(static_cast<const engine::SceneObject*>(nullptr)).Get(), nullptr);
  // Slot 0 is never used, so a handle to it with any generation stays empty.
  engine::ObjectRef zero;
  zero.generation = 1;
  EXPECT_FALSE(zero);
}

TEST_F(Handles, HandlesResolveToTheirTargets) {
  Probe& p = MakeProbe("p");
  engine::ObjectRef object = &p.Object();
  engine::Ref<Probe> probe = &p;
  EXPECT_EQ(object.Get(), &p.Object());
  EXPECT_EQ(&*object, &p.Object());
  EXPECT_EQ(object->Name(), "p");
  EXPECT_EQ(probe.Get(), &p);
  EXPECT_EQ(probe->Label(), "p");
  EXPECT_EQ(object, p.Object().Handle());
}

TEST_F(Handles, HandlesReadAsEmptyAfterTheFrameOfDestructionNotBefore) {
  Probe& p = MakeProbe("p");
  Probe& q = MakeProbe("q");
  engine::ObjectRef object = &p.Object();
  engine::Ref<Probe> probe = &p;
  engine::Ref<Probe> alone = &q;
  engine::ObjectRef qObject = &q.Object();
  Step();
  // The hook destroys things from within a running frame, its own component included, so it can
  // check the time between marking and freeing.
  q.hook = [&](Probe& self, const std::string& what) {
    if (what != "frame") return;
    // The handle must still resolve here to reach the object; it goes empty only once this frame
    // has ended.
    self.RT().Destroy(*object);
    self.RT().Destroy(self);
    EXPECT_TRUE(object) << "until the end of the frame";
    EXPECT_TRUE(probe);
    EXPECT_TRUE(alone);
    EXPECT_TRUE(object->IsDestroyed());
    EXPECT_TRUE(probe->IsDestroyed());
    self.hook = nullptr;
  };
  Step();
  EXPECT_FALSE(object);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(alone);
  EXPECT_TRUE(qObject) << "destroying a component leaves its object";
  EXPECT_EQ(qObject->GetComponent<Probe>(), nullptr);
}

TEST_F(Handles, DestroyingAParentEmptiesTheHandlesOfItsWholeSubtree) {
  auto& parent = rt.CreateObject("parent");
  auto& child = rt.CreateObject("child", &parent);
  Probe& grandchild = AddProbe(rt.CreateObject("grandchild", &child), "g");
  engine::ObjectRef childRef = &child;
  engine::Ref<Probe> probeRef = &grandchild;
  rt.Destroy(parent);
  // The plain references may be read here because freeing waits for the step; after it only the
  // handles are used.
  EXPECT_TRUE(child.IsDestroyed()) << "the subtree is destroyed with its root";
  EXPECT_TRUE(grandchild.IsDestroyed());
  Step();
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(probeRef);
  EXPECT_TRUE(rt.LiveObjects().empty());
}

TEST_F(Handles, DestroyingAChildRemovesItFromItsParentAtTheEndOfTheFrame) {
  auto& parent = rt.CreateObject("parent");
  rt.CreateObject("a", &parent);
  auto& b = rt.CreateObject("b", &parent);
  rt.CreateObject("c", &parent);
  rt.Destroy(b);
  // The destroyed child still holds its place in the list until the frame ends, so counting and
  // finding by name differ meanwhile.
  EXPECT_EQ(parent.ChildCount(), 3u);
  EXPECT_EQ(parent.FindChild("b"), nullptr) << "a destroyed child is no longer found by name";
  Step();
  ASSERT_EQ(parent.ChildCount(), 2u);
  // The remaining children keep their order and close the gap.
  EXPECT_EQ(parent.Child(0)->Name(), "a");
  EXPECT_EQ(parent.Child(1)->Name(), "c");
}

TEST_F(Handles, StaleHandlesStayEmptyWhenTheirSlotIsReused) {
  Probe& p = MakeProbe("old");
  engine::ObjectRef oldObject = &p.Object();
  engine::Ref<Probe> oldProbe = &p;
  rt.Destroy(p.Object());
  Step();
  Probe& n = MakeProbe("new");
  engine::ObjectRef newObject = &n.Object();
  engine::Ref<Probe> newProbe = &n;
  // Without reuse of the same slot the checks below would prove nothing, so this stops the test.
  ASSERT_EQ(newObject.index, oldObject.index) << "the freed slot is reused";
  ASSERT_EQ(newProbe.index, oldProbe.index);
  // The generation is what tells two users of one slot apart: the index is equal, but the old
  // handle carries the earlier generation.
  EXPECT_NE(newObject.generation, oldObject.generation);
  EXPECT_FALSE(oldObject);
  EXPECT_FALSE(oldProbe);
  EXPECT_EQ(oldObject.Get(), nullptr);
  EXPECT_EQ(newObject.Get(), &n.Object());
  EXPECT_EQ(newProbe.Get(), &n);
  // Equality takes the generation into account too, as the indexes are the same.
  EXPECT_FALSE(oldObject == newObject);
}

}  // namespace
}  // namespace enginetest
