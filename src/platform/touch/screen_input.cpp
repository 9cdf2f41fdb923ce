/*
 * Turns queued finger events and held keys into holds on the on-screen driving controls, and into
 * clicks on other UI buttons. Pointer, Key and ReleaseAll only record state; Apply replays the
 * queue through Handle in arrival order, then sends the controls just the holds that differ from
 * those they last accepted. Fingers are tracked by id from Down until Up or Cancel.
 */
#include "platform/touch/screen_input.h"

#include <cctype>
#include <string>

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/hit_test.h"

namespace engine::touch {
namespace {

int Index(OnScreenDrivingControls::Control control) { return static_cast<int>(control); }

// Entry i must be the control whose enum value is i: Apply fills its array through Index() and
// reads it back with the same i here.
constexpr OnScreenDrivingControls::Control kControls[4] = {
    OnScreenDrivingControls::Control::Throttle, OnScreenDrivingControls::Control::Brake,
    OnScreenDrivingControls::Control::Left, OnScreenDrivingControls::Control::Right};

}  // namespace

void ScreenInput::Pointer(int id, Phase phase, float x, float y) { queued_.push_back({id, phase, x, y}); }

void ScreenInput::Key(Control control, bool down) { keys_[Index(control)] = down; }

void ScreenInput::ReleaseAll() {
  queued_.clear();
  keys_ = {};
  // Fingers stay until Apply clears them, before it replays the queue, so a Down queued after this
  // call still counts.
  releaseAll_ = true;
}

std::optional<ScreenInput::Control> ScreenInput::ControlAt(Runtime& rt, float x, float y, int width, int height,
                                                           OnScreenDrivingControls** owner) const {
  ui::Button* button = ui::HitTest(rt, x, y, width, height);
  if (!button) return std::nullopt;
  const SceneObject& object = button->Object();
  SceneObject* parent = object.Parent();
  OnScreenDrivingControls* controls = parent ? parent->GetComponent<OnScreenDrivingControls>() : nullptr;
  if (!controls || !controls->IsActiveAndEnabled()) return std::nullopt;
  std::string name = object.Name();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::optional<Control> control = OnScreenDrivingControls::ControlByName(name);
  if (control && owner) *owner = controls;
  return control;
}

void ScreenInput::Handle(Runtime& rt, const Event& e, int width, int height) {
  switch (e.phase) {
    case Phase::Down: {
      ++rt.Input().touchesBegan;
      Finger finger;
      OnScreenDrivingControls* owner = nullptr;
      finger.control = ControlAt(rt, e.x, e.y, width, height, &owner);
      // A finger gets either a control or a button, so lifting one that began on a control never
      // clicks.
      if (!finger.control) finger.button = ui::HitTest(rt, e.x, e.y, width, height);
      fingers_[e.id] = finger;
      return;
    }
    case Phase::Move: {
      auto it = fingers_.find(e.id);
      if (it == fingers_.end() || !it->second.control) return;
      // Sliding onto another control moves the hold there; over a gap the last control stays held.
      // A finger that began off the controls never acquires one.
      if (std::optional<Control> over = ControlAt(rt, e.x, e.y, width, height, nullptr)) it->second.control = over;
      return;
    }
    case Phase::Up: {
      auto it = fingers_.find(e.id);
      if (it == fingers_.end()) return;
      ui::Button* pressed = it->second.button.Get();
      fingers_.erase(it);
      // A click needs the finger to lift over the same button it went down on.
      if (!pressed || ui::HitTest(rt, e.x, e.y, width, height) != pressed) return;
      rt.Dispatch(pressed, "click", [&] { pressed->Click(); });
      return;
    }
    case Phase::Cancel:
      fingers_.erase(e.id);
      return;
  }
}

void ScreenInput::Apply(Runtime& rt, int width, int height) {
  if (releaseAll_) {
    fingers_.clear();
    releaseAll_ = false;
  }
  // Handling can run game code (a click), which may queue nothing here, but take the queue first all the same.
  std::vector<Event> events;
  events.swap(queued_);
  for (const Event& e : events) Handle(rt, e, width, height);

  OnScreenDrivingControls* controls = rt.FindFirstActive<OnScreenDrivingControls>();
  if (controls != controls_.Get()) {
    // Other controls (a new scene): what was held on the old ones went with them; hold it anew here.
    controls_ = controls;
    applied_ = {};
  }
  if (!controls) return;
  // Keys and fingers are ORed: with two fingers on Brake, lifting one leaves it wanted, so no
  // release is sent.
  std::array<bool, 4> want = keys_;
  for (const auto& [id, finger] : fingers_)
    if (finger.control) want[Index(*finger.control)] = true;
  for (std::size_t i = 0; i < 4; ++i) {
    if (want[i] == applied_[i]) continue;
    bool taken = false;
    rt.Dispatch(controls, "touch hold", [&] { taken = controls->SetHeld(kControls[i], want[i]); });
    // Controls that refused (inactive) are asked again at the next frame.
    if (taken) applied_[i] = want[i];
  }
}

}  // namespace engine::touch
