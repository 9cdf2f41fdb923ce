// Copying templates: hierarchy, components, redirected inner references, lifecycle inside the copy call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lifecycle_probe.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds references of every kind; lists all but `unlisted` in VisitRefs.
class Linker : public engine::ComponentOf<Linker> {
 public:
  static constexpr const char* kTypeName = "Linker";

  engine::ObjectRef object;
  engine::Ref<Probe> probe;
  engine::ObjectRef outside;
  engine::Ref<Probe> outsideProbe;
  std::vector<engine::ObjectRef> objects;
  std::vector<engine::Ref<Probe>> probes;
  // MakeTemplate points this at the template's body, and it still points there in a copy, because
  // redirection reaches only the references that VisitRefs hands over.
  engine::ObjectRef unlisted;
  int setting = 0;

  // What the references pointed at when the copy's creation ran.
  bool createdSawOwnChild = false;
  // Stays false on a template that was never active, so a test can tell whether creation ran on
  // the template itself or only on its copy.
  bool created = false;

  // Copying learns from this list which references to redirect. A new reference field that should
  // follow the copy has to be visited here, or the copy keeps pointing at the template's objects.
  void VisitRefs(engine::RefVisitor& visitor) override {
    visitor.Visit(object);
    visitor.Visit(probe);
    visitor.Visit(outside);
    visitor.Visit(outsideProbe);
    visitor.Visit(objects);
    visitor.Visit(probes);
  }

 protected:
  void OnCreated() override {
    created = true;
    // The null check guards the Parent() call. The comparison holds only when the reference
    // already leads to a child of this component's own object; one still pointing into the
    // template would have the template's root as parent and give false.
    createdSawOwnChild = object && object->Parent() == &Object();
  }
};

// The pointers below stay null until MakeTemplate runs, so each test calls it first. It is a
// separate step rather than part of SetUp.
class Copying : public EngineTest {
 protected:
  // An inactive template: Taxi { Body (probe "body"), Wheel (probe "wheel"), Spare (inactive) } with a Linker on
  // Taxi, and an object outside it.
  void MakeTemplate() {
    // Left active, unlike the taxi, so its probe also logs in each frame; the depot lines in the
    // expected frame logs come from here.
    outsideObject = &rt.CreateObject("Depot");
    outsideProbe = &AddProbe(*outsideObject, "depot");
    // Inactive from the start, so the children and components added below run no creation
    // callbacks until a test activates the taxi.
    taxi = &rt.CreateObject("Taxi", nullptr, false);
    taxi->SetTag("Vehicle");
    taxi->SetLayer(4);
    taxi->SetLocalPosition({1, 2, 3});
    // The order of these three calls fixes the child indices the tests rely on: Body is 0, Wheel
    // is 1, Spare is 2.
    body = &rt.CreateObject("Body", taxi);
    wheel = &rt.CreateObject("Wheel", taxi);
    spare = &rt.CreateObject("Spare", taxi, false);
    bodyProbe = &AddProbe(*body, "body");
    wheelProbe = &AddProbe(*wheel, "wheel");
    // Only the component is disabled, not its object. When the taxi becomes active, this probe
    // therefore logs "wheel:created" but no activation and no frame lines.
    wheelProbe->SetEnabled(false);
    linker = &taxi->AddComponent<Linker>();
    linker->object = body;
    linker->probe = wheelProbe;
    linker->outside = outsideObject;
    linker->outsideProbe = outsideProbe;
    // One list mixes three cases: two children that must become the copy's children, the root that
    // must become the copy's root, and an outside object that must stay the same.
    linker->objects = {body, wheel, taxi, outsideObject};
    linker->probes = {bodyProbe, wheelProbe, outsideProbe};
    linker->unlisted = body;
    linker->setting = 7;
    // Drops whatever the setup logged, so that later expectations cover only what the test itself
    // does.
    log.clear();
  }

  engine::SceneObject* outsideObject = nullptr;
  Probe* outsideProbe = nullptr;
  engine::SceneObject* taxi = nullptr;
  engine::SceneObject* body = nullptr;
  engine::SceneObject* wheel = nullptr;
  engine::SceneObject* spare = nullptr;
  Probe* bodyProbe = nullptr;
  Probe* wheelProbe = nullptr;
  Linker* linker = nullptr;
};

TEST_F(Copying, CopyHasTheTemplatesHierarchySettingsAndComponents) {
  MakeTemplate();
  engine::SceneObject& copy = rt.Copy(*taxi);
  EXPECT_NE(&copy, taxi);
  EXPECT_EQ(copy.Name(), "Taxi");
  EXPECT_EQ(copy.Tag(), "Vehicle");
  EXPECT_EQ(copy.Layer(), 4);
  EXPECT_EQ(copy.Local().localPosition, (engine::Vec3{1, 2, 3}));
  EXPECT_FALSE(copy.ActiveSelf());
  EXPECT_EQ(copy.Parent(), nullptr);
  // An ASSERT rather than an EXPECT, since the lines below dereference Child(0) to Child(2) and
  // must not run with fewer children.
  ASSERT_EQ(copy.ChildCount(), 3u);
  EXPECT_EQ(copy.Child(0)->Name(), "Body");
  EXPECT_EQ(copy.Child(1)->Name(), "Wheel");
  EXPECT_EQ(copy.Child(2)->Name(), "Spare");
  EXPECT_TRUE(copy.Child(1)->ActiveSelf());
  EXPECT_FALSE(copy.Child(2)->ActiveSelf());
  Linker* copied = copy.GetComponent<Linker>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, linker);
  EXPECT_EQ(copied->setting, 7);
  ASSERT_NE(copy.Child(1)->GetComponent<Probe>(), nullptr);
  EXPECT_FALSE(copy.Child(1)->GetComponent<Probe>()->Enabled()) << "a disabled component is copied disabled";
  EXPECT_EQ(copy.Child(0)->GetComponent<Probe>()->Label(), "body");
  EXPECT_THAT(log, IsEmpty()) << "an inactive copy starts nothing";
  EXPECT_EQ(taxi->ChildCount(), 3u) << "the template is unchanged";
}

TEST_F(Copying, InnerReferencesPointIntoTheCopyAndOuterOnesAreKept) {
  MakeTemplate();
  engine::SceneObject& copy = rt.Copy(*taxi);
  Linker& c = *copy.GetComponent<Linker>();
  engine::SceneObject* copyBody = copy.Child(0);
  engine::SceneObject* copyWheel = copy.Child(1);
  Probe* copyBodyProbe = copyBody->GetComponent<Probe>();
  Probe* copyWheelProbe = copyWheel->GetComponent<Probe>();

  EXPECT_EQ(c.object.Get(), copyBody);
  EXPECT_EQ(c.probe.Get(), copyWheelProbe);
  EXPECT_EQ(c.outside.Get(), outsideObject);
  EXPECT_EQ(c.outsideProbe.Get(), outsideProbe);
  ASSERT_EQ(c.objects.size(), 4u);
  EXPECT_EQ(c.objects[0].Get(), copyBody);
  EXPECT_EQ(c.objects[1].Get(), copyWheel);
  EXPECT_EQ(c.objects[2].Get(), &copy) << "a reference to the template's root points to the copy's root";
  EXPECT_EQ(c.objects[3].Get(), outsideObject);
  ASSERT_EQ(c.probes.size(), 3u);
  EXPECT_EQ(c.probes[0].Get(), copyBodyProbe);
  EXPECT_EQ(c.probes[1].Get(), copyWheelProbe);
  EXPECT_EQ(c.probes[2].Get(), outsideProbe);
  EXPECT_EQ(c.unlisted.Get(), body) << "references the component does not list are copied as they are";

  // The template's own references are untouched.
  EXPECT_EQ(linker->object.Get(), body);
  EXPECT_EQ(linker->probes[1].Get(), wheelProbe);
}

TEST_F(Copying, ActiveCopyRunsCreationAndActivationInsideTheCopyCallWithItsReferencesAlreadyRedirected) {
  MakeTemplate();
  taxi->SetActive(true);
  // Activating the taxi has just run the template's own creation and activation; without this
  // clear, those lines would mix with the copy's.
  log.clear();
  log.push_back("copy begins");
  engine::SceneObject& copy = rt.Copy(*taxi);
  log.push_back("copy returned");
  // The two markers bracket the call, so every callback between them ran before Copy returned.
  // Wheel logs no activation because its probe is disabled.
  EXPECT_THAT(log, ElementsAre("copy begins", "body:created", "body:activated", "wheel:created", "copy returned"));
  Linker& c = *copy.GetComponent<Linker>();
  EXPECT_TRUE(c.created);
  EXPECT_TRUE(c.createdSawOwnChild);
  log.clear();
  // Each body line appears twice because template and copy are both active now, while the shared
  // depot appears once. Each stage finishes for all probes before the next one starts.
  EXPECT_THAT(Step(), ElementsAre("depot:first", "body:first", "body:first", "depot:frame", "body:frame", "body:frame",
                                  "depot:late", "body:late", "body:late"));
}

TEST_F(Copying, InactiveCopyStartsWhenActivated) {
  MakeTemplate();
  engine::SceneObject& copy = rt.Copy(*taxi);
  // Only the depot is active, so two frames give five lines: its one "first", then "frame" and
  // "late" twice. Neither the template nor the waiting copy adds any.
  EXPECT_THAT(Run(2), ElementsAre("depot:first", "depot:frame", "depot:late", "depot:frame", "depot:late"));
  log.clear();
  copy.SetActive(true);
  EXPECT_THAT(log, ElementsAre("body:created", "body:activated", "wheel:created"));
  EXPECT_FALSE(linker->created) << "the template itself stays untouched";
}

TEST_F(Copying, CopyUnderAParentJoinsItsChildrenAndFollowsItsActivation) {
  MakeTemplate();
  auto& garage = rt.CreateObject("Garage", nullptr, false);
  // The copy takes over this active flag, so the inactive garage is all that holds it back. That
  // is why activating the garage is enough below, with no SetActive on the copy.
  taxi->SetActive(true);
  log.clear();
  engine::SceneObject& copy = rt.Copy(*taxi, &garage);
  EXPECT_EQ(copy.Parent(), &garage);
  EXPECT_EQ(garage.Child(0), &copy);
  EXPECT_THAT(log, IsEmpty()) << "under an inactive parent the copy waits";
  garage.SetActive(true);
  EXPECT_THAT(log, ElementsAre("body:created", "body:activated", "wheel:created"));
}

TEST_F(Copying, CopyMadeWhileASceneIsBuiltStartsWithTheSceneAfterTheBuilder) {
  MakeTemplate();
  // Taxi and depot must both outlive the scene load: the builder copies the taxi, and the expected
  // frame includes the depot's lines.
  rt.MarkPersistent(*taxi);  // the template stays inactive
  rt.MarkPersistent(*outsideObject);
  // A reference object instead of a raw pointer, so the test can check after the step that the
  // copy still exists before using it.
  engine::ObjectRef copyRef;
  rt.Scenes().Register("s", [&](engine::Runtime& r) {
    log.push_back("copy begins");
    engine::SceneObject& copy = r.Copy(*taxi);
    // Activation here does not start the copy yet: the expected log has "builder returns" ahead of
    // "body:created".
    copy.SetActive(true);
    copyRef = &copy;
    log.push_back("builder returns");
  });
  rt.Scenes().Load("s");
  EXPECT_THAT(Step(), ElementsAre("copy begins", "builder returns", "body:created", "body:activated", "wheel:created",
                                  "depot:first", "body:first", "depot:frame", "body:frame", "depot:late", "body:late"));
  ASSERT_TRUE(copyRef);
  EXPECT_FALSE(copyRef->IsPersistent()) << "the copy belongs to the scene being built";
  // The template was never activated, so its own flag is false; a true value can only come from
  // the copy's creation, run with its references redirected.
  EXPECT_TRUE(copyRef->GetComponent<Linker>()->createdSawOwnChild);
}

TEST_F(Copying, CopiesOfCopiesRedirectIntoTheNewestCopy) {
  MakeTemplate();
  engine::SceneObject& first = rt.Copy(*taxi);
  // The source's references already lead into the first copy, so they must be matched against that
  // copy's objects and not against the original taxi's.
  engine::SceneObject& second = rt.Copy(first);
  Linker& c = *second.GetComponent<Linker>();
  EXPECT_EQ(c.object.Get(), second.Child(0));
  EXPECT_EQ(c.probes[1].Get(), second.Child(1)->GetComponent<Probe>());
  EXPECT_EQ(c.outside.Get(), outsideObject);
}

TEST_F(Copying, CopyPlacedInsideItsOwnTemplateCopiesTheTemplateAsItWas) {
  MakeTemplate();
  // The destination lies inside the hierarchy being copied. If the new object were picked up as a
  // child of the wheel during the copy, the copy would contain a copy of itself; instead the
  // original wheel ends with one child and the copied wheel with none.
  engine::SceneObject& copy = rt.Copy(*taxi, wheel);
  EXPECT_EQ(copy.Parent(), wheel);
  ASSERT_EQ(copy.ChildCount(), 3u);
  EXPECT_EQ(copy.Child(1)->ChildCount(), 0u) << "the copy's wheel holds no copy of the copy";
  EXPECT_EQ(copy.GetComponent<Linker>()->object.Get(), copy.Child(0));
  EXPECT_EQ(wheel->ChildCount(), 1u);
}

}  // namespace
}  // namespace enginetest
