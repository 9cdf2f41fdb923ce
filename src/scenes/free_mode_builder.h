#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/runtime.h"

namespace taxi {

class FreeModeTaskEnabler;
class GPUIController;
class VehicleManagerController;

namespace free_mode {

// A world pose: metres, and degrees about +y (0 faces +z).
struct Pose {
  engine::Vec3 position;
  float yaw = 0;
};

// One task set-up: where its marker stands, where its "Finish" volume lies and what its objective panel says.
struct TaskData {
  std::string name;       // the set-up's title on its objective panel
  std::string objective;  // what the player is to do
  engine::Vec3 marker;    // the task marker (tag "Task") that offers a task
  engine::Vec3 finish;    // centre of the destination's "Finish" volume
};

struct TasksDocument {
  Pose start;                   // where the free-mode taxi is spawned
  std::string confirmation;     // text of the panel that offers a task
  std::string complete;         // text of the panel shown when a task is done
  std::vector<TaskData> tasks;  // exactly four, in the order they are taken
};

// {"start": {"position": [x, y, z], "yaw": deg}, "confirmation": text, "complete": text,
//  "tasks": [{"name": text, "objective": text, "marker": [x, y, z], "finish": [x, y, z]} x 4]}.
// "yaw" may be left out (0); everything else is required, and unknown keys are refused. A broken document gives
// nothing, with `error` saying where ("tasks[2].finish: ...").
std::optional<TasksDocument> ParseTasksDocument(std::string_view text, std::string* error);

// What BuildFreeMode made, for the runner's commands and tests.
struct FreeModeParts {
  FreeModeTaskEnabler* enabler = nullptr;
  engine::SceneObject* start = nullptr;      // "TaxiStart", the vehicle manager's VehiclePosition
  engine::SceneObject* markers = nullptr;    // "TaskChecks"
  std::vector<engine::SceneObject*> setUps;  // "Task_1".."Task_4"
};

// Shows the HUD's driving controls and builds, under its `FreeMode` object: the taxi's start pose (made the manager's
// VehiclePosition); the enabler with its four set-ups ("Task_n": child 0 its objective panel, child 1 "Destination"
// whose child 0 "Finish" is the destination volume with its minimap item), the markers under "TaskChecks" (tag "Task",
// minimap items), and the panels "TaskConfirmationBg" (Accept: FreeModeTaskEnabler.LevelEnabler; Close:
// FreeModeTaskEnabler.TaskCheck), "TaskObjectiveBg" and "TaskCompleteBg" (Continue: FreeModeTaskEnabler.TaskCheck).
// Every taxi template of the manager gets the confirmation panel on its coin collector and a FreeModeTaskDestination on
// its trigger volume.
FreeModeParts BuildFreeMode(engine::Runtime& rt, GPUIController& hud, VehicleManagerController& vehicles,
                            const TasksDocument& document);
// The same from the content text `contentName` ("freemode/tasks"); nothing is built, with the reason logged and in
// `error`, when it is missing or broken.
std::optional<FreeModeParts> BuildFreeMode(engine::Runtime& rt, GPUIController& hud, VehicleManagerController& vehicles,
                                           const std::string& contentName, std::string* error = nullptr);

}  // namespace free_mode
}  // namespace taxi
