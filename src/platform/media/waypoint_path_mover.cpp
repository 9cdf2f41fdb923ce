/*
 * Moves an object through a list of waypoints, fixed points or live objects, and calls operations
 * on other components as each is reached. Start, Pause, Resume and Stop change status_, and
 * OnFrame does the travelling while it is Moving. On reaching a waypoint, OnFrame first picks the
 * next target and then lets Reach run the events. Those events may call back into the mover, so
 * run_ counts starts and stops to show whether the current run is still the same.
 */
#include "platform/media/waypoint_path_mover.h"

#include <cmath>
#include <stdexcept>

#include "platform/assert.h"
#include "platform/media/content_json.h"
#include "platform/resources.h"
#include "platform/runtime.h"

namespace engine::media {

void WaypointPathMover::DescribeOperations(Operations<WaypointPathMover>& ops) {
  ops.Add("Start", &WaypointPathMover::StartOperation)
      .Add("Pause", &WaypointPathMover::PauseOperation)
      .Add("Resume", &WaypointPathMover::ResumeOperation)
      .Add("Stop", &WaypointPathMover::StopOperation)
      .Add("SetLoop", &WaypointPathMover::SetLoop);
}

WaypointPathMover::WaypointPathMover(const WaypointPathMover& other)
    : ComponentOf<WaypointPathMover>(other), settings_(other.settings_) {}

void WaypointPathMover::SetPoints(const std::vector<Vec3>& points) {
  Stop();
  // Events refer to waypoints by index, so they would point at the wrong places in a new list.
  settings_.events.clear();
  settings_.waypoints.clear();
  for (const Vec3& p : points) AddPoint(p);
}

void WaypointPathMover::SetObjects(const std::vector<SceneObject*>& objects) {
  Stop();
  settings_.events.clear();
  settings_.waypoints.clear();
  // The flag marks the entry as object-based even when the pointer is null, so a lost object is
  // not mistaken for a point at its default position.
  for (SceneObject* o : objects) settings_.waypoints.push_back({{}, ObjectRef(o), true});
}

// Object positions are read at each call, so a moving target is followed. An object that is gone
// gives no position, and OnFrame then passes over that waypoint.
std::optional<Vec3> WaypointPathMover::WaypointPosition(std::size_t index) const {
  if (index >= settings_.waypoints.size()) return std::nullopt;
  const Waypoint& w = settings_.waypoints[index];
  if (!w.usesObject) return w.point;
  SceneObject* o = w.object.Get();
  if (!o || o->IsDestroyed()) return std::nullopt;
  return o->WorldPosition();
}

// The operation name and argument kind are checked on adding, so a mismatch shows up here and not
// when the waypoint is reached. A rejected event leaves the list unchanged.
bool WaypointPathMover::AddEvent(std::size_t waypoint, Component& target, const std::string& operation,
                                 const OpArg& argument) {
  if (waypoint >= settings_.waypoints.size()) {
    ENGINE_ASSERT(false, "waypoint event at waypoint " + std::to_string(waypoint) + " of a path of " +
                             std::to_string(settings_.waypoints.size()));
    return false;
  }
  if (target.IsDestroyed()) {
    ENGINE_ASSERT(false, "waypoint event for a destroyed " + target.Type().Name());
    return false;
  }
  const ComponentType::Operation* op = target.Type().Find(operation);
  if (!op) {
    ENGINE_ASSERT(false, "waypoint event of unknown operation " + target.Type().Name() + "." + operation);
    return false;
  }
  // Compares the position of the held alternative, so the argument's kind has to match exactly; no
  // conversion is tried.
  if (op->argIndex != argument.index()) {
    ENGINE_ASSERT(false,
                  "waypoint event " + target.Type().Name() + "." + operation + " with an argument of the wrong kind");
    return false;
  }
  settings_.events.push_back({waypoint, Ref<Component>(&target), operation, argument});
  return true;
}

void WaypointPathMover::SetSpeed(float metresPerSecond) {
  settings_.speed = std::isnan(metresPerSecond) || metresPerSecond < 0 ? 0.0f : metresPerSecond;
}

void WaypointPathMover::Start() {
  // Raised even for an empty path, so that a Reach in progress notices that its run is over.
  ++run_;
  pass_ = 0;
  target_ = 0;
  if (settings_.waypoints.empty()) {
    status_ = Status::Idle;
    return;
  }
  pass_ = 1;
  status_ = Status::Moving;
  // Travel begins in a later frame than the call, as it does after Resume.
  heldFrame_ = RT().Time().frame;
}

void WaypointPathMover::Pause() {
  if (status_ == Status::Moving) status_ = Status::Paused;
}

void WaypointPathMover::Resume() {
  if (status_ != Status::Paused) return;
  status_ = Status::Moving;
  heldFrame_ = RT().Time().frame;
}

// Leaves target_ and pass_ alone; the next Start resets them.
void WaypointPathMover::Stop() {
  ++run_;
  status_ = Status::Idle;
}

void WaypointPathMover::VisitRefs(RefVisitor& v) {
  for (Waypoint& w : settings_.waypoints) v.Visit(w.object);
  for (Event& e : settings_.events) v.Visit(e.target);
}

void WaypointPathMover::OnActivated() {
  // A paused mover stays paused and a moving one goes on from where it was.
  if (settings_.startOnActivate && (status_ == Status::Idle || status_ == Status::Finished)) Start();
}

void WaypointPathMover::Face(const Vec3& direction) {
  const Heading h = LookRotation(direction, settings_.facing);
  if (h.ok) Object().SetWorldRotation(h.rotation);
}

// Runs the events of one waypoint in the order they were added and tells OnFrame whether to go on
// travelling.
bool WaypointPathMover::Reach(std::size_t index) {
  // Copies: an event may change this mover's events, or the mover itself.
  std::vector<Event> due;
  for (const Event& e : settings_.events)
    if (e.waypoint == index) due.push_back(e);
  // The status alone is not enough: an event that calls Stop and then Start leaves it Moving, but
  // with a new run.
  const std::uint64_t run = run_;
  Runtime& rt = RT();
  for (const Event& e : due) {
    Component* target = e.target.Get();
    // Tested per event, because an earlier one may have destroyed this target.
    if (!target || target->IsDestroyed()) continue;
    rt.Dispatch(*target, e.operation, [&] { target->CallOperation(e.operation, e.argument); });
  }
  return run == run_ && status_ == Status::Moving && IsActiveAndEnabled();
}

void WaypointPathMover::OnFrame() {
  if (status_ != Status::Moving) return;
  const Clock& clock = RT().Time();
  if (heldFrame_ == clock.frame) return;
  // Stays valid across events that replace the list, since SetPoints and SetObjects call Stop and
  // Reach then ends the loop.
  const std::size_t count = settings_.waypoints.size();
  float budget = settings_.speed * static_cast<float>(clock.deltaTime);
  // Waypoints that coincide or have lost their object use up no distance, so a looping path made
  // of them would spin forever. The limit ends the frame after count + 1 of them, 4 for a path of
  // 3.
  for (std::size_t reached = 0; status_ == Status::Moving && reached <= count; ++reached) {
    if (count == 0) {
      status_ = Status::Idle;
      return;
    }
    if (const std::optional<Vec3> goal = WaypointPosition(target_)) {
      SceneObject& object = Object();
      const Vec3 here = object.WorldPosition();
      const LegStep step = StepTowards(here, *goal, budget);
      if (step.travelled > 0) {
        object.SetWorldPosition(step.position);
        // Uses the position from before the step; after reaching the goal the difference would be
        // zero and give no heading.
        Face(*goal - here);
      }
      budget -= step.travelled;
      if (!step.reached) return;
    }
    // target_ moves on before the events run, so that a Start called by an event is not
    // overwritten. The index of the waypoint just reached is kept for Reach.
    const std::size_t index = target_;
    if (target_ + 1 < count) {
      ++target_;
    } else if (settings_.loop) {
      target_ = 0;
      ++pass_;
    } else {
      // Events of the last waypoint still run with this status, and Reach then returns false
      // unless one of them changes it.
      status_ = Status::Finished;
    }
    if (!Reach(index)) return;
  }
}

// An empty points array is accepted and gives an empty list; one malformed point rejects the whole
// path.
std::optional<std::vector<Vec3>> WaypointPathMover::LoadPoints(const Resources& content, const std::string& name,
                                                               std::string* error) {
  const auto text = content.LoadText(name);
  if (!text) {
    if (error) *error = "\"" + name + "\" not found in the content folder";
    return std::nullopt;
  }
  try {
    const nlohmann::json doc = nlohmann::json::parse(*text);
    if (!doc.is_object() || !doc.contains("points") || !doc["points"].is_array())
      throw std::runtime_error("a path must be {\"points\": [[x, y, z], ...]}");
    std::vector<Vec3> points;
    for (const auto& p : doc["points"]) points.push_back(content::ReadVec3(p, "a path point"));
    return points;
  } catch (const std::exception& e) {
    if (error) *error = "\"" + name + "\": " + e.what();
    return std::nullopt;
  }
}

}  // namespace engine::media
