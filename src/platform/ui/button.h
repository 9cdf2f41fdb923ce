#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/operation.h"

namespace engine {
class Runtime;
}

namespace engine::ui {

// One thing a click does: run the named operation of a target component with a fixed argument.
struct ClickBinding {
  Ref<Component> target;
  std::string operation;
  OpArg argument;

  // True when the target is alive, `typeDotOperation` is exactly "<target type name>.<operation>" and, when
  // `argText` is given, OpArgText(argument) equals it (an argument-less binding has the text "").
  bool Matches(const std::string& typeDotOperation, const std::optional<std::string>& argText = std::nullopt) const;
  // "<type>.<operation>" of the target ("?.<operation>" when the target is gone), for logs and inspection.
  std::string Describe() const;
};

// A pressable control. A click runs its bindings in order, then its code listeners.
class Button : public ComponentOf<Button> {
 public:
  static constexpr const char* kTypeName = "Button";
  static void DescribeOperations(Operations<Button>& ops);

  using Listener = std::function<void()>;

  Button() = default;
  // A copy (template copy) carries the settings and the bindings (references into the copied template are
  // redirected by VisitRefs), not the code listeners.
  Button(const Button& other)
      : ComponentOf<Button>(other),
        interactable_(other.interactable_),
        bindings_(other.bindings_),
        pressBindings_(other.pressBindings_),
        releaseBindings_(other.releaseBindings_) {}

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // Interactable, enabled, activated and on an object active in the hierarchy that is not destroyed: a click
  // would be taken.
  bool Pressable() const;

  // Appends a binding. The target must be alive, its type must list `operation`, and `argument` must hold the
  // alternative the operation takes (std::monostate for none); otherwise it is a programmer error (asserted) and
  // nothing is added.
  bool AddBinding(Component& target, const std::string& operation, const OpArg& argument = {});
  const std::vector<ClickBinding>& Bindings() const { return bindings_; }
  void RemoveBinding(std::size_t index);
  void ClearBindings() { bindings_.clear(); }
  // True when a binding matches (see ClickBinding::Matches).
  bool HasBinding(const std::string& typeDotOperation, const std::optional<std::string>& argText = std::nullopt) const;

  // A held control (a pedal): `pressOperation` of `target` runs when a pointer goes down on the button (Press),
  // `releaseOperation` when it comes up again or the button is hidden while held (Release), both with `argument`.
  // Checked as AddBinding checks; a click still runs the click bindings.
  bool AddHoldBinding(Component& target, const std::string& pressOperation, const std::string& releaseOperation,
                      const OpArg& argument = {});
  bool Holdable() const { return !pressBindings_.empty(); }
  const std::vector<ClickBinding>& PressBindings() const { return pressBindings_; }
  // When Pressable() and Holdable(): runs the press bindings once until Release; false otherwise.
  bool Press();
  // Runs the release bindings when held.
  void Release();
  bool Held() const { return held_; }

  // Code listeners, run after the bindings on every click. Not copied with the button.
  void AddClickListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void ClearClickListeners() { listeners_.clear(); }

  // When Pressable(): runs every binding whose target is alive (dead targets are skipped) through
  // Component::CallOperation, then the listeners, and returns true. Otherwise does nothing and returns false.
  // The bindings and listeners of the moment of the click run even if one of them changes the button.
  bool Click();

  void VisitRefs(RefVisitor& v) override {
    for (ClickBinding& b : bindings_) v.Visit(b.target);
    for (ClickBinding& b : pressBindings_) v.Visit(b.target);
    for (ClickBinding& b : releaseBindings_) v.Visit(b.target);
  }

 protected:
  void OnDeactivated() override;

 private:
  void ClickOperation() { Click(); }
  static std::optional<ClickBinding> MakeBinding(Component& target, const std::string& operation,
                                                 const OpArg& argument);
  void RunBindings(const std::vector<ClickBinding>& list);

  bool interactable_ = true;
  std::vector<ClickBinding> bindings_;
  std::vector<ClickBinding> pressBindings_;
  std::vector<ClickBinding> releaseBindings_;
  bool held_ = false;
  std::vector<Listener> listeners_;
};

// The first Button, over every live object in creation order and each object's components in order, that is
// pressable (see Button::Pressable) and has a binding matching `typeDotOperation` ("Type.Operation") and, when
// given, `argText`. nullptr when none. The headless runner's `press Type.Method [ARG]` uses it.
Button* FindPressable(Runtime& rt, const std::string& typeDotOperation, const std::optional<std::string>& argText);

}  // namespace engine::ui
