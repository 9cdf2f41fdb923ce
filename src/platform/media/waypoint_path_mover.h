#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/media/motion.h"
#include "platform/operation.h"

namespace engine {
class Resources;
}

namespace engine::media {

// Moves its object along a path of waypoints at a steady speed, turning to face its travel, and runs named
// operations of other components when chosen waypoints are reached.
//
// Path: points, or scene objects whose world position is read as the mover heads for them (a waypoint whose object
// is gone counts as reached, its events included). Start heads for waypoint 0 from wherever the object is, then
// 1, 2...; a loop goes back to waypoint 0 after the last and begins a new pass, a path played once stops on its last
// waypoint.
//
// Time: scaled frame time, in the every-frame step (frame step 6): `speed` x the frame's scaled length in metres per
// frame, carried across waypoints, so a fast mover may pass several in one frame (at most one pass per frame). Start
// and Resume take effect from the next frame's step, whatever the order of the walk.
//
// Events: each reached waypoint runs its events, in the order they were added, once per pass, each through the
// runtime's dispatcher (a throw is logged and the next event runs). All the events of a reached waypoint run even
// when one of them pauses, stops, deactivates or destroys the mover (or another mover); the mover goes on moving
// that frame only if it is still running afterwards. Events whose target component is gone or destroyed are skipped.
//
// Enabled switch: a disabled mover, or one on an inactive object, holds still and keeps its place on the path;
// StartOnActivate makes each activation start the path from waypoint 0 unless it is already under way (moving or
// paused).
class WaypointPathMover : public ComponentOf<WaypointPathMover>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "WaypointPathMover";
  static void DescribeOperations(Operations<WaypointPathMover>& ops);

  struct Waypoint {
    Vec3 point;        // world position, when `object` is empty
    ObjectRef object;  // followed when set
    bool usesObject = false;
  };
  struct Event {
    std::size_t waypoint = 0;
    Ref<Component> target;
    std::string operation;
    OpArg argument;
  };
  enum class Status {
    Idle,  // never started, or stopped
    Moving,
    Paused,
    Finished,  // a once path reached its last waypoint
  };

  WaypointPathMover() = default;
  // A copy carries the path, events and settings (references into a copied template follow the copy), not its
  // progress: it starts Idle.
  WaypointPathMover(const WaypointPathMover& other);

  // Replacing the path stops the mover (Idle) and drops every event.
  void SetPoints(const std::vector<Vec3>& points);
  void SetObjects(const std::vector<SceneObject*>& objects);
  void AddPoint(const Vec3& point) { settings_.waypoints.push_back({point, {}, false}); }
  void AddObject(SceneObject& object) { settings_.waypoints.push_back({{}, ObjectRef(&object), true}); }
  const std::vector<Waypoint>& Waypoints() const { return settings_.waypoints; }
  std::size_t WaypointCount() const { return settings_.waypoints.size(); }
  // World position of waypoint `index`, or nothing when out of range or its object is gone.
  std::optional<Vec3> WaypointPosition(std::size_t index) const;

  // Runs `target`'s operation `operation` (with `argument`) when waypoint `waypoint` is reached. The waypoint must
  // exist, the target must be alive, list that operation and take that kind of argument; otherwise it is a programmer
  // error (asserted) and nothing is added.
  bool AddEvent(std::size_t waypoint, Component& target, const std::string& operation, const OpArg& argument = {});
  const std::vector<Event>& Events() const { return settings_.events; }
  void ClearEvents() { settings_.events.clear(); }

  // Metres per second of scaled time (default 1); negative and NaN count as 0.
  float Speed() const { return settings_.speed; }
  void SetSpeed(float metresPerSecond);
  // Back to waypoint 0 after the last (default false: once).
  bool Loop() const { return settings_.loop; }
  void SetLoop(bool loop) { settings_.loop = loop; }
  // How it turns while moving (default Facing::Full).
  Facing FacingMode() const { return settings_.facing; }
  void SetFacing(Facing facing) { settings_.facing = facing; }
  bool StartOnActivate() const { return settings_.startOnActivate; }
  void SetStartOnActivate(bool on) { settings_.startOnActivate = on; }

  // Begins a new pass from waypoint 0 (restarting one under way). With no waypoints it stays Idle.
  void Start();
  // Holds it where it is; Resume goes on towards the same waypoint. Both do nothing unless moving or paused.
  void Pause();
  void Resume();
  // Idle, where it is; the next Start begins again.
  void Stop();

  Status State() const { return status_; }
  bool IsMoving() const { return status_ == Status::Moving; }
  bool IsPaused() const { return status_ == Status::Paused; }
  bool IsFinished() const { return status_ == Status::Finished; }
  // The waypoint it heads for (or, finished, the last one).
  std::size_t TargetIndex() const { return target_; }
  // Passes begun since the last Start: 1 during the first.
  int Pass() const { return pass_; }

  void VisitRefs(RefVisitor& v) override;

  // Reads a list of points from a JSON text resource: {"points": [[x, y, z], ...]}. Nothing (and `error` set) when
  // it is missing or malformed.
  static std::optional<std::vector<Vec3>> LoadPoints(const Resources& content, const std::string& name,
                                                     std::string* error = nullptr);

 protected:
  void OnActivated() override;
  void OnFrame() override;

 private:
  struct Settings {
    std::vector<Waypoint> waypoints;
    std::vector<Event> events;
    float speed = 1;
    bool loop = false;
    Facing facing = Facing::Full;
    bool startOnActivate = false;
  };

  // Runs the events of the waypoint just reached; false when the mover should not move on this frame.
  bool Reach(std::size_t index);
  void Face(const Vec3& direction);
  void StartOperation() { Start(); }
  void PauseOperation() { Pause(); }
  void ResumeOperation() { Resume(); }
  void StopOperation() { Stop(); }

  Settings settings_;
  Status status_ = Status::Idle;
  std::size_t target_ = 0;
  int pass_ = 0;
  std::uint64_t run_ = 0;        // changes with every Start and Stop, so an event's restart is noticed
  std::int64_t heldFrame_ = -1;  // no travel in this frame (the frame of a Start or Resume)
};

}  // namespace engine::media
