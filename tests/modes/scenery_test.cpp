/*
 * Checks what surrounds the levels: the chapter a mode brings up, barriers and gates that open for
 * a car, and birds that take off. The object under test is created inactive, gets its components
 * and references, and is activated last, so its script starts fully wired. Movers then jump in and
 * out of trigger volumes, and the outcome is read from animator states and flags. Barrier and gate
 * delays and a bird's first wait run on real time, so some tests slow the time scale to tell the
 * two clocks apart.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "modes/barrier_control.h"
#include "modes/barrier_trigger.h"
#include "modes/chapter_script.h"
#include "modes/eagle_trigger.h"
#include "parking_fixture.h"
#include "platform/media/animator.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_collider.h"

namespace taxi::modestest {
namespace {

// A kinematic box standing for the taxi (or anything else) that a test moves in and out of a volume.
engine::SceneObject& Mover(engine::Runtime& rt, const std::string& tag, int layer, const engine::Vec3& at) {
  engine::SceneObject& o = rt.CreateObject("Mover");
  o.SetTag(tag);
  o.SetLayer(layer);
  o.SetWorldPosition(at);
  o.AddComponent<engine::PhysicsBody>(100.0f, true);
  // The centre lies half the height up, so the box stands on the mover's position instead of being
  // sunk halfway below it.
  o.AddComponent<engine::BoxCollider>(engine::Vec3{2, 1.5f, 4}, engine::Vec3{0, 0.75f, 0}, true);
  return o;
}

const engine::Vec3 kInside{0, 0, 0};
// A volume reaches 1.5 m from the origin along z and a mover 2 m from its own centre, so they stop
// overlapping beyond 3.5 m and 30 m is well clear.
const engine::Vec3 kOutside{0, 0, 30};

struct ChapterCase {
  const char* name;
  int stored;
  bool testing;
  int forced;
  int expectedMode;  // -1: no chapter comes up
};

class ChapterSwitch : public ModesTest, public testing::WithParamInterface<ChapterCase> {};

TEST_P(ChapterSwitch, BringsUpTheChapterAndEssentialsOfTheMode) {
  const ChapterCase& c = GetParam();
  rt_.Settings().SetInt("CurrentMode", c.stored);
  std::vector<engine::SceneObject*> chapters, essentials;
  for (int m = 0; m < 4; ++m) {
    chapters.push_back(&rt_.CreateObject("Chapter_" + std::to_string(m), nullptr, false));
    essentials.push_back(&rt_.CreateObject("Essentials_" + std::to_string(m), nullptr, false));
  }
  engine::SceneObject& holder = rt_.CreateObject("Script", nullptr, false);
  auto& script = holder.AddComponent<ChapterScript>();
  for (int m = 0; m < 4; ++m) {
    script.Chapters_Array.push_back(chapters[m]);
    script.Chapters_Essentials.push_back(essentials[m]);
  }
  script.testing = c.testing;
  script.currentChapDebug = c.forced;
  holder.SetActive(true);

  for (int m = 0; m < 4; ++m) {
    // An expected mode of -1 equals no index, so all four chapters and their essentials must then
    // stay off.
    EXPECT_EQ(chapters[m]->ActiveSelf(), m == c.expectedMode) << m;
    EXPECT_EQ(essentials[m]->ActiveSelf(), m == c.expectedMode) << m;
  }
  // Testing overwrites the stored mode even when no chapter fits: the last case ends with -1 in
  // place of 1.
  EXPECT_EQ(rt_.Settings().GetInt("CurrentMode", 0), c.testing ? c.forced : c.stored);
  EXPECT_EQ(c.expectedMode < 0, trace_.Logged("ChapterScript: no chapter for mode"));
}

const ChapterCase kChapterCases[] = {
    {"Ride", 0, false, 0, 0},
    {"Parking", 1, false, 0, 1},
    {"Offroad", 3, false, 0, 3},
    {"TestingForcesAndStoresTheMode", 0, true, 1, 1},
    {"AStoredModeWithoutChapter", 7, false, 0, -1},
    {"AForcedModeWithoutChapter", 1, true, -1, -1},
};
INSTANTIATE_TEST_SUITE_P(Cases, ChapterSwitch, testing::ValuesIn(kChapterCases),
                         [](const testing::TestParamInfo<ChapterCase>& i) { return std::string(i.param.name); });

// A barrier or gate as the chapter builds it: a trigger volume on flat ground with an arm turned by an Animator.
class Scenery : public ModesTest {
 protected:
  // The animator sits on the outer Arm, with a second Arm beneath it. A controller that does not
  // load is reported with EXPECT, because ASSERT cannot be used in a function that returns a
  // value.
  engine::media::Animator& ArmAnimator(engine::SceneObject& parent, const std::string& controller, bool on) {
    engine::SceneObject& holder = rt_.CreateObject("Arm", &parent);
    rt_.CreateObject("Arm", &holder);
    auto& animator = holder.AddComponent<engine::media::Animator>();
    EXPECT_TRUE(animator.SetController(controller));
    animator.SetEnabled(on);
    return animator;
  }
  // Returned inactive and at the origin, where kInside places a mover. The caller adds its script,
  // wires it and then activates the object.
  engine::SceneObject& Volume(const char* name, int layer = 0) {
    engine::SceneObject& o = rt_.CreateObject(name, nullptr, false);
    o.SetLayer(layer);
    o.AddComponent<engine::BoxCollider>(engine::Vec3{6, 2.5f, 3}, engine::Vec3{0, 1.25f, 0}, true);
    return o;
  }
};

class BarrierMode : public Scenery, public testing::WithParamInterface<int> {};

TEST_P(BarrierMode, TheArmMovesOnlyInParkingMode) {
  rt_.Settings().SetInt("CurrentMode", GetParam());
  engine::SceneObject& barrier = Volume("Barrier");
  auto& control = barrier.AddComponent<BarrierControl>();
  control.anim = &ArmAnimator(barrier, "media/animator/barrier", true);
  barrier.SetActive(true);
  Frames(2);
  // The tag is arbitrary: in mode 1 the barrier rises for it all the same, whereas a gate is
  // strict about tag and layer.
  engine::SceneObject& car = Mover(rt_, "Anything", 0, kInside);
  Run(0.5);
  const bool parking = GetParam() == 1;
  EXPECT_EQ(control.anim->CurrentState(), parking ? "BarrierUp" : "BarrierDown");
  car.SetWorldPosition(kOutside);
  // At 4.5 s after the car left, a raised arm is still up; the extra second below passes the 5 s
  // delay. In the other modes the arm is down at each check.
  Run(4.5);
  EXPECT_EQ(control.anim->CurrentState(), parking ? "BarrierUp" : "BarrierDown");
  Run(1);
  EXPECT_EQ(control.anim->CurrentState(), "BarrierDown");
}
INSTANTIATE_TEST_SUITE_P(Modes, BarrierMode, testing::Values(0, 1, 2, 3),
                         [](const testing::TestParamInfo<int>& i) { return "Mode" + std::to_string(i.param); });

TEST_F(Scenery, ABarrierEnteredAgainBeforeItsDelayStaysUp) {
  rt_.Settings().SetInt("CurrentMode", 1);
  rt_.SetTimeScale(0.5);  // the delay is real time
  engine::SceneObject& barrier = Volume("Barrier");
  auto& control = barrier.AddComponent<BarrierControl>();
  control.anim = &ArmAnimator(barrier, "media/animator/barrier", true);
  barrier.SetActive(true);
  engine::SceneObject& car = Mover(rt_, "MyCar", 0, kInside);
  Run(0.5);
  car.SetWorldPosition(kOutside);
  Run(3);
  // Comes back 3 s after leaving, so the first close is still pending. Unless entering cancels it,
  // the arm would drop 2 s into the next run.
  car.SetWorldPosition(kInside);
  Run(3);  // past the first leave's 5 s
  EXPECT_EQ(control.anim->CurrentState(), "BarrierUp");
  car.SetWorldPosition(kOutside);
  // This is just 2.6 s on the halved clock, so the lowered arm shows that the 5 s are counted in
  // real time.
  Run(5.2);
  EXPECT_EQ(control.anim->CurrentState(), "BarrierDown");
}

class Gate : public Scenery {
 protected:
  void SetUp() override {
    gate_ = &Volume("Gate");
    trigger_ = &gate_->AddComponent<BarrierTrigger>();
    // Starts switched off, unlike the barrier's animator; the gate has to enable it when it opens,
    // which GateRecognition checks.
    animator_ = &ArmAnimator(*gate_, "media/animator/gate", false);
    trigger_->BarrierAnim = &animator_->Object();
    gate_->SetActive(true);
    Frames(1);
  }
  std::string State() const { return animator_->CurrentState(); }

  engine::SceneObject* gate_ = nullptr;
  BarrierTrigger* trigger_ = nullptr;
  engine::media::Animator* animator_ = nullptr;
};

struct GateCase {
  const char* name;
  const char* tag;
  int layer;
  bool opens;
};

class GateRecognition : public Gate, public testing::WithParamInterface<GateCase> {};

TEST_P(GateRecognition, OpensOnlyForTheTaxiTriggerOnLayer11) {
  Mover(rt_, GetParam().tag, GetParam().layer, kInside);
  Run(0.5);
  EXPECT_EQ(animator_->Enabled(), GetParam().opens);
  // The flag is true while the gate waits for a taxi and false once one has entered. It turns true
  // again when the taxi leaves, even though the gate then stays open for four more seconds.
  EXPECT_EQ(trigger_->trigger, !GetParam().opens);
  if (GetParam().opens) {
    EXPECT_EQ(State(), "Open");
  }
}

const GateCase kGateCases[] = {
    {"TaxiTriggerOnLayer11", "MyCar_Trig", 11, true},
    {"TaxiTriggerOnAnotherLayer", "MyCar_Trig", 0, false},
    {"TaxiBodyOnLayer11", "MyCar", 11, false},
    {"UntaggedOnLayer11", "Untagged", 11, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, GateRecognition, testing::ValuesIn(kGateCases),
                         [](const testing::TestParamInfo<GateCase>& i) { return std::string(i.param.name); });

TEST_F(Gate, ClosesFourRealSecondsAfterTheTaxiLeaves) {
  rt_.SetTimeScale(0.5);
  engine::SceneObject& taxi = Mover(rt_, "MyCar_Trig", 11, kInside);
  Run(0.5);
  ASSERT_EQ(State(), "Open");
  taxi.SetWorldPosition(kOutside);
  Run(3.8);
  EXPECT_EQ(State(), "Open");
  EXPECT_TRUE(trigger_->trigger);
  // Makes 4.2 s since the taxi left, just past the four, while the halved clock has moved on by
  // 2.1 s.
  Run(0.4);
  EXPECT_EQ(State(), "Closed");
  Run(2);
  EXPECT_EQ(State(), "Closed");  // no "open" left over to reopen it
}

TEST_F(Gate, ReenteredWithinFourSecondsItStaysOpenPastTheEarlierClose) {
  engine::SceneObject& taxi = Mover(rt_, "MyCar_Trig", 11, kInside);
  Run(0.5);
  taxi.SetWorldPosition(kOutside);
  // Half of the four-second wait, so the first close is still pending when the taxi returns and
  // has to be dropped.
  Run(2);
  taxi.SetWorldPosition(kInside);
  Run(3);  // the first leave's close was due 4 s after it
  EXPECT_EQ(State(), "Open");
  EXPECT_FALSE(trigger_->trigger);
  taxi.SetWorldPosition(kOutside);
  Run(4.2);
  EXPECT_EQ(State(), "Closed");
  Run(1);
  EXPECT_EQ(State(), "Closed");
}

class Bird : public ModesTest {
 protected:
  EagleTrigger& Make(bool timed) {
    engine::SceneObject& bird = rt_.CreateObject("Eagle", nullptr, false);
    bird.SetWorldPosition({0, 0, 0});
    bird.AddComponent<engine::SphereCollider>(4.0f, engine::Vec3{}, true);
    auto& animator = bird.AddComponent<engine::media::Animator>();
    EXPECT_TRUE(animator.SetController("media/animator/eagle"));
    auto& mover = bird.AddComponent<engine::media::WaypointPathMover>();
    mover.SetPoints({{0, 10, 20}, {0, 20, 60}});
    mover.SetSpeed(10);
    mover.SetStartOnActivate(true);
    // The path is set to start on activation, so the mover is held disabled here; enabling it
    // later is what sends the bird off.
    mover.SetEnabled(false);
    auto& eagle = bird.AddComponent<EagleTrigger>();
    // Picks the cue for take-off: a timer if true, a player entering the sphere if false.
    eagle.auto_ = timed;
    eagle.eagleAnimator = &animator;
    eagle.eaglePathMover = &mover;
    bird.SetActive(true);
    return eagle;
  }
  // Real seconds from the start to take-off, sampled frame by frame.
  double TakeOffTime(EagleTrigger& eagle, double limit) {
    const double start = rt_.Time().realTime;
    while (rt_.Time().realTime - start < limit) {
      rt_.Frame(kFrame);
      if (eagle.eagleAnimator->GetBool("takeoff")) return rt_.Time().realTime - start;
    }
    // Lies below the caller's lower bound, so a bird that does not take off within the limit fails
    // the test.
    return -1;
  }
};

class TimedBird : public Bird, public testing::WithParamInterface<int> {};

TEST_P(TimedBird, TakesOffAfterAWholeNumberOfRealSecondsFrom1To4ThenFlies) {
  // Seeded before the bird exists, so that its wait is drawn from this seed.
  rt_.Rng().Seed(static_cast<std::uint64_t>(GetParam()));
  rt_.SetTimeScale(0.25);
  EagleTrigger& eagle = Make(true);
  const double t = TakeOffTime(eagle, 6);
  ASSERT_GT(t, 0.9);
  EXPECT_LT(t, 4.1);
  // Take-off is noticed only at the end of a frame, so the tolerance of 0.05 s allows three
  // frames.
  EXPECT_NEAR(t, std::round(t), 0.05);
  // Flying follows take-off after a gap on the scaled clock, unlike the wait before it: the 2.2
  // real seconds below make 0.55 s there.
  EXPECT_FALSE(eagle.eagleAnimator->GetBool("fly"));
  Run(2.2);  // 0.5 s of scaled time at a quarter speed
  EXPECT_TRUE(eagle.eagleAnimator->GetBool("fly"));
  EXPECT_TRUE(eagle.eaglePathMover->Enabled());
  EXPECT_TRUE(eagle.eaglePathMover->IsMoving());
}
// Range leaves out its end value, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, TimedBird, testing::Range(1, 9),
                         [](const testing::TestParamInfo<int>& i) { return "Seed" + std::to_string(i.param); });

TEST_F(Bird, TimedTakeOffsCoverEveryWholeSecondFrom1To4) {
  std::vector<EagleTrigger*> birds;
  // The birds share one random generator; with 24 draws, each of the four possible waits is very
  // likely to turn up.
  for (int i = 0; i < 24; ++i) birds.push_back(&Make(true));
  std::vector<double> takeOff(birds.size(), -1);
  const double start = rt_.Time().realTime;
  // Runs one second past the longest wait; a bird still on the ground by then keeps its -1 and
  // fails below.
  while (rt_.Time().realTime - start < 5) {
    rt_.Frame(kFrame);
    for (std::size_t i = 0; i < birds.size(); ++i)
      if (takeOff[i] < 0 && birds[i]->eagleAnimator->GetBool("takeoff")) takeOff[i] = rt_.Time().realTime - start;
  }
  std::set<long> seen;
  for (double t : takeOff) {
    ASSERT_GT(t, 0) << "a bird never took off";
    seen.insert(std::lround(t));
  }
  // Equality works both ways: each second from 1 to 4 must occur, and no other value may.
  EXPECT_EQ(seen, (std::set<long>{1, 2, 3, 4}));
}

TEST_F(Bird, APlayerComingNearScaresItOffAndOthersDoNot) {
  EagleTrigger& eagle = Make(false);
  Mover(rt_, "MyCar", 0, {0, -1, 0});
  // Longer than the 4 s a timed bird waits at most, so this also shows that no timer runs when
  // auto_ is false.
  Run(6);
  EXPECT_FALSE(eagle.eagleAnimator->GetBool("takeoff"));
  EXPECT_FALSE(eagle.eaglePathMover->Enabled());
  Mover(rt_, "Player", 0, {0, -1, 0});
  Frames(3);
  EXPECT_TRUE(eagle.eagleAnimator->GetBool("takeoff"));
  EXPECT_FALSE(eagle.eagleAnimator->GetBool("fly"));
  // Together with the three frames above this makes 0.4 s at normal speed, by which time the bird
  // must be flying along its path.
  Run(0.35);
  EXPECT_TRUE(eagle.eagleAnimator->GetBool("fly"));
  EXPECT_TRUE(eagle.eaglePathMover->Enabled());
}

}  // namespace
}  // namespace taxi::modestest
