// Trigger calls: entry, one stay per physics step, exit, and what leaving the simulation does to a pair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics_test_support.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kFar = 50;  // where a mover is outside every trigger

// One frame of a scripted series: where the mover is before the frame, the time scale during it, and the trigger's
// calls the frame must make.
struct Beat {
  float x;
  double timeScale;
  std::vector<std::string> calls;
};

struct SeriesCase {
  const char* name;
  std::vector<Beat> beats;
};

class TriggerSeries : public PhysicsTest, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(TriggerSeries, CallsFollowTheOverlapStepByStep) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& mover = Mover("Ball", {kFar, 0, 0});
  int frame = 0;
  for (const Beat& beat : GetParam().beats) {
    ++frame;
    mover.SetLocalPosition({beat.x, 0, 0});
    rt.SetTimeScale(beat.timeScale);
    const Log got = Matching(Frame(), "Zone:");
    std::vector<std::string> calls;
    for (const std::string& entry : got) calls.push_back(entry.substr(5, entry.rfind(':') - 5));
    EXPECT_EQ(calls, beat.calls) << "frame " << frame;
  }
  // Both sides hear of each call: the ball's calls mirror the zone's.
  EXPECT_EQ(Matching(log, "Ball:").size(), Matching(log, "Zone:").size());
}

const std::vector<std::string> kNone;
const std::vector<std::string> kEnter{"enter"};
const std::vector<std::string> kStay{"stay"};
const std::vector<std::string> kExit{"exit"};

INSTANTIATE_TEST_SUITE_P(
    Scripts, TriggerSeries,
    ::testing::Values(
        SeriesCase{"PassesThrough",
                   {{kFar, 1, kNone},
                    {3, 1, kNone},
                    {1, 1, kEnter},
                    {0.5f, 1, kStay},
                    {0, 1, kStay},
                    {-0.5f, 1, kStay},
                    {-1, 1, kStay},
                    {-3, 1, kExit},
                    {-kFar, 1, kNone}}},
        SeriesCase{"OneStepInside", {{kFar, 1, kNone}, {0, 1, kEnter}, {kFar, 1, kExit}, {kFar, 1, kNone}}},
        SeriesCase{"StaysInside", {{0, 1, kEnter}, {0, 1, kStay}, {0.2f, 1, kStay}, {0, 1, kStay}, {0, 1, kStay}}},
        SeriesCase{"NoStaysAtTimeScaleZero",
                   {{0, 1, kEnter}, {0, 1, kStay}, {0, 0, kNone}, {0, 0, kNone}, {kFar, 0, kNone}, {0, 1, kStay}}},
        SeriesCase{"TeleportedOutAndBack",
                   {{0, 1, kEnter}, {0, 1, kStay}, {kFar, 1, kExit}, {0, 1, kEnter}, {0, 1, kStay}}},
        SeriesCase{"EntersOnlyWhenTouching",
                   {{1.51f, 1, kNone}, {1.49f, 1, kEnter}, {1.495f, 1, kStay}, {1.6f, 1, kExit}}}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

struct RateCase {
  const char* name;
  double frameSeconds;
  int frames;
};

class TriggerStayRate : public PhysicsTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TriggerStayRate, IsOnePerPhysicsStepWhateverTheFrameRate) {
  TriggerBox("Zone", {0, 0, 0});
  Mover("Ball", {0, 0, 0});
  const std::uint64_t before = World().StepCount();
  Run(GetParam().frames, GetParam().frameSeconds);
  const auto steps = static_cast<int>(World().StepCount() - before);
  ASSERT_GT(steps, 1);
  EXPECT_EQ(CountOf(log, "Zone:enter:Ball"), 1);
  EXPECT_EQ(CountOf(log, "Zone:stay:Ball"), steps - 1);
  EXPECT_EQ(CountOf(log, "Ball:stay:Zone"), steps - 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, TriggerStayRate,
                         ::testing::Values(RateCase{"SixtyFps", 1.0 / 60, 120}, RateCase{"HundredFps", 0.01, 100},
                                           RateCase{"TwentyFiveFps", 0.04, 30}, RateCase{"Stepped", 0.02, 40}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// Component types that hear trigger calls from overrides in every place a type can keep them: public, private, in an
// intermediate base, and a type of that base that adds nothing; and one that hears nothing, on the same object.
class PublicHearer : public engine::ComponentOf<PublicHearer> {
 public:
  static constexpr const char* kTypeName = "PublicHearer";
  explicit PublicHearer(Log* log) : log_(log) {}
  void OnTriggerEntered(engine::Collider&) override { log_->push_back("public:enter"); }
  void OnTriggerExited(engine::Collider&) override { log_->push_back("public:exit"); }

 private:
  Log* log_;
};

class PrivateHearer : public engine::ComponentOf<PrivateHearer> {
 public:
  static constexpr const char* kTypeName = "PrivateHearer";
  explicit PrivateHearer(Log* log) : log_(log) {}

 private:
  void OnTriggerStayed(engine::Collider&) override { log_->push_back("private:stay"); }
  Log* log_;
};

class HearingBase : public engine::ComponentOf<HearingBase> {
 public:
  static constexpr const char* kTypeName = "HearingBase";
  explicit HearingBase(Log* log) : log_(log) {}

 protected:
  void OnTriggerEntered(engine::Collider&) override { log_->push_back(label + ":enter"); }
  std::string label = "base";
  Log* log_;
};

class InheritsHearing : public engine::ComponentOf<InheritsHearing, HearingBase> {
 public:
  static constexpr const char* kTypeName = "InheritsHearing";
  explicit InheritsHearing(Log* log) : ComponentOf(log) { label = "inherited"; }
};

class HearsNothing : public engine::ComponentOf<HearsNothing> {
 public:
  static constexpr const char* kTypeName = "HearsNothing";
};

using Triggers = PhysicsTest;

TEST_F(Triggers, BetweenPlainShapesHoldUntilTwoCentimetresApart) {
  // A trigger ball carried by a kinematic body (a shape of its own, not part of the body's compound) and a static
  // wall: Bullet keeps their contact up to 2 cm beyond touching, so the pair does not flicker at the surface.
  engine::SceneObject& wall = Object("Wall", {0, 0, 0});
  wall.AddComponent<engine::BoxCollider>(engine::Vec3{2, 2, 2});
  Probe(wall);
  engine::SceneObject& carrier = Object("Carrier", {kFar, 0, 0});
  carrier.AddComponent<engine::PhysicsBody>(1.0f, true);
  engine::SceneObject& sensor = Object("Sensor", {0, 0, 0}, &carrier);
  sensor.AddComponent<engine::SphereCollider>(0.5f, engine::Vec3{}, true);
  const std::vector<std::pair<float, std::vector<std::string>>> beats{
      {1.51f, {}}, {1.49f, {"enter"}}, {1.51f, {"stay"}}, {1.515f, {"stay"}}, {1.6f, {"exit"}}};
  for (const auto& [x, calls] : beats) {
    carrier.SetLocalPosition({x, 0, 0});
    std::vector<std::string> got;
    for (const std::string& entry : Matching(Frame(), "Wall:")) got.push_back(entry.substr(5, entry.rfind(':') - 5));
    EXPECT_EQ(got, calls) << "at x = " << x;
  }
}

TEST_F(Triggers, ReachEveryComponentThatOverridesACallWhereverItsTypeKeepsTheOverride) {
  engine::SceneObject& zone = Object("Zone", {0, 0, 0});
  zone.AddComponent<engine::BoxCollider>(engine::Vec3{2, 2, 2}, engine::Vec3{}, true);
  zone.AddComponent<HearsNothing>();
  zone.AddComponent<PublicHearer>(&log);
  zone.AddComponent<PrivateHearer>(&log);
  zone.AddComponent<HearingBase>(&log);
  zone.AddComponent<InheritsHearing>(&log);
  engine::SceneObject& ball = Mover("Ball", {kFar, 0, 0});
  Run(1);
  log.clear();
  ball.SetLocalPosition({0, 0, 0});
  EXPECT_THAT(Matching(Frame(), "Ball:"), ElementsAre("Ball:enter:Zone"));
  EXPECT_THAT(log, ElementsAre("public:enter", "base:enter", "inherited:enter", "Ball:enter:Zone"));
  log.clear();
  Frame();
  EXPECT_THAT(log, ElementsAre("private:stay", "Ball:stay:Zone"));
  log.clear();
  ball.SetLocalPosition({kFar, 0, 0});
  Frame();
  EXPECT_THAT(log, ElementsAre("public:exit", "Ball:exit:Zone"));
}

TEST_F(Triggers, AreDeliveredAfterTheStepNeverDuringIt) {
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  rt.CreateObject("Stepper").AddComponent<StepProbe>(&log);
  std::vector<std::uint64_t> stepsSeen;
  ProbeOf(zone).hook = [&](ContactProbe&, const std::string&, engine::Collider&) {
    stepsSeen.push_back(World().StepCount());
  };
  Run(1);  // the step probe's first frame
  log.clear();
  Mover("Ball", {0, 0, 0});
  const std::uint64_t base = World().StepCount();
  // Two fixed steps in one frame: each step's calls come after it and before the next physics-step call.
  EXPECT_THAT(Frame(0.04),
              ElementsAre("step", "Zone:enter:Ball", "Ball:enter:Zone", "step", "Zone:stay:Ball", "Ball:stay:Zone"));
  EXPECT_THAT(stepsSeen, ElementsAre(base + 1, base + 2));
}

TEST_F(Triggers, OnABodysChildReachTheChildAndTheBodysObject) {
  engine::SceneObject& car = Object("Car", {kFar, 0, 0});
  car.AddComponent<engine::PhysicsBody>(1.0f, true);
  car.AddComponent<engine::BoxCollider>();
  Probe(car);
  engine::SceneObject& zone = Object("CarZone", {0, 0, 2}, &car);
  zone.AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1}, engine::Vec3{}, true);
  Probe(zone);
  engine::SceneObject& post = Object("Post", {0, 0, 2});
  post.AddComponent<engine::BoxCollider>(engine::Vec3{0.5f, 3, 0.5f});
  Probe(post);
  Run(1);
  EXPECT_THAT(log, IsEmpty());
  car.SetLocalPosition({0, 0, 0});
  // The zone joined before the post, so its side (the zone's object, then the body's) hears first.
  EXPECT_THAT(Frame(), ElementsAre("CarZone:enter:Post", "Car:enter:Post", "Post:enter:CarZone"));
  EXPECT_EQ(zone.GetComponent<engine::BoxCollider>()->AttachedBody(), car.GetComponent<engine::PhysicsBody>());
  // The static post and the car's own box never pair: the box is solid and the car is kinematic.
  EXPECT_EQ(ProbeOf(car).Count("collide"), 0);
}

TEST_F(Triggers, OneStepsCallsOfEveryKindComeInTheOrderTheirCollidersJoined) {
  // Pairs are ordered by the side that joined first, then the other: here the zone, then the ball.
  TriggerBox("Z1", {0, 0, 0});
  TriggerBox("Z2", {10, 0, 0});
  TriggerBox("Z3", {20, 0, 0});
  engine::SceneObject& m1 = Mover("M1", {kFar, 0, 0});
  engine::SceneObject& m2 = Mover("M2", {-kFar, 0, 0});
  Run(1);
  ASSERT_THAT(log, IsEmpty());
  m1.SetLocalPosition({10, 0, 0});
  m2.SetLocalPosition({20, 0, 0});
  EXPECT_THAT(Frame(), ElementsAre("Z2:enter:M1", "M1:enter:Z2", "Z3:enter:M2", "M2:enter:Z3"));
  // One pair starts, one ends and one goes on, in one step.
  m1.SetLocalPosition({0, 0, 0});
  EXPECT_THAT(Frame(),
              ElementsAre("Z1:enter:M1", "M1:enter:Z1", "Z2:exit:M1", "M1:exit:Z2", "Z3:stay:M2", "M2:stay:Z3"));
  m2.SetLocalPosition({0.5f, 0, 0});
  EXPECT_THAT(Frame(),
              ElementsAre("Z1:stay:M1", "M1:stay:Z1", "Z1:enter:M2", "M2:enter:Z1", "Z3:exit:M2", "M2:exit:Z3"));
  // Both leave Z1 at once, for Z3 and for a zone joining now that reaches Z3 (the balls joined before it).
  m1.SetLocalPosition({20, 0, 0});
  m2.SetLocalPosition({15, 0, 0});
  TriggerBox("Z4", {15, 0, 0}, {10, 2, 2});
  EXPECT_THAT(Frame(), ElementsAre("Z1:exit:M1", "M1:exit:Z1", "Z1:exit:M2", "M2:exit:Z1", "Z3:enter:M1", "M1:enter:Z3",
                                   "M1:enter:Z4", "Z4:enter:M1", "M2:enter:Z4", "Z4:enter:M2"));
}

TEST_F(Triggers, EachColliderOfABodyInsideMakesItsOwnPairOnce) {
  // Two boxes of one kinematic body inside one zone, each meeting it at several contact points: one entry per box,
  // in the boxes' joining order, then one stay per box per step.
  TriggerBox("Zone", {0, 0, 0}, {6, 2, 2});
  engine::SceneObject& body = Object("Body", {kFar, 0, 0});
  body.AddComponent<engine::PhysicsBody>(1.0f, true);
  engine::SceneObject& left = Object("Left", {-1.5f, 0, 0}, &body);
  left.AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1});
  engine::SceneObject& right = Object("Right", {1.5f, 0, 0}, &body);
  right.AddComponent<engine::BoxCollider>(engine::Vec3{1, 1, 1});
  Run(1);
  body.SetLocalPosition({0, 0, 0});
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:Left", "Zone:enter:Right"));
  EXPECT_THAT(Frame(), ElementsAre("Zone:stay:Left", "Zone:stay:Right"));
  body.SetLocalPosition({3, 0, 0});  // only the left box is still inside
  EXPECT_THAT(Frame(), ElementsAre("Zone:stay:Left", "Zone:exit:Right"));
}

TEST_F(Triggers, TwoStaticCollidersNeverPair) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& wall = Object("Wall", {0, 0, 0});
  wall.AddComponent<engine::BoxCollider>();
  Probe(wall);
  Run(5);
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(Triggers, SwitchedOffFromGameCodeExitAtOnceAndEnterAgainWhenBack) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  Run(2);
  log.clear();
  // The collider alone is off: the ball's object still runs, so both sides hear the exit, inside SetEnabled.
  ball.GetComponent<engine::SphereCollider>()->SetEnabled(false);
  EXPECT_THAT(log, ElementsAre("Zone:exit:Ball", "Ball:exit:Zone"));
  log.clear();
  EXPECT_THAT(Frame(), IsEmpty());
  ball.GetComponent<engine::SphereCollider>()->SetEnabled(true);
  EXPECT_THAT(log, IsEmpty());
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:Ball", "Ball:enter:Zone"));
}

TEST_F(Triggers, TheTriggerItselfSwitchedOffExitsWhatIsInside) {
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  Mover("A", {0.5f, 0, 0});
  Mover("B", {-0.5f, 0, 0});
  Run(2);
  log.clear();
  zone.GetComponent<engine::BoxCollider>()->SetEnabled(false);
  EXPECT_THAT(log, ElementsAre("Zone:exit:A", "A:exit:Zone", "Zone:exit:B", "B:exit:Zone"));
  log.clear();
  Run(3);
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(Triggers, DeactivatingAnObjectInsideExitsAtOnceButOnlyTheOtherSideHearsIt) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  Run(2);
  log.clear();
  ball.SetActive(false);
  EXPECT_THAT(log, ElementsAre("Zone:exit:Ball"));
  log.clear();
  Run(2);
  EXPECT_THAT(log, IsEmpty());
  ball.SetActive(true);
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:Ball", "Ball:enter:Zone"));
}

TEST_F(Triggers, DeactivatingAParentTakesTheChildsColliderOut) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& rig = Object("Rig", {0, 0, 0});
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  ball.SetParent(&rig);
  Run(2);
  log.clear();
  rig.SetActive(false);
  EXPECT_THAT(log, ElementsAre("Zone:exit:Ball"));
  EXPECT_FALSE(ball.GetComponent<engine::SphereCollider>()->InSimulation());
}

TEST_F(Triggers, DestroyedObjectsInsideGoSilentlyUntilTheFramesEndThenExit) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  engine::SceneObject& hookObject = rt.CreateObject("Hook");
  auto& hook = hookObject.AddComponent<FrameHook>();
  Run(2);
  std::int64_t exitFrame = -1;
  ProbeOf(*rt.FindByName("Zone")).hook = [&](ContactProbe&, const std::string& call, engine::Collider&) {
    if (call == "exit") exitFrame = rt.Time().frame;
  };
  int destroyAt = static_cast<int>(rt.Time().frame) + 1;
  hook.onFrame = [&] {
    if (rt.Time().frame == destroyAt) rt.Destroy(ball);
  };
  log.clear();
  Frame();  // the step comes before OnFrame: a stay, then the destruction at step 11 with its exit
  EXPECT_THAT(log, ElementsAre("Zone:stay:Ball", "Ball:stay:Zone", "Zone:exit:Ball"));
  EXPECT_EQ(exitFrame, destroyAt);
  log.clear();
  Run(2);
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(Triggers, ADestroyedColliderComponentExitsAtTheFramesEnd) {
  TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& ball = Mover("Ball", {0, 0, 0});
  Run(2);
  log.clear();
  rt.Destroy(*ball.GetComponent<engine::SphereCollider>());
  EXPECT_THAT(log, IsEmpty());
  // Two steps before the frame's end: stays go silent, the exit comes with the destruction (the ball still runs).
  Frame(0.04);
  EXPECT_THAT(log, ElementsAre("Zone:exit:Ball", "Ball:exit:Zone"));
}

TEST_F(Triggers, ACollidersSwitchedOffInsideAnEntryCallExitRightAfterIt) {
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  engine::SceneObject& a = Mover("A", {0.5f, 0, 0});
  engine::SceneObject& b = Mover("B", {-0.5f, 0, 0});
  ProbeOf(zone).hook = [&](ContactProbe&, const std::string& call, engine::Collider& other) {
    if (call == "enter" && &other.Object() == &a) {
      b.GetComponent<engine::SphereCollider>()->SetEnabled(false);
      a.GetComponent<engine::SphereCollider>()->SetEnabled(false);
    }
  };
  // The call under way reaches both sides; the exit it caused follows it. B's entry, gathered in the same step, is
  // skipped: B left before it was delivered, so no exit either.
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:A", "A:enter:Zone", "Zone:exit:A", "A:exit:Zone"));
  log.clear();
  EXPECT_THAT(Frame(), IsEmpty());
}

TEST_F(Triggers, DestroyingTheOtherObjectInsideAContactCallIsSafe) {
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  Mover("A", {0.5f, 0, 0});
  Mover("B", {-0.5f, 0, 0});
  Mover("C", {0, 0.5f, 0});
  ProbeOf(zone).hook = [&](ContactProbe&, const std::string& call, engine::Collider& other) {
    if (call == "enter") rt.Destroy(other.Object());
    if (call == "enter" && other.Object().Name() == "A") rt.Destroy(zone);
  };
  // A's side is skipped (destroyed by the zone's call), the zone hears no more once destroyed itself; at the frame's
  // end the zone's destruction exits B and C, which are still alive.
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:A", "B:enter:Zone", "C:enter:Zone", "B:exit:Zone", "C:exit:Zone"));
  log.clear();
  Run(3);
  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(World().ColliderCount(), 2u);
}

TEST_F(Triggers, ChangesMadeInsideContactCallsAreAllSafe) {
  // Every kind of change from inside contact calls, while three movers sit in two zones; sanitizers watch.
  engine::SceneObject& z1 = TriggerBox("Z1", {0, 0, 0});
  engine::SceneObject& z2 = TriggerBox("Z2", {0.5f, 0, 0});
  engine::SceneObject& a = Mover("A", {0, 0, 0});
  engine::SceneObject& b = Mover("B", {0.5f, 0, 0});
  engine::SceneObject& c = Mover("C", {0.2f, 0, 0});
  int calls = 0;
  auto chaos = [&](ContactProbe&, const std::string&, engine::Collider& other) {
    switch (++calls % 7) {
      case 0:
        other.Object().SetLocalPosition({kFar, 0, 0});  // teleported
        break;
      case 1:
        other.SetEnabled(!other.Enabled());
        break;
      case 2:
        if (auto* body = other.Object().GetComponent<engine::PhysicsBody>())
          rt.Destroy(*body);
        else
          other.Object().AddComponent<engine::PhysicsBody>(1.0f, true);
        break;
      case 3:
        other.Object().SetActive(false);
        other.Object().SetActive(true);
        break;
      case 4: {
        engine::SceneObject& spawned = Mover("Spawn" + std::to_string(calls), {0, 0, 0});
        if (calls > 20) rt.Destroy(spawned);
        break;
      }
      case 5:
        other.SetTrigger(!other.IsTrigger());
        break;
      case 6:
        if (calls > 30) rt.Destroy(other.Object());
        break;
    }
  };
  for (engine::SceneObject* o : {&z1, &z2, &a, &b, &c}) ProbeOf(*o).hook = chaos;
  const std::vector<engine::ObjectRef> movers{a.Handle(), b.Handle(), c.Handle()};
  for (int i = 0; i < 40; ++i) {
    for (const engine::ObjectRef& ref : movers)
      if (engine::SceneObject* o = ref.Get(); o && !o->IsDestroyed()) o->SetLocalPosition({0.1f * (i % 5), 0, 0});
    Run(1, i % 3 == 0 ? 0.04 : kStep);
    if (calls > 40) break;
  }
  EXPECT_GT(calls, 10);
}

TEST_F(Triggers, APhysicsBodyAddedToAStaticTriggerMakesItMoveWithTheBody) {
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  Mover("Ball", {3, 0, 0});
  Run(1);
  EXPECT_THAT(log, IsEmpty());
  auto& body = zone.AddComponent<engine::PhysicsBody>(1.0f, true);
  EXPECT_EQ(zone.GetComponent<engine::BoxCollider>()->AttachedBody(), &body);
  zone.SetLocalPosition({3, 0, 0});
  EXPECT_THAT(Frame(), ElementsAre("Zone:enter:Ball", "Ball:enter:Zone"));
}

TEST_F(Triggers, SwitchingIsTriggerOffWhileInsideExitsAtTheNextStep) {
  engine::SceneObject& zone = TriggerBox("Zone", {0, 0, 0});
  Mover("Ball", {0, 0, 0});
  Run(2);
  log.clear();
  zone.GetComponent<engine::BoxCollider>()->SetTrigger(false);
  EXPECT_THAT(log, IsEmpty());
  // A solid static box and a kinematic ball do not pair at all.
  EXPECT_THAT(Frame(), ElementsAre("Zone:exit:Ball", "Ball:exit:Zone"));
}

TEST_F(Triggers, ASleepingBodyInsideKeepsStaying) {
  Ground();
  TriggerBox("Zone", {0, 1, 0}, {4, 2, 4});
  engine::SceneObject& crate = Crate("Crate", {0, 0.5f, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  Run(5);
  EXPECT_EQ(CountOf(log, "Zone:enter:Crate"), 1);
  for (int i = 0; i < 400 && !body.IsSleeping(); ++i) Run(1);
  ASSERT_TRUE(body.IsSleeping());
  log.clear();
  Run(10);
  EXPECT_EQ(CountOf(log, "Zone:stay:Crate"), 10);
  EXPECT_EQ(CountOf(log, "Zone:exit:Crate"), 0);
}

TEST_F(Triggers, ATriggerAppearingAroundASleepingBodyWakesItAndEnters) {
  Ground();
  engine::SceneObject& crate = Crate("Crate", {0, 0.5f, 0});
  auto& body = *crate.GetComponent<engine::PhysicsBody>();
  for (int i = 0; i < 400 && !body.IsSleeping(); ++i) Run(1);
  ASSERT_TRUE(body.IsSleeping());
  log.clear();
  TriggerBox("Zone", {0, 1, 0}, {4, 2, 4});
  EXPECT_THAT(Frame(), ElementsAre("Crate:enter:Zone", "Zone:enter:Crate"));
}

}  // namespace
}  // namespace enginetest
