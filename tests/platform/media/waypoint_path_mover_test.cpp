// Waypoint path movers: travel, facing, waypoint operations, pause and resume, loops, and game code changing the
// world from inside a waypoint's operation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_test_support.h"
#include "platform/media/waypoint_path_mover.h"

namespace enginetest {
namespace {

using engine::SceneObject;
using engine::Vec3;
using engine::media::Facing;
using engine::media::WaypointPathMover;
using ::testing::ElementsAre;
using Status = WaypointPathMover::Status;

// 4 m/s at quarter-second frames: one metre a frame.
constexpr float kSpeed = 4.0f;

// Moves objects along waypoints and checks where they stand after a counted number of frames,
// which way they face and which operations ran. A mover is given its points or objects first, then
// its events, and is started; each frame spends speed times scaled frame time along the path and
// runs the events of the waypoints it reaches. Probes serve as event targets: they write what was
// called to the shared log, and their hook lets a test act from inside an operation. Tests clear
// the log after making the probes and read it back through Ops, which drops lifecycle entries. The
// fixture's path is 4 m long, four frames at kSpeed.
class MoverTest : public MediaTest {
 protected:
  // A mover on a new object at `start`, on an L of three points: (0,0,0), (2,0,0), (2,0,2).
  WaypointPathMover& MakeMover(const std::string& name, const Vec3& offset = {}) {
    SceneObject& o = rt.CreateObject(name);
    o.SetLocalPosition(offset);
    auto& m = o.AddComponent<WaypointPathMover>();
    // Waypoints are world positions, not relative to the mover, so the offset is added to each.
    // The first coincides with the object's own position and is reached without using up any
    // travel.
    m.SetPoints({offset + Vec3{0, 0, 0}, offset + Vec3{2, 0, 0}, offset + Vec3{2, 0, 2}});
    m.SetSpeed(kSpeed);
    return m;
  }
  Vec3 PositionOf(const WaypointPathMover& m) const { return m.Object().WorldPosition(); }
  // The log without the probes' own lifecycle and per-step notes: the operations the movers ran.
  Log Ops() const {
    Log out;
    for (const std::string& e : log) {
      // Entries read name:what, and only the part after the first colon is compared. Without a
      // colon, find returns npos, adding 1 wraps to 0 and the whole entry is compared.
      const std::string what = e.substr(e.find(':') + 1);
      if (what != "created" && what != "activated" && what != "first" && what != "frame" && what != "late" &&
          what != "deactivated" && what != "destroyed")
        out.push_back(e);
    }
    return out;
  }
};

TEST_F(MoverTest, AMoverWalksItsPathAtItsSpeedAndRunsWaypointOperationsInOrder) {
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& scene = MakeProbe("CutScene");
  // Making the probe has already written to the log, and the check below needs it empty.
  log.clear();
  mover.AddEvent(0, scene, "Ping");
  mover.AddEvent(2, scene, "Count", 7);
  // Two events on one waypoint run in the order they were added.
  mover.AddEvent(2, scene, "Name", std::string("arrived"));
  EXPECT_EQ(mover.State(), Status::Idle);
  mover.Start();
  EXPECT_TRUE(mover.IsMoving());
  EXPECT_EQ(mover.Pass(), 1);
  ExpectNear(PositionOf(mover), {0, 0, 0});
  EXPECT_TRUE(log.empty()) << "travel begins at the next frame's step";

  Frames(1);  // waypoint 0 is where it stands: reached at once, then a metre on
  EXPECT_THAT(Matching(log, "CutScene:P"), ElementsAre("CutScene:Ping"));
  ExpectNear(PositionOf(mover), {1, 0, 0});
  ExpectNear(Forward(mover.Object().WorldRotation()), {1, 0, 0});
  EXPECT_EQ(mover.TargetIndex(), 1u);

  Frames(1);
  ExpectNear(PositionOf(mover), {2, 0, 0});
  // One metre past the corner, the mover has turned to face along z. Waypoint 2's operations must
  // still be waiting.
  Frames(1);
  ExpectNear(PositionOf(mover), {2, 0, 1});
  ExpectNear(Forward(mover.Object().WorldRotation()), {0, 0, 1});
  EXPECT_TRUE(Matching(log, "CutScene:C").empty());
  Frames(1);
  ExpectNear(PositionOf(mover), {2, 0, 2});
  EXPECT_TRUE(mover.IsFinished());
  EXPECT_THAT(Ops(), ElementsAre("CutScene:Ping", "CutScene:Count(7)", "CutScene:Name(arrived)"));
  // A finished mover neither moves on nor runs its last waypoint's operations again.
  Frames(4);
  ExpectNear(PositionOf(mover), {2, 0, 2});
  EXPECT_EQ(Ops().size(), 3u);
}

TEST_F(MoverTest, AFastMoverPassesSeveralWaypointsInOneFrameWithTheirEventsInOrder) {
  WaypointPathMover& mover = MakeMover("Car");
  Probe& p = MakeProbe("Probe");
  log.clear();
  for (std::size_t i = 0; i < 3; ++i) mover.AddEvent(i, p, "Count", static_cast<int>(i));
  mover.SetSpeed(12.0f);  // 3 m a frame
  mover.Start();
  Frames(1);
  // Of the 3 m, 2 m reach waypoint 1 and the last one goes round the corner. The next frame needs
  // only 1 m to finish.
  ExpectNear(PositionOf(mover), {2, 0, 1});
  EXPECT_THAT(Ops(), ElementsAre("Probe:Count(0)", "Probe:Count(1)"));
  Frames(1);
  EXPECT_THAT(Ops(), ElementsAre("Probe:Count(0)", "Probe:Count(1)", "Probe:Count(2)"));
}

TEST_F(MoverTest, PauseHoldsTheMoverAndResumeGoesOnTowardsTheSameWaypoint) {
  WaypointPathMover& mover = MakeMover("Driver");
  mover.Start();
  Frames(1);
  mover.Pause();
  EXPECT_TRUE(mover.IsPaused());
  Frames(3);
  ExpectNear(PositionOf(mover), {1, 0, 0});
  mover.Resume();
  EXPECT_TRUE(mover.IsMoving());
  // One metre to the corner and one beyond it: the pause lost no distance and the three held
  // frames added none.
  Frames(2);
  ExpectNear(PositionOf(mover), {2, 0, 1});
  // Calling either one twice must leave the mover just as a single pair would.
  mover.Pause();
  mover.Pause();
  mover.Resume();
  mover.Resume();
  Frames(1);
  ExpectNear(PositionOf(mover), {2, 0, 2});
  EXPECT_TRUE(mover.IsFinished());
  mover.Resume();  // nothing to resume
  EXPECT_TRUE(mover.IsFinished());
}

// The cut-scene shape: the phone rings at waypoint 1, which pauses the driver; answering resumes him; the taxi is
// reached at the last waypoint.
class CutScene : public engine::ComponentOf<CutScene> {
 public:
  static constexpr const char* kTypeName = "CutScene";
  // Events find operations by these strings, so they must match the names given to AddEvent; an
  // unknown name is refused.
  static void DescribeOperations(engine::Operations<CutScene>& ops) {
    ops.Add("OnCall", &CutScene::OnCall).Add("OnCarReach", &CutScene::OnCarReach);
  }
  // Runs from inside the driver's own step, so the pause must take hold in the middle of a frame.
  // The driver pointer has to be set before the event can fire.
  void OnCall() {
    calls.push_back("OnCall");
    driver->Pause();
  }
  void OnCarReach() { calls.push_back("OnCarReach"); }

  // Not owned: the driver belongs to its scene object.
  WaypointPathMover* driver = nullptr;
  std::vector<std::string> calls;
};

TEST_F(MoverTest, AWaypointOperationPausesTheMoverWhichResumesFromThereLater) {
  WaypointPathMover& driver = MakeMover("Driver");
  auto& scene = rt.CreateObject("StartingCutScene").AddComponent<CutScene>();
  scene.driver = &driver;
  driver.AddEvent(1, scene, "OnCall");
  driver.AddEvent(2, scene, "OnCarReach");
  driver.Start();
  Frames(2);
  EXPECT_THAT(scene.calls, ElementsAre("OnCall"));
  EXPECT_TRUE(driver.IsPaused());
  ExpectNear(PositionOf(driver), {2, 0, 0});
  // The target has already moved on to waypoint 2 although the mover is paused on waypoint 1, so
  // Resume does not run OnCall a second time.
  EXPECT_EQ(driver.TargetIndex(), 2u);
  Frames(4);
  ExpectNear(PositionOf(driver), {2, 0, 0});
  driver.Resume();
  Frames(2);
  EXPECT_THAT(scene.calls, ElementsAre("OnCall", "OnCarReach")) << "each waypoint's operation once";
}

TEST_F(MoverTest, ALoopingPathStartsANewPassAfterItsLastWaypointAndRunsEventsOncePerPass) {
  SceneObject& o = rt.CreateObject("Bird");
  auto& mover = o.AddComponent<WaypointPathMover>();
  auto points = WaypointPathMover::LoadPoints(rt.Content(), "media/paths/square");
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 4u);
  mover.SetPoints(*points);
  mover.SetSpeed(kSpeed);
  mover.SetLoop(true);
  Probe& p = MakeProbe("Probe");
  log.clear();
  mover.AddEvent(0, p, "Count", 0);
  mover.AddEvent(2, p, "Count", 2);
  mover.Start();
  // The 16 m include the way from the last point back to the first, which is why waypoint 0's
  // event shows up twice in this one call.
  Frames(16);  // one pass is 16 m: back at the start, waypoint 0 reached a second time
  EXPECT_THAT(Ops(), ElementsAre("Probe:Count(0)", "Probe:Count(2)", "Probe:Count(0)"));
  EXPECT_EQ(mover.Pass(), 2);
  ExpectNear(o.WorldPosition(), {0, 0, 0});
  Frames(16);
  EXPECT_THAT(Ops(),
              ElementsAre("Probe:Count(0)", "Probe:Count(2)", "Probe:Count(0)", "Probe:Count(2)", "Probe:Count(0)"));
  EXPECT_EQ(mover.Pass(), 3);
  EXPECT_TRUE(mover.IsMoving());

  mover.Start();  // a restart is a first pass again
  EXPECT_EQ(mover.Pass(), 1);
  // The bird stands on waypoint 0, so this frame reaches it again at once and adds a fourth
  // Count(0) to the three so far.
  Frames(1);
  EXPECT_EQ(CountOf(log, "Probe:Count(0)"), 4);
}

TEST_F(MoverTest, WaypointsMadeOfSceneObjectsFollowThoseObjects) {
  SceneObject& a = rt.CreateObject("A");
  SceneObject& b = rt.CreateObject("B");
  SceneObject& c = rt.CreateObject("C");
  a.SetLocalPosition({1, 0, 0});
  b.SetLocalPosition({1, 0, 3});
  c.SetLocalPosition({1, 0, 5});
  SceneObject& bird = rt.CreateObject("Bird");
  bird.SetLocalPosition({0, 0, 0});
  auto& mover = bird.AddComponent<WaypointPathMover>();
  // The objects are kept as waypoints, and their positions are read while the mover travels, not
  // copied here.
  mover.SetObjects({&a, &b, &c});
  mover.SetSpeed(kSpeed);
  mover.Start();
  Frames(1);
  ExpectNear(bird.WorldPosition(), {1, 0, 0});
  b.SetLocalPosition({1, 2, 0});  // moved before the mover gets there
  // From (1, 0, 0) to the moved object is 2 m straight up, two frames.
  Frames(2);
  ExpectNear(bird.WorldPosition(), {1, 2, 0});
  ExpectNear(Forward(bird.WorldRotation()), {0, 1, 0}, 1e-3f);  // climbing: full facing
  rt.Destroy(c);
  Frames(1);
  EXPECT_TRUE(mover.IsFinished()) << "a waypoint whose object is gone counts as reached";
  ASSERT_FALSE(mover.WaypointPosition(2).has_value());
}

TEST_F(MoverTest, YawFacingKeepsTheMoverUpright) {
  SceneObject& car = rt.CreateObject("Car");
  auto& mover = car.AddComponent<WaypointPathMover>();
  mover.SetPoints({{0, 0, 0}, {3, 4, 0}});
  mover.SetSpeed(kSpeed);
  mover.SetFacing(Facing::Yaw);
  mover.Start();
  // The mover is now 2 m along a 5 m slope, at (1.2, 1.6, 0). The slope's direction is (0.6, 0.8,
  // 0); without its height only x is left to face.
  Frames(2);
  ExpectNear(Forward(car.WorldRotation()), {1, 0, 0});
  mover.SetFacing(Facing::None);
  mover.SetPoints({{3, 4, 0}, {3, 4, 5}});
  mover.Start();
  // The car starts 3 m short of the new first point and reaches it in these three frames.
  // Facing::None leaves the rotation as it was.
  Frames(3);
  ExpectNear(Forward(car.WorldRotation()), {1, 0, 0});
}

TEST_F(MoverTest, AWaypointOperationThatDestroysItsOwnMoverStopsItWhereItIs) {
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& p = MakeProbe("Probe");
  // The hook captures the mover by reference, so neither it nor the test may use the mover after
  // the frame in which the object is destroyed; the checks below go by name and log.
  p.hook = [&](Probe&, const std::string& what) {
    if (what == "Ping") rt.Destroy(mover.Object());
  };
  log.clear();
  mover.AddEvent(1, p, "Ping");
  mover.AddEvent(1, p, "Pong");  // the same waypoint's later operation still runs
  mover.AddEvent(2, p, "Count", 2);
  mover.Start();
  Frames(2);
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping", "Probe:Pong"));
  EXPECT_EQ(rt.FindByName("Driver"), nullptr);
  Frames(4);
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping", "Probe:Pong"));
}

TEST_F(MoverTest, AWaypointOperationThatDeactivatesItsMoverHoldsItUntilReactivated) {
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& p = MakeProbe("Probe");
  p.hook = [&](Probe&, const std::string& what) {
    if (what == "Ping") mover.Object().SetActive(false);
  };
  log.clear();
  mover.AddEvent(1, p, "Ping");
  mover.AddEvent(2, p, "Count", 2);
  mover.SetSpeed(8.0f);  // 2 m a frame: the rest of the frame's travel after waypoint 1 is dropped
  mover.Start();
  Frames(1);
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping"));
  ExpectNear(PositionOf(mover), {2, 0, 0});
  Frames(3);
  ExpectNear(PositionOf(mover), {2, 0, 0});
  EXPECT_TRUE(mover.IsMoving()) << "still under way, only held";
  // Reactivating is enough to go on, with no Start or Resume. The 2 m left take one frame at this
  // speed.
  mover.Object().SetActive(true);
  Frames(1);
  ExpectNear(PositionOf(mover), {2, 0, 2});
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping", "Probe:Count(2)"));
}

TEST_F(MoverTest, AWaypointOperationThatDestroysAnotherMoverStopsThatOneInTheSameFrame) {
  // The test depends on the first mover taking its step before the second, so it is created and
  // started first.
  WaypointPathMover& first = MakeMover("First");
  WaypointPathMover& second = MakeMover("Second", {0, 0, 10});
  Probe& p = MakeProbe("Probe");
  p.hook = [&](Probe&, const std::string& what) {
    if (what == "Ping") rt.Destroy(second.Object());
  };
  log.clear();
  first.AddEvent(1, p, "Ping");
  second.AddEvent(1, p, "Count", 1);
  second.AddEvent(2, p, "Count", 2);
  first.Start();
  second.Start();
  Frames(2);  // both reach waypoint 1 in this frame; the first's operation destroys the second before its turn
  // The second mover would have reached its own waypoint 1 in this frame, yet its Count(1) must
  // not run.
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping"));
  EXPECT_EQ(rt.FindByName("Second"), nullptr);
  Frames(3);
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping"));
  EXPECT_TRUE(first.IsFinished());
}

TEST_F(MoverTest, AWaypointOperationThatDeactivatesOrPausesAnotherMoverHoldsThatOne) {
  WaypointPathMover& first = MakeMover("First");
  WaypointPathMover& second = MakeMover("Second", {0, 0, 10});
  WaypointPathMover& third = MakeMover("Third", {0, 0, 20});
  Probe& p = MakeProbe("Probe");
  // Holds two movers in the two possible ways: one through its object, the other through its
  // component.
  p.hook = [&](Probe&, const std::string& what) {
    if (what == "Ping") {
      second.Object().SetActive(false);
      third.SetEnabled(false);
    }
  };
  first.AddEvent(1, p, "Ping");
  first.Start();
  second.Start();
  third.Start();
  Frames(2);
  ExpectNear(PositionOf(second), {1, 0, 10});  // held before its turn in the frame
  ExpectNear(PositionOf(third), {1, 0, 20});
  second.Object().SetActive(true);
  third.SetEnabled(true);
  // Each has 1 m left to its corner and then goes 1 m along z, so the frames spent held are not
  // caught up.
  Frames(2);
  ExpectNear(PositionOf(second), {2, 0, 11});
  ExpectNear(PositionOf(third), {2, 0, 21});
}

TEST_F(MoverTest, AWaypointOperationThatRestartsItsMoverBeginsANewPassAtTheNextFrame) {
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& p = MakeProbe("Probe");
  int restarts = 0;
  p.hook = [&](Probe&, const std::string& what) {
    // The counter lets only the first Ping restart the mover. Restarting on each one would send it
    // round for ever and it would never finish.
    if (what == "Ping" && restarts++ == 0) mover.Start();
  };
  mover.AddEvent(2, p, "Ping");
  mover.Start();
  Frames(4);
  ExpectNear(PositionOf(mover), {2, 0, 2});
  // The restart made inside the last waypoint's operation wins over finishing.
  EXPECT_TRUE(mover.IsMoving());
  Frames(1);  // heads back for waypoint 0, two metres off in a straight line
  // One metre along the diagonal takes 0.7071 m off both x and z.
  ExpectNear(PositionOf(mover), {2 - 0.70710678f, 0, 2 - 0.70710678f});
  Frames(7);  // 2.83 m back to waypoint 0, then 4 m along the path
  EXPECT_TRUE(mover.IsFinished());
  EXPECT_EQ(CountOf(log, "Probe:Ping"), 2);
}

TEST_F(MoverTest, AThrowingWaypointOperationIsLoggedAndTheNextOneRuns) {
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& p = MakeProbe("Probe");
  p.hook = [](Probe&, const std::string& what) {
    if (what == "Ping") throw std::runtime_error("no signal");
  };
  log.clear();
  mover.AddEvent(1, p, "Ping");
  mover.AddEvent(1, p, "Pong");
  mover.Start();
  Frames(4);
  // Ping appears here although its hook throws: the probe logs the call before the hook runs.
  EXPECT_THAT(Ops(), ElementsAre("Probe:Ping", "Probe:Pong"));
  EXPECT_TRUE(Logged("Probe.Ping on \"Probe\" failed: no signal"));
  EXPECT_TRUE(mover.IsFinished());
}

TEST_F(MoverTest, AnEventWhoseTargetIsGoneIsSkipped) {
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& gone = MakeProbe("Gone");
  Probe& kept = MakeProbe("Kept");
  log.clear();
  mover.AddEvent(1, gone, "Ping");
  mover.AddEvent(1, kept, "Ping");
  // The target goes before the mover has even started, so the event is still on the path when its
  // waypoint is reached. The reference must not be used from here on.
  rt.Destroy(gone.Object());
  mover.Start();
  Frames(4);
  EXPECT_EQ(CountOf(log, "Kept:Ping"), 1);
  EXPECT_EQ(CountOf(log, "Gone:Ping"), 0);
}

TEST_F(MoverTest, ADisabledMoverHoldsStillAndStartOnActivateStartsItWhenSwitchedOn) {
  SceneObject& eagle = rt.CreateObject("Eagle");
  auto& path = eagle.AddComponent<WaypointPathMover>();
  path.SetEnabled(false);  // disabled until the flight starts
  path.SetPoints({{0, 0, 0}, {0, 3, 0}});
  path.SetSpeed(kSpeed);
  path.SetStartOnActivate(true);
  Frames(2);
  EXPECT_EQ(path.State(), Status::Idle);
  // Enabling starts the mover within the call itself; no frame has to pass before it is moving.
  path.SetEnabled(true);  // the flight starts
  EXPECT_TRUE(path.IsMoving());
  Frames(1);
  ExpectNear(eagle.WorldPosition(), {0, 1, 0});
  path.SetEnabled(false);
  Frames(2);
  ExpectNear(eagle.WorldPosition(), {0, 1, 0});
  path.SetEnabled(true);  // under way: it goes on rather than starting over
  EXPECT_EQ(path.TargetIndex(), 1u);
  // One of the 3 m was flown before it was switched off, so two frames finish the flight.
  Frames(2);
  ExpectNear(eagle.WorldPosition(), {0, 3, 0});
  EXPECT_TRUE(path.IsFinished());
  path.SetEnabled(false);
  path.SetEnabled(true);  // finished: a new flight
  EXPECT_TRUE(path.IsMoving());
  EXPECT_EQ(path.TargetIndex(), 0u);
}

TEST_F(MoverTest, AddingAnEventThatCannotRunIsAProgrammerError) {
  // Must exist before the faulty calls below, so that it can collect their messages.
  AssertRecorder asserts;
  WaypointPathMover& mover = MakeMover("Driver");
  Probe& p = MakeProbe("Probe");
  // A path of 3 has waypoints 0 to 2.
  EXPECT_FALSE(mover.AddEvent(3, p, "Ping"));
  EXPECT_FALSE(mover.AddEvent(0, p, "Fly"));
  EXPECT_FALSE(mover.AddEvent(0, p, "Count", std::string("seven")));
  EXPECT_TRUE(mover.AddEvent(0, p, "Count", 7));
  EXPECT_THAT(asserts.messages, ElementsAre("waypoint event at waypoint 3 of a path of 3",
                                            "waypoint event of unknown operation Probe.Fly",
                                            "waypoint event Probe.Count with an argument of the wrong kind"));
  // Refused events are not stored; only the one valid call left an entry.
  EXPECT_EQ(mover.Events().size(), 1u);
}

TEST_F(MoverTest, ACopiedTemplatesWaypointsAndEventsPointIntoTheCopy) {
  // The template is inactive, so its start-on-activate flag sets nothing moving until a copy is
  // switched on.
  SceneObject& traffic = rt.CreateObject("TrafficCar", nullptr, false);
  SceneObject& marker = rt.CreateObject("Marker", &traffic);
  marker.SetLocalPosition({0, 0, 2});
  Probe& horn = AddProbe(traffic, "horn");
  auto& mover = traffic.AddComponent<WaypointPathMover>();
  mover.SetObjects({&marker});
  mover.SetSpeed(kSpeed);
  mover.AddEvent(0, horn, "Ping");
  mover.SetStartOnActivate(true);

  // The marker is a child and the horn a component of the copied object, so references to them
  // must lead to the copies. Otherwise the copy would drive to the template's marker and sound its
  // horn.
  SceneObject& copy = rt.Copy(traffic);
  copy.SetActive(true);
  auto* moved = copy.GetComponent<WaypointPathMover>();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Waypoints()[0].object.Get(), copy.FindChild("Marker"));
  EXPECT_EQ(moved->Events()[0].target.Get(), copy.GetComponent<Probe>());
  EXPECT_TRUE(moved->IsMoving());
  EXPECT_FALSE(mover.IsMoving());
}

TEST_F(MoverTest, MoversStandStillAtTimeScaleZeroAndPathsLoadOnlyWhenWellFormed) {
  WaypointPathMover& mover = MakeMover("Driver");
  mover.Start();
  rt.SetTimeScale(0);
  Frames(3);
  ExpectNear(PositionOf(mover), {0, 0, 0});
  rt.SetTimeScale(0.5);
  // Two frames of 0.25 s at half time are 0.25 s of game time, one metre at 4 m/s.
  Frames(2);
  ExpectNear(PositionOf(mover), {1, 0, 0});

  std::string error;
  EXPECT_FALSE(WaypointPathMover::LoadPoints(rt.Content(), "media/paths/none", &error));
  EXPECT_EQ(error, "\"media/paths/none\" not found in the content folder");
  // This name does not fail as not found but for its contents, which gives the second kind of
  // message.
  EXPECT_FALSE(WaypointPathMover::LoadPoints(rt.Content(), "media/animation/slide", &error));
  EXPECT_EQ(error, "\"media/animation/slide\": a path must be {\"points\": [[x, y, z], ...]}");
}

TEST_F(MoverTest, MoversAreDrivenByOperationName) {
  WaypointPathMover& mover = MakeMover("Driver");
  EXPECT_TRUE(mover.CallOperation("Start"));
  Frames(1);
  EXPECT_TRUE(mover.CallOperation("Pause"));
  EXPECT_TRUE(mover.IsPaused());
  EXPECT_TRUE(mover.CallOperation("Resume"));
  // Stop goes back to Idle, not to Paused, and leaves the object where it stands, one metre along.
  EXPECT_TRUE(mover.CallOperation("Stop"));
  EXPECT_EQ(mover.State(), Status::Idle);
  Frames(2);
  ExpectNear(PositionOf(mover), {1, 0, 0});
}

}  // namespace
}  // namespace enginetest
