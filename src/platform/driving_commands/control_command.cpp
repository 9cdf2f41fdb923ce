/*
 * Checks a script command's shape, finds the control it names, applies the change and traces it;
 * each failure returns early, so only an accepted change is traced.
 */
#include "platform/driving_commands/control_command.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/driving/on_screen_controls.h"
#include "platform/runtime.h"

namespace engine {

launch::GameCommandResult RunControlCommand(Runtime& rt, const std::vector<std::string>& words) {
  using launch::GameCommandResult;
  // The size test runs first, so the indexing after it stays in range.
  if (words.size() != 3 || words[0] != "control" || (words[2] != "on" && words[2] != "off"))
    return GameCommandResult::Failed("control expects a control's name and on or off");
  const std::string& name = words[1];
  const bool on = words[2] == "on";
  auto* controls = rt.FindFirstActive<OnScreenDrivingControls>();
  const std::optional<OnScreenDrivingControls::Control> control = OnScreenDrivingControls::ControlByName(name);
  // An unknown name and absent controls share this message; both must be ruled out before the
  // dereferences below.
  if (!controls || !control) {
    return GameCommandResult::Failed("no active on-screen driving controls to " + std::string(on ? "hold" : "release") +
                                     " \"" + name + "\"");
  }
  // Stays false unless the callback runs and SetHeld returns true.
  bool held = false;
  rt.Dispatch(controls, "control", [&] { held = controls->SetHeld(*control, on); });
  if (!held)
    return GameCommandResult::Failed("the on-screen driving controls on \"" + controls->Object().Name() +
                                     "\" did not take " + name);
  // ordered_json keeps insertion order: name, on, object.
  nlohmann::ordered_json fields;
  fields["name"] = name;
  fields["on"] = on;
  fields["object"] = controls->Object().Name();
  rt.Trace("control", std::move(fields));
  return GameCommandResult::Done();
}

}  // namespace engine
