/*
 * Runs a button's actions: named operations on target components, checked when bound and called by
 * name when run. MakeBinding vets the bindings added here, and RunBindings carries out the click,
 * press and release lists alike. Press and Release share held_, so a press run is followed by at
 * most one release run. FindPressable goes the other way, from an operation's name to a button
 * that would run it.
 */
#include "platform/ui/button.h"

#include "platform/assert.h"
#include "platform/runtime.h"

namespace engine::ui {
namespace {

bool IsLive(const Component* c) { return c && !c->IsDestroyed(); }

}  // namespace

bool ClickBinding::Matches(const std::string& typeDotOperation, const std::optional<std::string>& argText) const {
  const Component* c = target.Get();
  if (!IsLive(c)) return false;
  const std::string& type = c->Type().Name();
  // With the length settled first, the index at type.size() below stays in range and the compares
  // cover the whole text: "Button.Click" needs 6 + 1 + 5 = 12 characters.
  if (typeDotOperation.size() != type.size() + 1 + operation.size()) return false;
  if (typeDotOperation.compare(0, type.size(), type) != 0 || typeDotOperation[type.size()] != '.') return false;
  if (typeDotOperation.compare(type.size() + 1, std::string::npos, operation) != 0) return false;
  return !argText || OpArgText(argument) == *argText;
}

std::string ClickBinding::Describe() const {
  const Component* c = target.Get();
  return (IsLive(c) ? c->Type().Name() : std::string("?")) + "." + operation;
}

void Button::DescribeOperations(Operations<Button>& ops) {
  ops.Add("Click", &Button::ClickOperation).Add("SetInteractable", &Button::SetInteractable);
}

bool Button::Pressable() const { return interactable_ && IsActiveAndEnabled(); }

std::optional<ClickBinding> Button::MakeBinding(Component& target, const std::string& operation,
                                                const OpArg& argument) {
  if (target.IsDestroyed()) {
    ENGINE_ASSERT(false, "button binding to a destroyed " + target.Type().Name());
    return std::nullopt;
  }
  const ComponentType::Operation* op = target.Type().Find(operation);
  if (!op) {
    ENGINE_ASSERT(false, "button binding to unknown operation " + target.Type().Name() + "." + operation);
    return std::nullopt;
  }
  // Compares which alternative the argument holds with the one the operation takes, so a mismatch
  // shows up when binding and not on a click.
  if (op->argIndex != argument.index()) {
    ENGINE_ASSERT(
        false, "button binding to " + target.Type().Name() + "." + operation + " with an argument of the wrong kind");
    return std::nullopt;
  }
  return ClickBinding{Ref<Component>(&target), operation, argument};
}

bool Button::AddBinding(Component& target, const std::string& operation, const OpArg& argument) {
  std::optional<ClickBinding> b = MakeBinding(target, operation, argument);
  if (b) bindings_.push_back(std::move(*b));
  return b.has_value();
}

bool Button::AddHoldBinding(Component& target, const std::string& pressOperation, const std::string& releaseOperation,
                            const OpArg& argument) {
  // Both halves are checked before either is stored: a bad release operation must not leave behind
  // a press that nothing undoes.
  std::optional<ClickBinding> press = MakeBinding(target, pressOperation, argument);
  std::optional<ClickBinding> release = press ? MakeBinding(target, releaseOperation, argument) : std::nullopt;
  if (!release) return false;
  pressBindings_.push_back(std::move(*press));
  releaseBindings_.push_back(std::move(*release));
  return true;
}

bool Button::Press() {
  if (!Pressable() || pressBindings_.empty()) return false;
  if (held_) return true;
  // Set before the bindings run, so an operation that presses this button again returns at the
  // check above instead of recursing.
  held_ = true;
  RunBindings(pressBindings_);
  return true;
}

void Button::Release() {
  if (!held_) return;
  // Cleared first: a release operation may hide the button, and the Release from OnDeactivated
  // then finds nothing held. Pressable() is not asked here, so a button made non-interactable
  // while held still lets go.
  held_ = false;
  RunBindings(releaseBindings_);
}

void Button::OnDeactivated() {
  // A pointer still down on a hidden pedal lets it go.
  Release();
}

void Button::RunBindings(const std::vector<ClickBinding>& list) {
  // Copies, and nothing read from `this` after the first call: an operation may change or remove this button.
  Runtime& rt = RT();
  const std::string where = Object().Name();
  const std::vector<ClickBinding> bindings = list;
  for (const ClickBinding& b : bindings) {
    Component* target = b.target.Get();
    // Asked just before each call, since an earlier binding may have destroyed this target.
    if (!IsLive(target)) continue;
    // Starts true, so a handler that fails before returning is not also reported as an unknown
    // operation.
    bool known = true;
    // A failing handler is logged like any other callback; the click goes on to the next binding.
    rt.Dispatch(*target, b.operation, [&] { known = target->CallOperation(b.operation, b.argument); });
    if (!known) rt.Log("Button on \"" + where + "\": " + target->Type().Name() + " has no operation " + b.operation);
  }
}

void Button::RemoveBinding(std::size_t index) {
  if (index < bindings_.size()) bindings_.erase(bindings_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Button::HasBinding(const std::string& typeDotOperation, const std::optional<std::string>& argText) const {
  for (const ClickBinding& b : bindings_)
    if (b.Matches(typeDotOperation, argText)) return true;
  return false;
}

bool Button::Click() {
  if (!Pressable()) return false;
  Runtime& rt = RT();
  // Copied before the bindings run, since one of them may change the listener list.
  const std::vector<Listener> listeners = listeners_;
  RunBindings(bindings_);
  for (const Listener& l : listeners)
    if (l) rt.Dispatch(this, "click listener", l);
  return true;
}

Button* FindPressable(Runtime& rt, const std::string& typeDotOperation, const std::optional<std::string>& argText) {
  for (SceneObject* object : rt.LiveObjects()) {
    if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
    for (const auto& c : object->Components()) {
      auto* button = dynamic_cast<Button*>(c.get());
      if (button && button->Pressable() && button->HasBinding(typeDotOperation, argText)) return button;
    }
  }
  return nullptr;
}

}  // namespace engine::ui
