#pragma once

namespace engine {
class Runtime;
}
namespace engine::ui {
class Button;
class Slider;
struct Rect;
}  // namespace engine::ui

namespace engine::desktop {

// The frontmost pressable Button under a point in window pixels (origin top left) for a window of that size: visible
// screen layers by sort order, later objects in front within a layer; nullptr when none. The same contract as the UI
// drawing's hit test, which replaces it once that lands.
ui::Button* PointerHitTest(Runtime& rt, float x, float y, int windowWidth, int windowHeight);

// The frontmost interactable Slider under the point, with its rectangle in window pixels (origin bottom left) in
// `rect`; nullptr when none.
ui::Slider* SliderHitTest(Runtime& rt, float x, float y, int windowWidth, int windowHeight, ui::Rect* rect);

}  // namespace engine::desktop
