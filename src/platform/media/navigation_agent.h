#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/media/motion.h"
#include "platform/media/navigation_graph.h"

namespace engine::media {

// Walks its object to a destination: along the shortest route of its navigation graph when it has one (to the
// graph point nearest it, along links, then straight to the destination), in a straight line when it has none.
// It turns to face its travel (yaw only by default) and stops within the arrival distance of the destination.
//
// Time: scaled frame time, in the every-frame step (frame step 6); a destination set in frame N is first walked
// towards in frame N + 1. An agent that is disabled or on an inactive object holds still and keeps its route.
class NavigationAgent : public ComponentOf<NavigationAgent>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "NavigationAgent";
  static void DescribeOperations(Operations<NavigationAgent>& ops);

  NavigationAgent() = default;
  // A copy carries the graph and settings, not a route.
  NavigationAgent(const NavigationAgent& other);

  void SetGraph(std::shared_ptr<const NavigationGraph> graph) { settings_.graph = std::move(graph); }
  // By content name (LoadNavigationGraph); false (logged, graph unchanged) when it cannot be loaded.
  bool SetGraph(const std::string& contentName);
  const std::shared_ptr<const NavigationGraph>& Graph() const { return settings_.graph; }

  // Metres per second of scaled time (default 3.5); negative and NaN count as 0.
  float Speed() const { return settings_.speed; }
  void SetSpeed(float metresPerSecond);
  // It has arrived once within this many metres of the destination along its route (default 0.1); negative and NaN
  // count as 0.
  float ArrivalDistance() const { return settings_.arrivalDistance; }
  void SetArrivalDistance(float metres);
  Facing FacingMode() const { return settings_.facing; }
  void SetFacing(Facing facing) { settings_.facing = facing; }

  // Plans a route from where the object is and walks it (also after Stop). False, and nothing changes, when the
  // agent is not active and enabled.
  bool SetDestination(const Vec3& destination);
  // Halts, keeping the route; Resume walks on.
  void Stop() { stopped_ = true; }
  void Resume();
  // Drops the route: no destination, nothing to walk.
  void ResetPath();

  bool HasPath() const { return hasPath_; }
  const Vec3& Destination() const { return destination_; }
  // False when the graph could not reach the destination: the route ends at the reachable point nearest it.
  bool PathComplete() const { return complete_; }
  // Corners of the route still ahead, the next one first.
  std::vector<Vec3> RemainingCorners() const;
  // Metres still to walk along the route; 0 without one.
  float RemainingDistance() const;
  bool IsStopped() const { return stopped_; }
  // The route was walked to its end (or to within the arrival distance).
  bool HasArrived() const { return hasPath_ && arrived_; }
  // World velocity of the last frame's travel, in metres per second.
  const Vec3& Velocity() const { return velocity_; }

 protected:
  void OnFrame() override;

 private:
  struct Settings {
    std::shared_ptr<const NavigationGraph> graph;
    float speed = 3.5f;
    float arrivalDistance = 0.1f;
    Facing facing = Facing::Yaw;
  };

  void StopOperation() { Stop(); }
  void ResumeOperation() { Resume(); }
  void ResetPathOperation() { ResetPath(); }

  Settings settings_;
  std::vector<Vec3> corners_;
  std::size_t next_ = 0;  // index in corners_ of the corner it walks to
  Vec3 destination_;
  Vec3 velocity_;
  bool hasPath_ = false;
  bool complete_ = false;
  bool arrived_ = false;
  bool stopped_ = false;
  std::int64_t heldFrame_ = -1;
};

}  // namespace engine::media
