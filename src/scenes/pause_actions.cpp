/*
 * Builds the pause and resume actions from the game's own buttons: each looks up the pressable
 * button for an operation and clicks it through the runtime's dispatch, reporting whether the
 * click took effect.
 */
#include "scenes/pause_actions.h"

#include <optional>

#include "platform/runtime.h"
#include "platform/ui/button.h"

namespace taxi {
namespace {

constexpr const char* kPauseOperation = "GPUIController.ShowPauseDialog";
constexpr const char* kResumeOperation = "GPUIController.ResumeGame";

// False when no such button can be pressed now; clicked also stays false unless Click itself
// returns true.
bool Press(engine::Runtime& rt, const char* operation) {
  engine::ui::Button* button = engine::ui::FindPressable(rt, operation, std::nullopt);
  if (!button) return false;
  bool clicked = false;
  rt.Dispatch(button, "key press", [&] { clicked = button->Click(); });
  return clicked;
}

}  // namespace

engine::launch::GameActions PauseActions() {
  engine::launch::GameActions actions;
  actions.pause = [](engine::Runtime& rt) {
    if (engine::ui::FindPressable(rt, kResumeOperation, std::nullopt)) return false;  // already paused
    return Press(rt, kPauseOperation);
  };
  actions.resume = [](engine::Runtime& rt) { return Press(rt, kResumeOperation); };
  return actions;
}

}  // namespace taxi
