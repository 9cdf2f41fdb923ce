/*
 * Walks an object along a planned list of corners. SetDestination fills the list, from the graph
 * or as a straight line, and OnFrame spends each frame's travel distance on it, moving next_
 * forward as corners are reached. Stop and Resume only switch the walking, while ResetPath
 * discards the route. heldFrame_ keeps a new or resumed walk from moving in the frame of the call.
 */
#include "platform/media/navigation_agent.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace engine::media {

void NavigationAgent::DescribeOperations(Operations<NavigationAgent>& ops) {
  ops.Add("Stop", &NavigationAgent::StopOperation)
      .Add("Resume", &NavigationAgent::ResumeOperation)
      .Add("ResetPath", &NavigationAgent::ResetPathOperation);
}

NavigationAgent::NavigationAgent(const NavigationAgent& other)
    : ComponentOf<NavigationAgent>(other), settings_(other.settings_) {}

bool NavigationAgent::SetGraph(const std::string& contentName) {
  auto graph = LoadNavigationGraph(RT(), contentName);
  if (!graph) return false;
  settings_.graph = std::move(graph);
  return true;
}

void NavigationAgent::SetSpeed(float metresPerSecond) {
  // NaN needs its own test because NaN < 0 is false.
  settings_.speed = std::isnan(metresPerSecond) || metresPerSecond < 0 ? 0.0f : metresPerSecond;
}

void NavigationAgent::SetArrivalDistance(float metres) {
  settings_.arrivalDistance = std::isnan(metres) || metres < 0 ? 0.0f : metres;
}

bool NavigationAgent::SetDestination(const Vec3& destination) {
  if (!IsActiveAndEnabled()) return false;
  const Vec3 start = Object().WorldPosition();
  NavigationGraph::Route route;
  if (settings_.graph) {
    route = settings_.graph->FindRoute(start, destination);
  } else {
    route.corners = {start, destination};
    route.complete = true;
  }
  corners_ = std::move(route.corners);
  complete_ = route.complete;
  // Corner 0 is the start itself, so walking begins at corner 1. A route of one corner leaves
  // next_ at the end, with nothing to walk.
  next_ = corners_.size() > 1 ? 1 : corners_.size();
  destination_ = destination;
  hasPath_ = true;
  arrived_ = false;
  stopped_ = false;
  velocity_ = {};
  heldFrame_ = RT().Time().frame;
  // RemainingDistance reads the route fields, so this has to come after they are set.
  if (RemainingDistance() <= settings_.arrivalDistance) arrived_ = true;
  return true;
}

void NavigationAgent::Resume() {
  if (!stopped_) return;
  stopped_ = false;
  heldFrame_ = RT().Time().frame;
}

// stopped_ is left as it is; the next SetDestination clears it.
void NavigationAgent::ResetPath() {
  corners_.clear();
  next_ = 0;
  hasPath_ = false;
  complete_ = false;
  arrived_ = false;
  velocity_ = {};
}

std::vector<Vec3> NavigationAgent::RemainingCorners() const {
  if (!hasPath_ || next_ >= corners_.size()) return {};
  return {corners_.begin() + static_cast<std::ptrdiff_t>(next_), corners_.end()};
}

// Adds the stretch from the object to the next corner and then the legs between later corners: 3
// metres to the corner and a 10 metre leg after it give 13.
float NavigationAgent::RemainingDistance() const {
  if (!hasPath_ || next_ >= corners_.size()) return 0;
  float total = Vec3::Distance(Object().WorldPosition(), corners_[next_]);
  for (std::size_t i = next_ + 1; i < corners_.size(); ++i) total += Vec3::Distance(corners_[i - 1], corners_[i]);
  return total;
}

void NavigationAgent::OnFrame() {
  // Cleared first, so that each early return below reports standing still.
  velocity_ = {};
  if (!hasPath_ || arrived_ || stopped_) return;
  const Clock& clock = RT().Time();
  if (heldFrame_ == clock.frame || !(clock.deltaTime > 0)) return;
  SceneObject& object = Object();
  const Vec3 begin = object.WorldPosition();
  // Never walks past the point where the arrival distance is reached.
  float budget = std::min(settings_.speed * static_cast<float>(clock.deltaTime),
                          std::max(RemainingDistance() - settings_.arrivalDistance, 0.0f));
  Vec3 here = begin;
  Vec3 heading;
  // One frame can pass several corners: with a budget of 5 and a corner 2 away, the remaining 3 go
  // into the next leg.
  while (next_ < corners_.size()) {
    const LegStep step = StepTowards(here, corners_[next_], budget);
    // Keeps the direction of the last leg that really moved, which is the way the object ends up
    // facing.
    if (step.travelled > 0) heading = corners_[next_] - here;
    here = step.position;
    budget -= step.travelled;
    if (!step.reached) break;
    ++next_;
  }
  if (!(here == begin)) {
    object.SetWorldPosition(here);
    // Velocity comes from the net displacement, so it is lower than the speed when a corner was
    // turned within the frame.
    velocity_ = (here - begin) * static_cast<float>(1.0 / clock.deltaTime);
    const Heading h = LookRotation(heading, settings_.facing);
    if (h.ok) object.SetWorldRotation(h.rotation);
  }
  // The budget stops the walk right at the arrival distance, and the small margin absorbs rounding
  // that would otherwise leave the agent just short of arriving.
  if (next_ >= corners_.size() || RemainingDistance() <= settings_.arrivalDistance + 1e-4f) arrived_ = true;
}

}  // namespace engine::media
