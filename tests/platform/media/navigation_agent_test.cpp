// Navigation graphs (A*) and navigation agents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_test_support.h"
#include "platform/media/navigation_agent.h"
#include "platform/media/navigation_graph.h"

namespace enginetest {
namespace {

using engine::SceneObject;
using engine::Vec3;
using engine::media::LoadNavigationGraph;
using engine::media::NavigationAgent;
using engine::media::NavigationGraph;

// Checks route finding on a graph of linked points, then agents that walk such routes frame by
// frame. The graph turns a start and a destination into a list of corners; an agent takes those
// corners, moves along them by its speed times the frame time and turns to face its way. Without a
// graph the route is a straight line. Agents from the fixture cover one metre a frame, so the
// expected positions can be worked out by counting frames. A small game component at the end
// drives an agent the way a scene would, by retrying until its target exists.
constexpr const char* kWalkGraph = "media/navigation/walk_graph";

// A size mismatch returns from this helper before the loop can index past the shorter list, but
// the calling test goes on. The scoped trace adds the corner's index to a failure of ExpectNear.
void ExpectCorners(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("corner " + std::to_string(i));
    ExpectNear(actual[i], expected[i]);
  }
}

class NavigationTest : public MediaTest {
 protected:
  // The agent starts without a graph and with the default arrival distance of 0.1 m, so a test
  // that wants it to stop exactly on a point sets that distance to 0.
  NavigationAgent& MakeAgent(const std::string& name, const Vec3& at = {}) {
    SceneObject& o = rt.CreateObject(name);
    o.SetLocalPosition(at);
    auto& agent = o.AddComponent<NavigationAgent>();
    agent.SetSpeed(4.0f);  // a metre a quarter-second frame
    return agent;
  }
};

TEST_F(NavigationTest, TheGraphsRouteIsTheShortestWalkNotTheFewestLinks) {
  auto graph = LoadNavigationGraph(rt, kWalkGraph);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->Points().size(), 8u);
  EXPECT_EQ(LoadNavigationGraph(rt, kWalkGraph), graph);
  // Two links by way of point 7 (44.7 m) or three by way of points 1 and 2 (20.8 m).
  NavigationGraph::Route route = graph->FindRoute({0, 0, 0}, {21, 0, 0});
  EXPECT_TRUE(route.complete);
  // The start lies on a graph point and is listed once, not twice. The two sloping links are 5.385
  // m each, so with the 10 m link the walk to the last point is 20.77 m.
  ExpectCorners(route.corners, {{0, 0, 0}, {5, 0, 2}, {10, 0, 0}, {20, 0, 0}, {21, 0, 0}});

  // From off the graph: first to the nearest point.
  route = graph->FindRoute({-1, 0, -1}, {10, 0, 1});
  ExpectCorners(route.corners, {{-1, 0, -1}, {0, 0, 0}, {5, 0, 2}, {10, 0, 0}, {10, 0, 1}});
}

TEST_F(NavigationTest, ADestinationOnAnIslandGivesAnIncompleteRouteToTheNearestReachablePoint) {
  auto graph = LoadNavigationGraph(rt, kWalkGraph);
  ASSERT_TRUE(graph);
  // The route ends at the reachable point nearest the destination: (5, 0, 2) is 29 m from it, (0,
  // 0, 0) about 31.4 m. The destination itself is not added as a corner.
  NavigationGraph::Route route = graph->FindRoute({0, 0, 0}, {5, 0, 31});
  EXPECT_FALSE(route.complete);
  ExpectCorners(route.corners, {{0, 0, 0}, {5, 0, 2}});

  // With no points to pass through, the route is the straight line, and it counts as complete.
  NavigationGraph empty;
  route = empty.FindRoute({0, 0, 0}, {1, 2, 3});
  EXPECT_TRUE(route.complete);
  ExpectCorners(route.corners, {{0, 0, 0}, {1, 2, 3}});
}

TEST_F(NavigationTest, MalformedGraphsAreRefusedWithTheirReason) {
  std::string error;
  EXPECT_FALSE(NavigationGraph::Parse(R"({"links": []})", &error));
  // There is one point, so index 1 is out of range.
  EXPECT_FALSE(NavigationGraph::Parse(R"({"points": [[0,0,0]], "links": [[0, 1]]})", &error));
  EXPECT_EQ(error, "link [0, 1] names no two points");
  // A negative number fails the check of the link's form, not of its range, hence the different
  // message.
  EXPECT_FALSE(NavigationGraph::Parse(R"({"points": [[0,0,0], [1,0,0]], "links": [[0, -1]]})", &error));
  EXPECT_EQ(error, "a link must be [i, j] with point indices");
  EXPECT_FALSE(NavigationGraph::Parse(R"({"points": [[0,0]]})", &error));
  EXPECT_EQ(error, "a graph point must be [x, y, z]");
  NavigationAgent& agent = MakeAgent("Figure");
  EXPECT_FALSE(agent.SetGraph(std::string("media/navigation/none")));
  EXPECT_TRUE(Logged("Navigation graph \"media/navigation/none\" not found"));
}

TEST_F(NavigationTest, AnAgentWalksTheGraphToItsDestinationAndStopsThere) {
  NavigationAgent& agent = MakeAgent("Figure");
  ASSERT_TRUE(agent.SetGraph(std::string(kWalkGraph)));
  agent.SetArrivalDistance(0);
  ASSERT_TRUE(agent.SetDestination({21, 0, 0}));
  EXPECT_TRUE(agent.HasPath());
  EXPECT_TRUE(agent.PathComplete());
  EXPECT_FALSE(agent.HasArrived());
  // 10.77 m over the two sloping links, 10 m along x and a last metre off the graph.
  EXPECT_NEAR(agent.RemainingDistance(), 21.770f, 1e-3f);

  SceneObject& figure = agent.Object();
  std::vector<Vec3> track;
  // The cap of 40 frames ends the loop if the agent never arrives. The walk takes 21 full steps
  // and a last one of 0.77 m.
  for (int i = 0; i < 40 && !agent.HasArrived(); ++i) {
    Frames(1);
    track.push_back(figure.WorldPosition());
  }
  EXPECT_EQ(track.size(), 22u) << "21.77 m at a metre a frame";
  ExpectNear(figure.WorldPosition(), {21, 0, 0});
  EXPECT_TRUE(agent.HasArrived());
  EXPECT_FLOAT_EQ(agent.RemainingDistance(), 0.0f);
  // Along the first link (towards (5, 0, 2)), facing its way; later along the x axis.
  ExpectNear(track[0], Vec3{5, 0, 2} * (1.0f / Vec3{5, 0, 2}.Length()));
  ExpectNear(Forward(figure.WorldRotation()), {1, 0, 0});
  ExpectNear(track[15], {15.2297f, 0, 0}, 1e-3f);  // 16 m: 10.77 m to (10, 0, 0), then along x

  Frames(3);
  ExpectNear(figure.WorldPosition(), {21, 0, 0});
  ExpectNear(agent.Velocity(), {0, 0, 0});
}

TEST_F(NavigationTest, WithoutAGraphAnAgentGoesInAStraightLineAndStopsAtTheArrivalDistance) {
  NavigationAgent& agent = MakeAgent("Figure");
  agent.SetArrivalDistance(1.0f);
  ASSERT_TRUE(agent.SetDestination({3, 0, 4}));
  // The agent's remaining corners leave out where it stands, unlike the corners of a graph's
  // route.
  ExpectCorners(agent.RemainingCorners(), {{3, 0, 4}});
  Frames(1);
  ExpectNear(agent.Object().WorldPosition(), {0.6f, 0, 0.8f});
  ExpectNear(agent.Velocity(), {2.4f, 0, 3.2f});
  ExpectNear(Forward(agent.Object().WorldRotation()), {0.6f, 0, 0.8f});
  // The destination is 5 m off, so 4 m of walking ends at the arrival distance, at 4 * (0.6, 0,
  // 0.8). The surplus frames show that it goes no further.
  Frames(10);
  EXPECT_TRUE(agent.HasArrived());
  EXPECT_NEAR(agent.RemainingDistance(), 1.0f, 1e-4f);
  ExpectNear(agent.Object().WorldPosition(), {2.4f, 0, 3.2f});
}

TEST_F(NavigationTest, StopHaltsTheAgentAndResumeOrANewDestinationWalksOn) {
  NavigationAgent& agent = MakeAgent("Figure");
  agent.SetArrivalDistance(0);
  agent.SetDestination({0, 0, 10});
  Frames(2);
  agent.Stop();
  EXPECT_TRUE(agent.IsStopped());
  Frames(3);
  ExpectNear(agent.Object().WorldPosition(), {0, 0, 2});
  EXPECT_TRUE(agent.HasPath());
  agent.Resume();
  Frames(1);
  ExpectNear(agent.Object().WorldPosition(), {0, 0, 3});
  // A new destination lifts the stop by itself, without Resume. From (0, 0, 3) the way is 3 m,
  // three frames.
  agent.Stop();
  agent.SetDestination({3, 0, 3});
  EXPECT_FALSE(agent.IsStopped());
  Frames(3);
  ExpectNear(agent.Object().WorldPosition(), {3, 0, 3});
  EXPECT_TRUE(agent.HasArrived());
  agent.ResetPath();
  EXPECT_FALSE(agent.HasPath());
  EXPECT_FALSE(agent.HasArrived());
}

TEST_F(NavigationTest, AnAgentThatIsNotActiveAndEnabledRefusesADestinationAndHoldsStill) {
  NavigationAgent& agent = MakeAgent("Figure");
  agent.SetEnabled(false);
  EXPECT_FALSE(agent.IsActiveAndEnabled());
  EXPECT_FALSE(agent.SetDestination({0, 0, 5}));
  EXPECT_FALSE(agent.HasPath());
  agent.SetEnabled(true);
  EXPECT_TRUE(agent.SetDestination({0, 0, 5}));
  Frames(1);
  // Disabling holds the agent but keeps its route: after enabling it walks on without a new
  // SetDestination.
  agent.SetEnabled(false);  // the leaving scene switches it off
  Frames(2);
  ExpectNear(agent.Object().WorldPosition(), {0, 0, 1});
  agent.SetEnabled(true);
  Frames(1);
  ExpectNear(agent.Object().WorldPosition(), {0, 0, 2});
}

// The walking figure's shape: before its first frame, and every frame until done, look for the target and send the
// agent there; a collider by the car door stops it.
class TowardsTarget : public engine::ComponentOf<TowardsTarget>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "TowardsTarget";
  // Set from the result of SetDestination, so a refused destination leaves it false and the next
  // frame tries again.
  bool done = false;

 protected:
  void OnFirstFrame() override { TrySend(); }
  void OnFrame() override {
    if (!done) TrySend();
  }

 private:
  // A missing agent, a disabled one or a missing target changes nothing, and the search is
  // repeated on the next frame. The target's position is read once, when the agent accepts it; a
  // target that moves later is not followed.
  void TrySend() {
    auto* agent = Object().GetComponent<NavigationAgent>();
    SceneObject* target = RT().FindWithTag("CutsceneCube");
    if (agent && agent->IsActiveAndEnabled() && target) done = agent->SetDestination(target->WorldPosition());
  }
};

TEST_F(NavigationTest, AFigureKeepsLookingForItsTargetEveryFrameAndWalksThereOnceItExists) {
  NavigationAgent& agent = MakeAgent("Figure");
  auto& walker = agent.Object().AddComponent<TowardsTarget>();
  Frames(3);
  EXPECT_FALSE(walker.done);
  ExpectNear(agent.Object().WorldPosition(), {0, 0, 0});
  SceneObject& cube = rt.CreateObject("CutsceneCube");
  // The walker looks the target up by tag, so the object's name alone would not let it be found.
  cube.SetTag("CutsceneCube");
  cube.SetLocalPosition({2, 0, 0});
  Frames(1);
  EXPECT_TRUE(walker.done);
  Frames(3);
  EXPECT_TRUE(agent.HasArrived());
  EXPECT_NEAR(agent.Object().WorldPosition().x, 1.9f, 1e-4f);  // the default arrival distance, 0.1 m
}

TEST_F(NavigationTest, ACopiedAgentKeepsItsGraphAndSettingsButNoRoute) {
  NavigationAgent& agent = MakeAgent("Figure");
  agent.SetGraph(std::string(kWalkGraph));
  agent.SetArrivalDistance(0.5f);
  // Gives the original a route, so that the copy's lack of one means something.
  agent.SetDestination({10, 0, 0});
  SceneObject& copy = rt.Copy(agent.Object());
  auto* c = copy.GetComponent<NavigationAgent>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Graph(), agent.Graph());
  EXPECT_FLOAT_EQ(c->ArrivalDistance(), 0.5f);
  EXPECT_FLOAT_EQ(c->Speed(), 4.0f);
  EXPECT_FALSE(c->HasPath());
  EXPECT_TRUE(c->CallOperation("Stop"));
  EXPECT_TRUE(c->IsStopped());
}

}  // namespace
}  // namespace enginetest
