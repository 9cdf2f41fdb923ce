#include "scenes/game_commands.h"

#include <cmath>
#include <memory>
#include <utility>

#include "platform/driving/autopilot.h"
#include "platform/driving_commands/autopilot_drive.h"
#include "platform/driving_commands/control_command.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/runtime.h"
#include "ride/level_controller.h"
#include "ride/vehicle_manager_controller.h"
#include "scenes/free_mode_commands.h"
#include "scenes/parking_commands.h"

namespace taxi {
namespace {

using engine::launch::GameCommandResult;
using engine::launch::PendingCommand;

float YawOf(const engine::SceneObject& object) {
  const engine::Vec3 f = object.Forward();
  return static_cast<float>(std::atan2(f.x, f.z) * 180.0 / 3.14159265358979323846);
}

LevelController* RunningLevel(engine::Runtime& rt) { return rt.FindFirstActive<LevelController>(); }

// The current point of a container: the child at `index`.
engine::SceneObject* PointOf(const engine::ObjectRef& container, int index) {
  engine::SceneObject* c = container.Get();
  if (!c || index < 0 || static_cast<std::size_t>(index) >= c->ChildCount()) return nullptr;
  return c->Child(static_cast<std::size_t>(index));
}

struct Place {
  engine::SceneObject* point = nullptr;
  std::string error;
};

Place FindPoint(engine::Runtime& rt, const std::string& target) {
  LevelController* level = RunningLevel(rt);
  if (!level || !level->currentLevelGO.Get()) return {nullptr, "no ride level is running"};
  if (target == "pickup") {
    if (engine::SceneObject* p = PointOf(level->levelPickingPoints, level->currentPoint)) return {p, {}};
    return {nullptr, "the level has no pickup point " + std::to_string(level->currentPoint)};
  }
  if (target == "dropoff") {
    if (engine::SceneObject* p = PointOf(level->levelDropingPoints, level->currentPoint)) return {p, {}};
    return {nullptr, "the level has no drop-off point " + std::to_string(level->currentPoint)};
  }
  if (target == "spawn") {
    engine::SceneObject* levelObject = level->currentLevelGO.Get();
    if (levelObject->ChildCount() > 0) return {levelObject->Child(0), {}};
    return {nullptr, "the level has no spawn point"};
  }
  return {nullptr, {}};
}

// The heading (unit, on the ground plane) of the chapter's road nearest `at`, pointing the way `preferred` points
// more; `preferred` itself where the chapter has no roads.
engine::Vec3 RoadHeading(engine::Runtime& rt, const engine::Vec3& at, const engine::Vec3& preferred) {
  const std::shared_ptr<const engine::RoadNetwork>& roads = rt.Statics<ChapterRoads>().roads;
  engine::Vec3 flat{preferred.x, 0, preferred.z};
  if (!roads || roads->Empty()) return flat.Length() > 0 ? flat * (1 / flat.Length()) : engine::Vec3{0, 0, 1};
  const engine::RoadNetwork::RoadPoint p = roads->Nearest(at);
  const engine::RoadNetwork::Road& road = roads->Roads()[p.road];
  engine::Vec3 dir = roads->Nodes()[road.to] - roads->Nodes()[road.from];
  dir.y = 0;
  const float length = dir.Length();
  if (length <= 0) return {0, 0, 1};
  dir = dir * (1 / length);
  return engine::Vec3::Dot(dir, flat) < 0 ? -dir : dir;
}

float YawOfHeading(const engine::Vec3& h) {
  return static_cast<float>(std::atan2(h.x, h.z) * 180.0 / 3.14159265358979323846);
}

engine::SceneObject* Taxi(engine::Runtime& rt) {
  VehicleManagerController* manager = rt.FindFirstActive<VehicleManagerController>();
  return manager ? manager->currentTaxiGO.Get() : nullptr;
}

// The road node nearest one of the four walls at the world's edge, and the heading towards that wall.
GameCommandResult WarpToEdge(engine::Runtime& rt, engine::SceneObject& taxi) {
  const ChapterRoads& chapter = rt.Statics<ChapterRoads>();
  if (!chapter.roads || chapter.roads->Empty() || !(chapter.boundsMin.x < chapter.boundsMax.x))
    return GameCommandResult::Failed("the chapter has no roads or no edge");
  float best = 1e30f, yaw = 0;
  engine::Vec3 at;
  for (const engine::Vec3& node : chapter.roads->Nodes()) {
    const std::pair<float, float> gaps[] = {{node.x - chapter.boundsMin.x, -90.0f},
                                            {chapter.boundsMax.x - node.x, 90.0f},
                                            {node.z - chapter.boundsMin.z, 180.0f},
                                            {chapter.boundsMax.z - node.z, 0.0f}};
    for (const auto& [gap, heading] : gaps)
      if (gap < best) {
        best = gap;
        yaw = heading;
        at = node;
      }
  }
  if (!engine::PlaceCarAtRest(taxi, at, yaw)) return GameCommandResult::Failed("the taxi has no vehicle body");
  return GameCommandResult::Done();
}

GameCommandResult WarpTaxi(engine::Runtime& rt, const std::string& target) {
  engine::SceneObject* taxi = Taxi(rt);
  if (!taxi) return GameCommandResult::Failed("no taxi has been spawned");
  if (target == "edge") return WarpToEdge(rt, *taxi);
  Place place = FindPoint(rt, target);
  if (!place.error.empty()) return GameCommandResult::Failed(place.error);
  engine::SceneObject* where = place.point;
  if (!where) {
    where = rt.FindByPath(target);
    if (!where) return GameCommandResult::Failed("no place or object \"" + target + "\"");
  }
  // At a pickup or drop-off the taxi stands along the road, the way it faced as near as may be; a spawn point or
  // any other object gives its own heading.
  const bool point = target == "pickup" || target == "dropoff";
  const float yaw = point ? YawOfHeading(RoadHeading(rt, where->WorldPosition(), taxi->Forward())) : YawOf(*where);
  if (!engine::PlaceCarAtRest(*taxi, where->WorldPosition(), yaw))
    return GameCommandResult::Failed("the taxi has no vehicle body");
  return GameCommandResult::Done();
}

template <class Collider>
const Collider* ZoneCollider(const engine::SceneObject& taxi, const char* child) {
  engine::SceneObject* zone = taxi.FindChild(child);
  return zone ? zone->GetComponent<Collider>() : nullptr;
}

GameCommandResult WarpOther(engine::Runtime& rt, const std::string& target) {
  engine::SceneObject* taxi = Taxi(rt);
  if (!taxi) return GameCommandResult::Failed("no taxi has been spawned");
  VehicleManagerController* manager = rt.FindFirstActive<VehicleManagerController>();
  engine::SceneObject* other = manager ? manager->otherVehicleGO.Get() : nullptr;
  if (!other || !other->ActiveInHierarchy()) return GameCommandResult::Failed("the level has no second car in play");
  const auto* danger = ZoneCollider<engine::SphereCollider>(*taxi, "DangerZone");
  const auto* sight = ZoneCollider<engine::SphereCollider>(*taxi, "SightZone");
  const auto* contact = ZoneCollider<engine::BoxCollider>(*taxi, "MyCar_Trig");
  const auto* otherBox = other->GetComponent<engine::BoxCollider>();
  if (!danger || !sight || !contact || !otherBox)
    return GameCommandResult::Failed("the taxi or the second car lacks its zones");
  const float otherHalf = otherBox->Size().z / 2;
  // Metres behind the taxi's centre, along its heading, where the second car's centre goes.
  float behind = 0;
  if (target == "danger") {
    behind = std::max(contact->Size().z / 2 + otherHalf + 2.0f, danger->Radius() * 0.6f);
  } else if (target == "sight") {
    behind = (danger->Radius() + otherHalf + sight->Radius() - otherHalf) / 2;
  } else if (target == "away") {
    behind = sight->Radius() + otherHalf + 40;
  } else if (target == "hit") {
    // Just overlapping the contact volume's back, short of the taxi's own body.
    behind = contact->Size().z / 2 + otherHalf - 0.15f;
  } else {
    return GameCommandResult::Failed("no place \"" + target + "\" for the second car (danger, sight, away or hit)");
  }
  // Behind the taxi along its road, so that the car stands on the road and not inside the block beside it.
  const engine::Vec3 heading = RoadHeading(rt, taxi->WorldPosition(), taxi->Forward());
  const engine::Vec3 at = taxi->WorldPosition() - heading * behind;
  if (!engine::PlaceCarAtRest(*other, at, YawOfHeading(heading)))
    return GameCommandResult::Failed("the second car has no vehicle body");
  return GameCommandResult::Done();
}

// A drive into a ride point ends when the level has taken the arrival: the pickup container hides at the pickup,
// the point count moves on (or the level is won) at the drop-off. The boarding then holds the car and the leaving
// scene hides it, so waiting for the autopilot alone would wait for a car that no longer drives.
class PointDrive final : public PendingCommand {
 public:
  PointDrive(std::unique_ptr<PendingCommand> drive, engine::Ref<LevelController> level, bool pickup)
      : drive_(std::move(drive)), level_(level), pickup_(pickup) {
    if (LevelController* l = level_.Get()) startPoint_ = l->currentPoint;
  }

  Progress Poll(engine::Runtime& rt) override {
    if (Taken()) {
      drive_->Abandon(rt);
      return {Status::Done, pickup_ ? "the passenger is boarding" : "the passenger has been delivered"};
    }
    if (LevelController* l = level_.Get(); l && l->timeOver) {
      drive_->Abandon(rt);
      return {Status::Failed, "the level ended (\"TimerOver\") before the taxi got there"};
    }
    Progress p = drive_->Poll(rt);
    // Arrived inside the box and yet not taken: the level has ended or the point is not the level's any more.
    if (p.status == Status::Done)
      return {Status::Failed, "the taxi stopped at the point but the level did not take it"};
    return p;
  }
  void Abandon(engine::Runtime& rt) override { drive_->Abandon(rt); }

 private:
  bool Taken() const {
    LevelController* l = level_.Get();
    if (!l) return false;
    if (pickup_) {
      engine::SceneObject* c = l->levelPickingPoints.Get();
      return c && !c->ActiveSelf();
    }
    return l->currentPoint > startPoint_ || l->customerReached;
  }

  std::unique_ptr<PendingCommand> drive_;
  engine::Ref<LevelController> level_;
  bool pickup_;
  int startPoint_ = 0;
};

GameCommandResult Drive(engine::Runtime& rt, const std::string& target) {
  if (target != "pickup" && target != "dropoff")
    return GameCommandResult::Failed("no drive target \"" + target + "\" (pickup or dropoff)");
  engine::SceneObject* taxi = Taxi(rt);
  if (!taxi) return GameCommandResult::Failed("no taxi has been spawned");
  Place place = FindPoint(rt, target);
  if (!place.error.empty()) return GameCommandResult::Failed(place.error);
  const bool pickup = target == "pickup";
  LevelController* level = RunningLevel(rt);
  engine::SceneObject* container = (pickup ? level->levelPickingPoints : level->levelDropingPoints).Get();
  if (!container || !container->ActiveInHierarchy())
    return GameCommandResult::Failed("the level's " + target + " point is not open");
  // The autopilot stops inside the point's own trigger box.
  engine::Vec3 size{8, 8, 8};
  engine::Vec3 centre = place.point->WorldPosition();
  if (const auto* box = place.point->GetComponent<engine::BoxCollider>()) {
    size = box->Size();
    centre = centre + place.point->WorldRotation() * box->Center();
  }
  GameCommandResult started =
      engine::StartAutopilotDrive(*taxi, rt.Statics<ChapterRoads>().roads, centre, size, place.point->WorldRotation());
  if (!started.pending) return started;
  return GameCommandResult::Pending(
      std::make_unique<PointDrive>(std::move(started.pending), engine::Ref<LevelController>(level), pickup));
}

}  // namespace

GameCommandResult RunGameCommand(engine::Runtime& rt, const std::vector<std::string>& words) {
  // The on-screen controls are the driving layer's, whatever the mode.
  if (!words.empty() && words[0] == "control") return engine::RunControlCommand(rt, words);
  if (std::optional<GameCommandResult> freeMode = RunFreeModeCommand(rt, words)) return std::move(*freeMode);
  if (std::optional<GameCommandResult> parking = RunParkingCommand(rt, words)) return std::move(*parking);
  if (words.size() == 3 && words[0] == "warp") {
    if (words[1] == "taxi") return WarpTaxi(rt, words[2]);
    if (words[1] == "other") return WarpOther(rt, words[2]);
  }
  if (words.size() >= 2 && words[0] == "drive") return Drive(rt, words[1]);
  return GameCommandResult::Failed("the game has no command \"" + (words.empty() ? std::string() : words[0]) + "\"");
}

}  // namespace taxi
