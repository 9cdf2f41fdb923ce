/*
 * Carries out the typed "warp taxi" and "drive" commands of free mode and reports its current
 * destination. RunFreeModeCommand recognises the words, FindTarget turns "task" or "finish" into a
 * trigger volume from the enabler's state, and the taxi is then either placed there at once or
 * driven there by the autopilot. A drive is wrapped in a TaskDrive, which is polled until the game
 * reacts or the drive ends. FindTarget relies on the child order and the numbering from 1 that the
 * free-mode builder lays down.
 */
#include "scenes/free_mode_commands.h"

#include <cmath>
#include <memory>
#include <utility>

#include "modes/free_mode_task_enabler.h"
#include "platform/driving/autopilot.h"
#include "platform/driving_commands/autopilot_drive.h"
#include "platform/physics/box_collider.h"
#include "platform/runtime.h"
#include "ride/vehicle_manager_controller.h"
#include "scenes/game_commands.h"

namespace taxi {
namespace {

using engine::launch::GameCommandResult;
using engine::launch::PendingCommand;

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// The arguments are x then z, so 0 faces +z and the angle grows towards +x: {0, 0, 1} gives 0, {1,
// 0, 0} gives 90 and {-1, 0, 0} gives -90. Height is ignored.
float YawOf(const engine::Vec3& heading) {
  return static_cast<float>(std::atan2(heading.x, heading.z) * kDegreesPerRadian);
}

// The heading of the chapter's road nearest `at`, the way `preferred` points more; `preferred` without roads.
engine::Vec3 RoadHeading(engine::Runtime& rt, const engine::Vec3& at, const engine::Vec3& preferred) {
  const std::shared_ptr<const engine::RoadNetwork>& roads = rt.Statics<ChapterRoads>().roads;
  const engine::Vec3 flat{preferred.x, 0, preferred.z};
  if (!roads || roads->Empty()) return flat.Length() > 0 ? flat * (1 / flat.Length()) : engine::Vec3{0, 0, 1};
  const engine::RoadNetwork::RoadPoint p = roads->Nearest(at);
  const engine::RoadNetwork::Road& road = roads->Roads()[p.road];
  engine::Vec3 dir = roads->Nodes()[road.to] - roads->Nodes()[road.from];
  dir.y = 0;
  const float length = dir.Length();
  // A road whose ends coincide on the ground has no direction, and dividing by its length would
  // give no usable vector.
  if (length <= 0) return {0, 0, 1};
  dir = dir * (1 / length);
  // A road runs from `from` to `to`, which may be against the car. With a road along {0, 0, 1} and
  // a car heading {0.6, 0, -0.8}, the dot product is -0.8 and the result is {0, 0, -1}. At right
  // angles the road's own direction stands.
  return engine::Vec3::Dot(dir, flat) < 0 ? -dir : dir;
}

struct Target {
  engine::SceneObject* volume = nullptr;
  engine::SceneObject* setUp = nullptr;  // the running set-up, for "finish"
  std::string error;
};

// Any word other than "task" is taken as "finish". On failure `volume` is null and `error` says
// why.
Target FindTarget(engine::Runtime& rt, const FreeModeTaskEnabler& enabler, const std::string& what) {
  if (what == "task") {
    engine::SceneObject* markers = enabler.TaskChecks.Get();
    if (markers)
      for (engine::SceneObject* marker : markers->Children())
        if (marker->ActiveInHierarchy()) return {marker, nullptr, {}};
    return {nullptr, nullptr, "no task marker is showing"};
  }
  const int levelNo = FreeModeTaskEnabler::Statics(rt).LevelNo;
  // Entry 0 of Levels is a placeholder, so numbers below 1 mean no task. That test comes first, so
  // a negative number never reaches the unsigned cast.
  engine::SceneObject* setUp = levelNo >= 1 && static_cast<std::size_t>(levelNo) < enabler.Levels.size()
                                   ? enabler.Levels[static_cast<std::size_t>(levelNo)].Get()
                                   : nullptr;
  if (!setUp || !setUp->ActiveInHierarchy()) return {nullptr, nullptr, "no free-mode task is running"};
  engine::SceneObject* destination = setUp->Child(1);
  engine::SceneObject* finish = destination ? destination->Child(0) : nullptr;
  if (!finish) return {nullptr, nullptr, "task set-up " + std::to_string(levelNo) + " has no destination"};
  return {finish, setUp, {}};
}

// The collider's centre is local, so it is turned with the object before being added. A finish
// volume 4 high has its centre 2 above its position.
engine::Vec3 VolumeCentre(const engine::SceneObject& volume) {
  const auto* box = volume.GetComponent<engine::BoxCollider>();
  return volume.WorldPosition() + (box ? volume.WorldRotation() * box->Center() : engine::Vec3{});
}

// Ends with the arrival, or earlier once `done` says the game has taken it.
class TaskDrive final : public PendingCommand {
 public:
  TaskDrive(std::unique_ptr<PendingCommand> drive, engine::ObjectRef watched, bool marker)
      : drive_(std::move(drive)), watched_(watched), marker_(marker) {}

  Progress Poll(engine::Runtime& rt) override {
    engine::SceneObject* w = watched_.Get();
    // Looked at before the drive is polled, so an arrival the game has already taken counts as
    // success even if the drive would end in this same poll. ActiveSelf means that switching off a
    // parent does not count.
    if (!w || !w->ActiveSelf()) {
      drive_->Abandon(rt);
      return {Status::Done, marker_ ? "the task is offered" : "the task is complete"};
    }
    Progress p = drive_->Poll(rt);
    // Reaching a marker is not enough, as the offer is the purpose of the drive. For "finish" the
    // drive's own result is passed on.
    if (p.status == Status::Done && marker_)
      return {Status::Failed, "the taxi stopped at the task marker but the task was not offered"};
    return p;
  }
  void Abandon(engine::Runtime& rt) override { drive_->Abandon(rt); }

 private:
  std::unique_ptr<PendingCommand> drive_;
  engine::ObjectRef watched_;
  bool marker_;
};

}  // namespace

// An empty result means the words are not for free mode and may be handled elsewhere. Once an
// enabler is found the command is answered here, even if only with a failure. "warp" needs exactly
// three words, while "drive" ignores extra ones.
std::optional<GameCommandResult> RunFreeModeCommand(engine::Runtime& rt, const std::vector<std::string>& words) {
  const bool warp = words.size() == 3 && words[0] == "warp" && words[1] == "taxi" &&
                    (words[2] == "task" || words[2] == "finish" || words[2] == "start");
  const bool drive = words.size() >= 2 && words[0] == "drive" && (words[1] == "task" || words[1] == "finish");
  if (!warp && !drive) return std::nullopt;
  // Outside free mode these words keep the meaning the other modes give them.
  FreeModeTaskEnabler* enabler = rt.FindFirstActive<FreeModeTaskEnabler>();
  if (!enabler) return std::nullopt;
  VehicleManagerController* manager = rt.FindFirstActive<VehicleManagerController>();
  engine::SceneObject* taxi = manager ? manager->currentTaxiGO.Get() : nullptr;
  if (!taxi) return GameCommandResult::Failed("no taxi has been spawned");

  if (warp && words[2] == "start") {
    engine::SceneObject* start = manager->VehiclePosition.Get();
    if (!start) return GameCommandResult::Failed("free mode has no start pose");
    if (!engine::PlaceCarAtRest(*taxi, start->WorldPosition(), YawOf(start->Forward())))
      return GameCommandResult::Failed("the taxi has no vehicle body");
    return GameCommandResult::Done();
  }

  const std::string& what = warp ? words[2] : words[1];
  Target target = FindTarget(rt, *enabler, what);
  if (!target.volume) return GameCommandResult::Failed(target.error);
  const engine::Vec3 at = target.volume->WorldPosition();
  if (warp) {
    const float yaw = YawOf(RoadHeading(rt, at, taxi->Forward()));
    if (!engine::PlaceCarAtRest(*taxi, at, yaw)) return GameCommandResult::Failed("the taxi has no vehicle body");
    return GameCommandResult::Done();
  }
  engine::Vec3 size{8, 8, 8};
  if (const auto* box = target.volume->GetComponent<engine::BoxCollider>()) size = box->Size();
  GameCommandResult started = engine::StartAutopilotDrive(
      *taxi, rt.Statics<ChapterRoads>().roads, VolumeCentre(*target.volume), size, target.volume->WorldRotation());
  // Nothing is left to wait for, so the immediate result goes back unchanged.
  if (!started.pending) return started;
  const bool marker = what == "task";
  // A task drive watches the marker itself, a finish drive the whole set-up, not its finish
  // volume.
  const engine::ObjectRef watched = marker ? target.volume : target.setUp;
  return GameCommandResult::Pending(std::make_unique<TaskDrive>(std::move(started.pending), watched, marker));
}

const engine::SceneObject* FreeModeDestination(engine::Runtime& rt) {
  FreeModeTaskEnabler* enabler = rt.FindFirstActive<FreeModeTaskEnabler>();
  if (!enabler) return nullptr;
  // A running task's finish wins over any marker still showing. Without either the result is null,
  // and FindTarget's error text is dropped.
  if (Target finish = FindTarget(rt, *enabler, "finish"); finish.volume && finish.volume->ActiveInHierarchy())
    return finish.volume;
  return FindTarget(rt, *enabler, "task").volume;
}

}  // namespace taxi
