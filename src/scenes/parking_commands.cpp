/*
 * Carries out the warp and drive commands on a running parking level. RunParkingCommand matches
 * the words, takes a snapshot of the level's pieces from Running and passes it to WarpTaxi, which
 * finishes at once, or to DriveBay, which starts the autopilot and wraps its pending command in a
 * BayDrive. Each poll of the BayDrive asks the level itself whether the taxi is parked or the
 * level lost before it looks at the autopilot. It holds engine::Ref handles instead of the
 * snapshot's raw pointers, because it lives on after the call that made it.
 */
#include "scenes/parking_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "modes/level_complete_handler.h"
#include "modes/level_parking_controller.h"
#include "platform/driving/autopilot.h"
#include "platform/driving_commands/autopilot_drive.h"
#include "platform/physics/box_collider.h"
#include "platform/runtime.h"
#include "scenes/game_commands.h"

namespace taxi {
namespace {

using engine::launch::GameCommandResult;
using engine::launch::PendingCommand;

// Metres kept between the drive's target box and the edge of the area where all four corners count, so that a car
// stopping at the box's edge still parks.
constexpr float kCornerMargin = 0.15f;
// Floor for the target box, so that corner volumes of 0.3 m or less, which the margin would use
// up, still leave a box with a positive side.
constexpr float kMinBoxSide = 0.1f;
constexpr float kBoxHeight = 4.0f;
// Game seconds a drive may stand in the bay without the fill running full before it is called failed.
constexpr double kParkSettleSeconds = 3.0;

// Heading in degrees about +y, from -180 to 180: x comes first in atan2, so facing +z gives 0 and
// facing +x gives 90.
float YawOf(const engine::SceneObject& object) {
  const engine::Vec3 f = object.Forward();
  return static_cast<float>(std::atan2(f.x, f.z) * 180.0 / 3.14159265358979323846);
}

// The running parking level's pieces; `error` says what is missing.
struct Parking {
  Level_ParkingController* root = nullptr;
  engine::SceneObject* level = nullptr;
  engine::SceneObject* bay = nullptr;
  LevelCompleteHandler* handler = nullptr;
  engine::SceneObject* taxi = nullptr;
  std::string error;
};

// A null root in the result means that no parking level is running; a root together with an error
// means that one is there but its level or taxi is missing. A missing bay or handler sets no
// error, so the commands that need them check for themselves.
Parking Running() {
  Parking p;
  p.root = Level_ParkingController::instance();
  if (!p.root || !p.root->Object().ActiveInHierarchy()) {
    p.root = nullptr;
    p.error = "no parking level is running";
    return p;
  }
  p.level = p.root->CurrentLevelObject();
  if (!p.level || !p.level->ActiveInHierarchy()) {
    p.error = "parking level " + std::to_string(p.root->currentLevel) + " is not running";
    return p;
  }
  p.bay = p.level->FindChild("Bay");
  p.handler = p.bay ? p.bay->GetComponent<LevelCompleteHandler>() : nullptr;
  p.taxi = p.root->CurrentTaxi();
  if (!p.taxi) p.error = "no taxi has been spawned";
  return p;
}

// Either sign is enough: the handler's flag or a full fill indicator. The handler may be null, but
// root must not be.
bool Parked(const Parking& p) {
  if (p.handler && p.handler->_isParked) return true;
  const engine::ui::Image* filler = p.root->ParkingFiller.Get();
  return filler && filler->FillAmount() >= 1;
}

// A drive into the bay ends when the fill is full or the level is complete; the autopilot's own arrival (at rest in
// the box) is not enough, since the corners decide.
class BayDrive final : public PendingCommand {
 public:
  BayDrive(std::unique_ptr<PendingCommand> drive, engine::Ref<Level_ParkingController> root,
           engine::Ref<LevelCompleteHandler> handler)
      : drive_(std::move(drive)), root_(root), handler_(handler) {}

  Progress Poll(engine::Runtime& rt) override {
    Level_ParkingController* root = root_.Get();
    if (!root) return {Status::Failed, "the parking level is gone"};
    // Only the two fields that Parked reads are filled in. If the handler is gone, the fill
    // indicator alone decides.
    Parking p;
    p.root = root;
    p.handler = handler_.Get();
    if (Parked(p)) {
      drive_->Abandon(rt);
      return {Status::Done, "the taxi is parked"};
    }
    if (root->LevelResult() == Level_ParkingController::Result::Failed) {
      drive_->Abandon(rt);
      return {Status::Failed, "the taxi touched an obstacle: the level is lost"};
    }
    // A negative arrivedAt_ means the autopilot is still driving. Its pending and failed results
    // are passed on as they are; once it reports Done it is not polled again and the settling time
    // starts, so an arrival at 12 s fails on the first poll after 15 s unless the taxi has parked
    // by then.
    if (arrivedAt_ < 0) {
      Progress progress = drive_->Poll(rt);
      if (progress.status != Status::Done) return progress;
      arrivedAt_ = rt.Time().time;
    }
    if (rt.Time().time - arrivedAt_ > kParkSettleSeconds) {
      drive_->Abandon(rt);
      return {Status::Failed, "the taxi stopped in the bay but not inside all four corners"};
    }
    return {Status::Pending, {}};
  }
  void Abandon(engine::Runtime& rt) override { drive_->Abandon(rt); }

 private:
  std::unique_ptr<PendingCommand> drive_;
  engine::Ref<Level_ParkingController> root_;
  engine::Ref<LevelCompleteHandler> handler_;
  double arrivedAt_ = -1;
};

GameCommandResult DriveBay(engine::Runtime& rt, const Parking& p) {
  if (!p.bay || !p.handler) return GameCommandResult::Failed("the parking level has no bay");
  if (Parked(p)) return GameCommandResult::Done();
  // Used when the bay has no Corner_1 or that has no box collider.
  float corner = 1;
  if (engine::SceneObject* c = p.bay->FindChild("Corner_1"))
    if (const auto* box = c->GetComponent<engine::BoxCollider>()) corner = std::min(box->Size().x, box->Size().z);
  // With a corner of 1.4 the side is 1.4 - 0.3 = 1.1 m: the taxi may stop 0.55 m off the centre,
  // while the corners still count at 0.7 m.
  const float side = std::max(kMinBoxSide, corner - 2 * kCornerMargin);
  GameCommandResult started =
      engine::StartAutopilotDrive(*p.taxi, rt.Statics<ChapterRoads>().roads, p.bay->WorldPosition(),
                                  engine::Vec3{side, kBoxHeight, side}, p.bay->WorldRotation());
  // Without a pending command the drive is already settled, so there is nothing to wrap and its
  // result goes back unchanged.
  if (!started.pending) return started;
  return GameCommandResult::Pending(std::make_unique<BayDrive>(std::move(started.pending),
                                                               engine::Ref<Level_ParkingController>(p.root),
                                                               engine::Ref<LevelCompleteHandler>(p.handler)));
}

GameCommandResult WarpTaxi(engine::Runtime& rt, const Parking& p, const std::string& target) {
  engine::SceneObject* where = nullptr;
  if (target == "bay") {
    where = p.bay;
    if (!where) return GameCommandResult::Failed("the parking level has no bay");
  } else if (target == "spawn") {
    where = p.level->ChildCount() > 0 ? p.level->Child(0) : nullptr;
    if (!where) return GameCommandResult::Failed("the parking level has no spawn point");
  } else {
    where = rt.FindByPath(target);
    if (!where) return GameCommandResult::Failed("no place or object \"" + target + "\"");
  }
  if (!engine::PlaceCarAtRest(*p.taxi, where->WorldPosition(), YawOf(*where)))
    return GameCommandResult::Failed("the taxi has no vehicle body");
  return GameCommandResult::Done();
}

}  // namespace

std::optional<GameCommandResult> RunParkingCommand(engine::Runtime& rt, const std::vector<std::string>& words) {
  const bool warp = words.size() == 3 && words[0] == "warp" && words[1] == "taxi";
  const bool drive = words.size() >= 2 && words[0] == "drive";
  if (!warp && !drive) return std::nullopt;
  // The matches above guarantee that this word exists: a warp has exactly three words, a drive at
  // least two.
  const std::string& target = warp ? words[2] : words[1];
  Parking p = Running();
  if (!p.root) {
    // The bay is a parking word; every other target belongs to the ride levels.
    if (target == "bay") return GameCommandResult::Failed(p.error);
    return std::nullopt;
  }
  if (!p.error.empty()) return GameCommandResult::Failed(p.error);
  if (warp) return WarpTaxi(rt, p, target);
  if (target != "bay") return GameCommandResult::Failed("no drive target \"" + target + "\" in a parking level (bay)");
  return DriveBay(rt, p);
}

}  // namespace taxi
