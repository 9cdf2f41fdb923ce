// Finding objects and components: children by index, name and path; tags, layers, names; first active component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lifecycle_probe.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;

// Checks the ways to reach objects and components on one small tree that the Finding fixture
// builds anew for each test. Searches from an object go by index, name, path or component type
// below it, while searches through the runtime cover the whole world and pass over what is
// inactive, disabled or destroyed. The tests change one thing at a time, such as an active flag, a
// tag or a parent, and search again, so they also show that a change counts at once. Several
// expectations depend on the order in which objects and components were created.
class Other : public engine::ComponentOf<Other> {
 public:
  static constexpr const char* kTypeName = "Other";
};

class Vehicle : public engine::ComponentOf<Vehicle> {
 public:
  static constexpr const char* kTypeName = "Vehicle";
};

// The second template argument names the base type; through it a search for Vehicle also finds a
// PoliceCar.
class PoliceCar : public engine::ComponentOf<PoliceCar, Vehicle> {
 public:
  static constexpr const char* kTypeName = "PoliceCar";
};

class Finding : public EngineTest {
 protected:
  // city { street { taxi, bus (inactive) { driver } }, park }
  Finding() {
    // The order of creation is part of the tests: city is the first object with the default tag,
    // and LiveObjects() is expected in this very order. The bus starts inactive, which makes the
    // driver inactive in the hierarchy although its own flag is on.
    city = &rt.CreateObject("city");
    street = &rt.CreateObject("street", city);
    taxi = &rt.CreateObject("taxi", street);
    bus = &rt.CreateObject("bus", street, false);
    driver = &rt.CreateObject("driver", bus);
    park = &rt.CreateObject("park", city);
  }
  engine::SceneObject* city;
  engine::SceneObject* street;
  engine::SceneObject* taxi;
  engine::SceneObject* bus;
  engine::SceneObject* driver;
  engine::SceneObject* park;
};

TEST_F(Finding, ChildrenKeepTheirOrderByIndex) {
  EXPECT_EQ(city->ChildCount(), 2u);
  EXPECT_EQ(city->Child(0), street);
  EXPECT_EQ(city->Child(1), park);
  // An index past the end gives null, not an assertion.
  EXPECT_EQ(city->Child(2), nullptr);
  EXPECT_EQ(street->Child(1), bus);
  EXPECT_EQ(park->SiblingIndex(), 1u);
  EXPECT_EQ(taxi->Parent(), street);
  EXPECT_EQ(city->Parent(), nullptr);
  taxi->SetParent(city);
  EXPECT_EQ(city->Child(2), taxi) << "a moved object goes to the end of its new parent's children";
  EXPECT_EQ(street->Child(0), bus);
}

// A bare name is looked up among direct children, so "taxi", a grandchild of city, is not found
// without its path. The inactive bus and the driver below it are found, unlike in the runtime's
// FindByName. Empty parts, as in "street/" or "/street", match nothing.
TEST_F(Finding, FindChildTakesADirectChildsNameOrAPath) {
  const std::vector<std::pair<std::string, engine::SceneObject*>> cases = {
      {"street", street},
      {"park", park},
      {"street/taxi", taxi},
      {"street/bus", bus},
      {"street/bus/driver", driver},
      {"taxi", nullptr},
      {"street/nowhere", nullptr},
      {"nowhere/taxi", nullptr},
      {"", nullptr},
      {"street/", nullptr},
      {"/street", nullptr},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(city->FindChild(query), expected) << '"' << query << '"';
}

// An object's own flag and its state in the hierarchy are separate: switching city off and on
// leaves the taxi's own flag as it was, and the driver becomes active through the bus without
// being touched.
TEST_F(Finding, ActiveInHierarchyNeedsEveryAncestorActive) {
  EXPECT_TRUE(taxi->ActiveInHierarchy());
  EXPECT_FALSE(bus->ActiveInHierarchy());
  EXPECT_TRUE(driver->ActiveSelf());
  EXPECT_FALSE(driver->ActiveInHierarchy());
  city->SetActive(false);
  EXPECT_FALSE(taxi->ActiveInHierarchy());
  EXPECT_TRUE(taxi->ActiveSelf());
  city->SetActive(true);
  bus->SetActive(true);
  EXPECT_TRUE(driver->ActiveInHierarchy());
}

TEST_F(Finding, TagsNamesAndLayers) {
  taxi->SetTag("Player");
  driver->SetTag("Player");
  park->SetLayer(8);
  EXPECT_EQ(rt.FindWithTag("Player"), taxi);
  EXPECT_EQ(rt.FindWithTag("Untagged"), city) << "the default tag";
  EXPECT_EQ(rt.FindWithTag("Nobody"), nullptr);
  EXPECT_EQ(park->Layer(), 8);
  EXPECT_EQ(taxi->Layer(), 0);
  EXPECT_EQ(rt.FindByName("park"), park);
  EXPECT_EQ(rt.FindByName("driver"), nullptr) << "inactive objects are not found";
  taxi->SetActive(false);
  // The driver has the same tag but sits in the inactive bus, so it does not step in for the taxi.
  EXPECT_EQ(rt.FindWithTag("Player"), nullptr);
  rt.Destroy(*park);
  EXPECT_EQ(rt.FindByName("park"), nullptr) << "destroyed objects are not found";
}

TEST_F(Finding, ATagReadStaysValidWhileManyMoreAreMadeAndRetaggingMovesTheObject) {
  taxi->SetTag("Player");
  // Held as a reference on purpose: a copy would stay valid even if the stored text moved.
  const std::string& read = taxi->Tag();
  // Every object of a large world with a tag of its own: the text read first must not move.
  for (int i = 0; i < 2000; ++i) rt.CreateObject("prop").SetTag("Prop" + std::to_string(i));
  EXPECT_EQ(read, "Player");
  EXPECT_EQ(rt.FindWithTag("Prop1999")->Tag(), "Prop1999");
  taxi->SetTag("Untagged");
  EXPECT_EQ(taxi->Tag(), "Untagged");
  EXPECT_EQ(rt.FindWithTag("Player"), nullptr) << "a tag nobody has any more finds nothing";
  park->SetTag("Player");
  EXPECT_EQ(rt.FindWithTag("Player"), park);
}

// The probes on the driver and the park are added before the taxi's, so the taxi's is found first
// only because an inactive object and a disabled component are skipped.
TEST_F(Finding, FirstActiveComponentSkipsInactiveObjectsDisabledAndDestroyedComponents) {
  Probe& onBus = AddProbe(*driver, "driver");
  Probe& disabled = AddProbe(*park, "park");
  disabled.SetEnabled(false);
  Probe& later = AddProbe(*taxi, "taxi");
  EXPECT_EQ(rt.FindFirstActive<Probe>(), &later);
  EXPECT_EQ(rt.FindFirstActive<Other>(), nullptr);
  taxi->AddComponent<Other>();
  EXPECT_NE(rt.FindFirstActive<Other>(), nullptr);
  EXPECT_EQ(rt.FindFirstActiveByTypeName("Other"), rt.FindFirstActive<Other>());
  EXPECT_EQ(rt.FindFirstActiveByTypeName("Nothing"), nullptr);
  rt.Destroy(later);
  EXPECT_EQ(rt.FindFirstActive<Probe>(), nullptr);
  // Activating the bus makes the driver's probe eligible without any change to the probe itself.
  bus->SetActive(true);
  EXPECT_EQ(rt.FindFirstActive<Probe>(), &onBus);
}

TEST_F(Finding, FirstActiveOfABaseTypeIsTheEarliestOfEveryTypeDerivedFromIt) {
  // Searching before a PoliceCar exists matters: an answer remembered for Vehicle here must not
  // hide the derived type added next.
  EXPECT_EQ(rt.FindFirstActive<Vehicle>(), nullptr);
  auto& police = park->AddComponent<PoliceCar>();  // a type first seen after the search
  EXPECT_EQ(rt.FindFirstActive<Vehicle>(), &police);
  auto& cab = taxi->AddComponent<Vehicle>();
  EXPECT_EQ(rt.FindFirstActive<Vehicle>(), &police) << "the earlier one, whatever its type";
  EXPECT_EQ(rt.FindFirstActive<PoliceCar>(), &police);
  police.SetEnabled(false);
  EXPECT_EQ(rt.FindFirstActive<Vehicle>(), &cab);
  EXPECT_EQ(rt.FindFirstActive<PoliceCar>(), nullptr);
  rt.Destroy(cab);
  EXPECT_EQ(rt.FindFirstActive<Vehicle>(), nullptr) << "destroyed ones are skipped before the end of the frame";
  // Ends the frame with the cab destroyed; the search must still work once the frame's clean-up
  // has passed.
  Step();
  police.SetEnabled(true);
  EXPECT_EQ(rt.FindFirstActive<Vehicle>(), &police);
  EXPECT_EQ(rt.FindFirstActiveByTypeName("PoliceCar"), &police);
  EXPECT_EQ(rt.FindFirstActiveByTypeName("Vehicle"), nullptr) << "by name, only that exact type";
}

TEST_F(Finding, ComponentsOfAnObjectAndItsChildren) {
  Probe& a = AddProbe(*taxi, "a");
  Probe& b = AddProbe(*taxi, "b");
  Probe& d = AddProbe(*driver, "d");
  EXPECT_EQ(taxi->GetComponent<Probe>(), &a);
  EXPECT_THAT(taxi->GetComponents<Probe>(), ElementsAre(&a, &b));
  EXPECT_EQ(street->GetComponentInChildren<Probe>(), &a);
  // The bus itself is inactive, so by default nothing below it counts; the flag in the next check
  // lifts that.
  EXPECT_EQ(bus->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(bus->GetComponentInChildren<Probe>(/*includeInactive=*/true), &d);
  rt.Destroy(a);
  EXPECT_EQ(taxi->GetComponent<Probe>(), &b);
  EXPECT_EQ(taxi->GetComponent<Other>(), nullptr);
}

TEST_F(Finding, RootsAndLiveObjectsListInCreationOrder) {
  auto& second = rt.CreateObject("second-root");
  EXPECT_THAT(rt.Roots(), ElementsAre(city, &second));
  EXPECT_THAT(rt.LiveObjects(), ElementsAre(city, street, taxi, bus, driver, park, &second));
  // Destroying street takes taxi, bus and driver out of the list with it, without waiting for the
  // end of the frame.
  rt.Destroy(*street);
  EXPECT_THAT(rt.LiveObjects(), ElementsAre(city, park, &second));
}

TEST_F(Finding, MovingAnObjectUnderItsOwnDescendantIsAProgrammerError) {
  // Collects the assertion's message so that the test can go on and look at the tree. The move
  // must be refused as a whole: carried out, street and taxi would be each other's parent.
  AssertRecorder asserts;
  street->SetParent(taxi);
  ASSERT_EQ(asserts.messages.size(), 1u);
  EXPECT_EQ(street->Parent(), city);
  EXPECT_EQ(taxi->Parent(), street);
}

}  // namespace
}  // namespace enginetest
