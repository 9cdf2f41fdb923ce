/*
 * Hands out the free-mode tasks in a cycle, brings their markers back and releases the taxi's
 * body. The cycle position and the marker count live in the runtime's statics, so they outlast the
 * component, while the set-ups and markers themselves are references held by it. Instance() finds
 * the enabler only after its first frame has run.
 */
#include "modes/free_mode_task_enabler.h"

#include <string>

#include "platform/graphics/mini_map_item.h"
#include "presentation/gpui_controller.h"
#include "ride/ride_objects.h"

namespace taxi {
namespace {

void MakeIcon(engine::SceneObject* object) {
  if (!object) return;
  if (auto* item = object->GetComponent<engine::graphics::MiniMapItem>()) item->CreateIcon();
}

}  // namespace

void FreeModeTaskEnabler::DescribeOperations(engine::Operations<FreeModeTaskEnabler>& ops) {
  ops.Add("LevelEnabler", &FreeModeTaskEnabler::LevelEnabler).Add("TaskCheck", &FreeModeTaskEnabler::TaskCheck);
}

FreeModeTaskEnabler* FreeModeTaskEnabler::Instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  FreeModeTaskEnabler* enabler = Statics(*rt).Instance.Get();
  // An enabler already marked destroyed counts as none.
  return enabler && !enabler->IsDestroyed() ? enabler : nullptr;
}

void FreeModeTaskEnabler::OnFirstFrame() {
  Statics(RT()).Instance = this;
  ReleaseTaxi();
}

void FreeModeTaskEnabler::OnFrame() {
  // The HUD spawns the taxi in its own first-frame step, which may come after ours.
  ReleaseTaxi();
}

void FreeModeTaskEnabler::ReleaseTaxi() {
  GPUIController* hud = GPUIController::instance();
  PlayerVehicleSource* manager = hud ? hud->vmc() : nullptr;
  engine::SceneObject* taxi = manager ? manager->CurrentTaxi() : nullptr;
  // This runs every frame, so the taxi last released is remembered: each new taxi is released
  // once, and one that is made kinematic later is not set free again by the next frame.
  if (!taxi || releasedTaxi_.Get() == taxi) return;
  ride::SetKinematic(taxi, false);
  releasedTaxi_ = taxi;
}

void FreeModeTaskEnabler::LevelEnabler() {
  FreeModeTaskStatics& statics = Statics(RT());
  int& levelNo = statics.LevelNo;
  // A stored number of 0 gives 1 and 3 gives 4, both without a wrap; 4 wraps to 1, and only then
  // does the icon step at the end run.
  const bool wrapped = levelNo >= kSetUps;
  // `levelNo` refers to the shared static, so the new number is stored before the set-up is looked
  // up. A missing set-up therefore still uses up its number, and the next call moves on to the
  // following one.
  levelNo = wrapped ? 1 : levelNo + 1;
  engine::SceneObject* setUp =
      static_cast<std::size_t>(levelNo) < Levels.size() ? Levels[static_cast<std::size_t>(levelNo)].Get() : nullptr;
  if (!setUp) {
    RT().Log("FreeModeTaskEnabler: no task set-up " + std::to_string(levelNo));
    return;
  }
  setUp->SetActive(true);
  RT().Log("FreeModeTaskEnabler: task set-up " + std::to_string(levelNo) + " started");
  if (!wrapped) return;
  engine::SceneObject* destination = setUp->Child(1);
  engine::SceneObject* marker = destination ? destination->Child(0) : nullptr;
  if (!marker || !marker->GetComponent<engine::graphics::MiniMapItem>()) {
    RT().Log("FreeModeTaskEnabler: task set-up " + std::to_string(levelNo) + " has no destination minimap item");
    return;
  }
  MakeIcon(marker);
  RT().Log("FreeModeTaskEnabler: task set-up " + std::to_string(levelNo) + " destination icon created");
}

void FreeModeTaskEnabler::TaskCheck() {
  engine::SceneObject* markers = TaskChecks.Get();
  if (!markers) return;
  int& taskCount = Statics(RT()).TaskCount;
  // The count can reach 4 in the middle of a pass. Starting from 3, the first hidden marker raises
  // it to 4, and the markers after it in the same pass already take the first branch and get
  // icons; those before it wait for the next call.
  for (std::size_t i = 0; i < markers->ChildCount(); ++i) {
    engine::SceneObject* marker = markers->Child(i);
    // The count stops at 4 (it only grows below 4), so from then on every call shows every marker with its icon.
    if (taskCount == kSetUps) {
      marker->SetActive(true);
      MakeIcon(marker);
    } else if (!marker->ActiveSelf()) {
      ++taskCount;
      marker->SetActive(true);
    }
  }
}

}  // namespace taxi
