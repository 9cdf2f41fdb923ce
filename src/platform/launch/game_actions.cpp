/*
 * Keeps one GameActions per runtime in its statics and runs the requested one through the
 * dispatcher, so a frame source gets a plain bool.
 */
#include "platform/launch/game_actions.h"

#include <utility>

#include "platform/runtime.h"

namespace engine::launch {
namespace {

// A copy: the action may register others while it runs.
bool Call(Runtime& rt, std::function<bool(Runtime&)> action, const char* name) {
  if (!action) return false;
  bool acted = false;
  if (!rt.Dispatch(nullptr, name, [&] { acted = action(rt); })) return false;
  return acted;
}

}  // namespace

void RegisterGameActions(Runtime& rt, GameActions actions) { rt.Statics<GameActions>() = std::move(actions); }

bool PauseGame(Runtime& rt) {
  // Null when no game registered its actions; a registered but empty `pause` is caught in Call
  // instead.
  const GameActions* actions = rt.FindStatics<GameActions>();
  return actions && Call(rt, actions->pause, "pause action");
}

bool ResumeGame(Runtime& rt) {
  const GameActions* actions = rt.FindStatics<GameActions>();
  return actions && Call(rt, actions->resume, "resume action");
}

}  // namespace engine::launch
