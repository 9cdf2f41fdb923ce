/*
 * Turns the free-mode tasks text into scene objects under the HUD's FreeMode object.
 * ParseTasksDocument checks the whole text and yields a TasksDocument or an error; BuildFreeMode
 * then creates the start pose, the markers, one inactive set-up per task and the shared panels,
 * and stores references to them in the task enabler, the vehicle manager and the taxi templates'
 * coin collectors. The buttons reach the enabler through operations bound by name and switch their
 * panels themselves. The build belongs before the manager spawns its taxi, since it sets the spawn
 * pose and changes the templates, not a car already spawned.
 */
#include "scenes/free_mode_builder.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "modes/free_mode_task_destination.h"
#include "modes/free_mode_task_enabler.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/graphics/mini_map_item.h"
#include "platform/json_depth.h"
#include "platform/json_document.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"
#include "presentation/gpui_controller.h"
#include "ride/coin_collector.h"
#include "ride/vehicle_manager_controller.h"

namespace taxi::free_mode {
namespace {

using Json = nlohmann::json;
using engine::SceneObject;
using engine::ui::Vec2;

// A valid document nests four levels: the root object, the "tasks" list, one task and its "marker"
// or "finish" list.
constexpr int kMaxDocumentDepth = 8;
// Taken from the enabler, so the parser demands as many tasks as the enabler has set-ups.
constexpr std::size_t kTaskCount = FreeModeTaskEnabler::kSetUps;
// Over the driving controls, under the HUD's own dialogs.
constexpr int kPanelLayer = 25;
// Lower than kPanelLayer, so the confirmation and complete panels lie over an objective that is
// still showing.
constexpr int kObjectiveLayer = 15;
// Big enough that a car on the road cannot pass by a marker or destination without entering it.
const engine::Vec3 kMarkerSize{8, 4, 8};
const engine::Vec3 kFinishSize{10, 4, 10};

using engine::json_document::Fail;
using engine::json_document::Member;
using engine::json_document::Number;
using engine::json_document::OnlyKeys;
using engine::json_document::Point;

// Only the type is checked: an empty text passes. `where` is the path of the enclosing object, so
// an error names the exact entry, such as "tasks[2].name".
std::string Text(const Json& object, const char* key, const std::string& where) {
  const Json& value = Member(object, key, where);
  if (!value.is_string()) Fail(where + "." + key, "expected a text");
  return value.get<std::string>();
}

TaskData ReadTask(const Json& value, const std::string& where) {
  OnlyKeys(value, {"name", "objective", "marker", "finish"}, where);
  TaskData task;
  task.name = Text(value, "name", where);
  task.objective = Text(value, "objective", where);
  task.marker = Point(Member(value, "marker", where), where + ".marker");
  task.finish = Point(Member(value, "finish", where), where + ".finish");
  return task;
}

// The error_code overload keeps a missing folder or an unreadable path from throwing; either one
// just counts as "not there".
bool ContentHas(const engine::Runtime& rt, const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(rt.Content().Dir() / (name + ".glb"), ec);
}

void Label(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
           Vec2 size, int fontSize) {
  engine::ui::AddBox(rt, parent, name, anchor, size)
      .AddComponent<engine::ui::Label>(text, fontSize)
      .SetColor(engine::Color::White());
}

// `operation` is the name under which the target is called, so it must match an operation of that
// component. It also picks the look: accepting a task is the one "primary" button. Callers add
// their panel switching to the returned button as a click listener.
engine::ui::Button& Button(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                           const std::string& caption, Vec2 anchor, engine::Component& target,
                           const std::string& operation) {
  engine::ui::Button& button = engine::ui::AddButton(rt, parent, name, caption, anchor, {300, 100},
                                                     operation == "LevelEnabler" ? "primary" : "button");
  button.AddBinding(target, operation);
  return button;
}

SceneObject& Panel(engine::Runtime& rt, SceneObject& parent, const std::string& name, int order, bool active) {
  SceneObject& o = rt.CreateObject(name, &parent, active);
  o.AddComponent<engine::ui::ScreenLayer>(order);
  return o;
}

// A trigger volume on the road with its minimap icon and, where the content has it, a visible marker.
SceneObject& Volume(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& tag,
                    const engine::Vec3& at, const engine::Vec3& size, const engine::Color& icon) {
  SceneObject& o = rt.CreateObject(name, &parent);
  o.SetTag(tag);
  o.SetWorldPosition(at);
  // The box is raised by half its height so that it stands on `at` instead of being half sunk in
  // the road: a marker 4 high placed at y = 0 spans y 0 to 4.
  o.AddComponent<engine::BoxCollider>(size, engine::Vec3{0, size.y / 2, 0}, true);
  o.AddComponent<engine::graphics::MiniMapItem>("", icon, 28.0f);
  // Without the mesh the volume still works as a trigger and shows on the minimap. The body is a
  // separate child so that its flat scale, 0.2 high, does not affect the collider on the parent.
  if (ContentHas(rt, "meshes/cube")) {
    SceneObject& body = rt.CreateObject("Body", &o);
    body.SetLocalScale({size.x, 0.2f, size.z});
    body.AddComponent<engine::graphics::MeshRenderer>().SetMesh("meshes/cube");
  }
  return o;
}

// Hide and Show do nothing when the reference is empty, so a click listener needs no check of its
// own.
void Hide(const engine::ObjectRef& object) {
  if (SceneObject* o = object.Get()) o->SetActive(false);
}
void Show(const engine::ObjectRef& object) {
  if (SceneObject* o = object.Get()) o->SetActive(true);
}

}  // namespace

// Each level is checked for unknown keys before its values are read, so a misspelt key is reported
// by OnlyKeys first. The document is returned only once every task has been read; a half-filled
// one never gets out.
std::optional<TasksDocument> ParseTasksDocument(std::string_view text, std::string* error) {
  return engine::json_document::ReadDocument<TasksDocument>(
      text, "free-mode tasks document", kMaxDocumentDepth, error, [](const Json& root) {
        OnlyKeys(root, {"start", "confirmation", "complete", "tasks"}, "document");
        TasksDocument document;
        const Json& start = Member(root, "start", "document");
        OnlyKeys(start, {"position", "yaw"}, "start");
        document.start.position = Point(Member(start, "position", "start"), "start.position");
        // Without "yaw" the default 0 of Pose stays, and the taxi faces +z.
        if (auto it = start.find("yaw"); it != start.end()) document.start.yaw = Number(*it, "start.yaw");
        document.confirmation = Text(root, "confirmation", "document");
        document.complete = Text(root, "complete", "document");
        const Json& tasks = Member(root, "tasks", "document");
        // The type is tested before the size, because an object with four members would also have
        // size 4.
        if (!tasks.is_array() || tasks.size() != kTaskCount)
          Fail("tasks", "expected a list of exactly " + std::to_string(kTaskCount) + " tasks");
        for (std::size_t i = 0; i < tasks.size(); ++i)
          document.tasks.push_back(ReadTask(tasks[i], "tasks[" + std::to_string(i) + "]"));
        return document;
      });
}

// The number of tasks is not checked here: the loop builds as many set-ups as the document holds.
// A document filled in by hand instead of by ParseTasksDocument must keep to kTaskCount itself.
FreeModeParts BuildFreeMode(engine::Runtime& rt, GPUIController& hud, VehicleManagerController& vehicles,
                            const TasksDocument& document) {
  FreeModeParts parts;
  SceneObject* root = hud.FreeMode.Get();
  if (!root) {
    rt.Log("Free mode: the HUD has no FreeMode object; one is made under the HUD");
    // Made inactive, so nothing below it shows until something activates FreeMode. An object
    // supplied by the HUD keeps whatever active state it has.
    root = &rt.CreateObject("FreeMode", &hud.Object(), false);
    hud.FreeMode = root;
  }

  // No call scene hands the controls over in free mode: the player drives from the start.
  if (SceneObject* controls = hud.DriveCanvas.Get()) controls->SetActive(true);

  SceneObject& start = rt.CreateObject("TaxiStart", root);
  start.SetWorldPosition(document.start.position);
  start.SetWorldRotation(engine::Quat::FromEuler({0, document.start.yaw, 0}));
  // The manager reads its free-mode spawn position and rotation from this object, so both are set
  // on it before it is handed over.
  vehicles.VehiclePosition = &start;
  parts.start = &start;

  SceneObject& tasks = rt.CreateObject("FreeModeTasks", root);
  auto& enabler = tasks.AddComponent<FreeModeTaskEnabler>();
  parts.enabler = &enabler;

  SceneObject& markers = rt.CreateObject("TaskChecks", &tasks);
  enabler.TaskChecks = &markers;
  parts.markers = &markers;
  // Entry 0 is never taken: the set-ups are numbered from 1.
  enabler.Levels.emplace_back();
  for (std::size_t i = 0; i < document.tasks.size(); ++i) {
    const TaskData& task = document.tasks[i];
    const std::string n = std::to_string(i + 1);
    Volume(rt, markers, "Marker_" + n, "Task", task.marker, kMarkerSize, engine::Color{1, 0.85f, 0, 1});

    // Inactive until its task is taken. Its panel and destination are created active, so switching
    // this one object shows or hides the whole task.
    SceneObject& setUp = rt.CreateObject("Task_" + n, &tasks, false);
    SceneObject& objective = Panel(rt, setUp, "TaskPanel", kObjectiveLayer, true);
    Label(rt, objective, "Title", task.name, {0.5f, 0.92f}, {900, 70}, 44);
    Label(rt, objective, "Objective", task.objective, {0.5f, 0.86f}, {1200, 60}, 32);
    // Must stay the second child, after the panel: the free-mode commands find the destination
    // volume as child 0 of the set-up's child 1.
    SceneObject& destination = rt.CreateObject("Destination", &setUp);
    Volume(rt, destination, "Finish", "Finish", task.finish, kFinishSize, engine::Color{0.2f, 1, 0.3f, 1});
    // Task i lands in Levels[i + 1] but in parts.setUps[i]. The third task (i = 2) is "Task_3",
    // Levels[3] and setUps[2].
    enabler.Levels.emplace_back(&setUp);
    parts.setUps.push_back(&setUp);
  }

  // The three panels below hang under the tasks object, not under a set-up, because all tasks
  // share them. They start hidden.
  SceneObject& confirmation = Panel(rt, tasks, "TaskConfirmationBg", kPanelLayer, false);
  engine::ui::AddDialog(rt, confirmation, {1100, 520});
  enabler.TaskConfirmationBg = &confirmation;
  Label(rt, confirmation, "Text", document.confirmation, {0.5f, 0.6f}, {1000, 120}, 48);
  SceneObject& objective = Panel(rt, tasks, "TaskObjectiveBg", kObjectiveLayer, false);
  enabler.TaskObjectiveBg = &objective;
  Label(rt, objective, "Text", "Drive to the green mark on the map", {0.5f, 0.8f}, {1000, 60}, 32);
  SceneObject& complete = Panel(rt, tasks, "TaskCompleteBg", kPanelLayer, false);
  engine::ui::AddDialog(rt, complete, {1100, 520});
  enabler.TaskCompleteBg = &complete;
  Label(rt, complete, "Text", document.complete, {0.5f, 0.6f}, {1000, 120}, 48);

  // The panels close themselves; the enabler only takes the task or shows the markers again.
  const engine::ObjectRef confirmationRef = &confirmation, objectiveRef = &objective, completeRef = &complete;
  // Accepting swaps the offer for the objective panel. The listeners capture ObjectRef copies,
  // since the local references end with this function while the buttons live on.
  Button(rt, confirmation, "AcceptButton", "Accept", {0.38f, 0.4f}, enabler, "LevelEnabler")
      .AddClickListener([confirmationRef, objectiveRef] {
        Hide(confirmationRef);
        Show(objectiveRef);
      });
  Button(rt, confirmation, "CloseButton", "Close", {0.62f, 0.4f}, enabler, "TaskCheck")
      .AddClickListener([confirmationRef] { Hide(confirmationRef); });
  // The objective panel opened by Accept is closed here too; otherwise it would stay up after the
  // finished task.
  Button(rt, complete, "ContinueButton", "Continue", {0.5f, 0.4f}, enabler, "TaskCheck")
      .AddClickListener([completeRef, objectiveRef] {
        Hide(completeRef);
        Hide(objectiveRef);
      });

  // The templates are prepared rather than currentTaxiGO, so the player gets a working taxi
  // whichever one is selected.
  for (const engine::ObjectRef& template_ : vehicles.vehicles) {
    SceneObject* taxi = template_.Get();
    SceneObject* volume = taxi ? taxi->FindChild("MyCar_Trig") : nullptr;
    auto* collector = volume ? volume->GetComponent<CoinCollector>() : nullptr;
    // Entries without a "MyCar_Trig" child or without a collector on it are passed over; an empty
    // entry is no error either.
    if (!collector) continue;
    collector->TaskConfirmationBg = &confirmation;
    // The check keeps a second build, or a template listed twice, from adding the component again
    // and handling one arrival twice.
    if (!volume->GetComponent<FreeModeTaskDestination>()) volume->AddComponent<FreeModeTaskDestination>();
  }
  return parts;
}

// Loading and parsing both finish before the first object is made, so a failure leaves the scene
// as it was. `error` may be null and is not written on success.
std::optional<FreeModeParts> BuildFreeMode(engine::Runtime& rt, GPUIController& hud, VehicleManagerController& vehicles,
                                           const std::string& contentName, std::string* error) {
  std::string why;
  std::optional<TasksDocument> document;
  if (std::optional<std::string> text = rt.Content().LoadText(contentName))
    document = ParseTasksDocument(*text, &why);
  else
    why = "free-mode tasks document: \"" + contentName + "\" not found";
  if (!document) {
    rt.Log("Free mode not built from \"" + contentName + "\": " + why);
    if (error) *error = why;
    return std::nullopt;
  }
  return BuildFreeMode(rt, hud, vehicles, *document);
}

}  // namespace taxi::free_mode
