#pragma once

namespace engine {
class Runtime;
}

namespace engine::ui {

class Button;

// The frontmost pressable Button under a point in window pixels (origin top left) for a window of that size;
// nullptr when none.
//
// Layers are taken front to back (higher sort order in front, later-created in front among equals), each scaled
// from its reference resolution by its own ScreenLayer::ScaleFactor (width and height factors blended by its
// match-width-or-height setting); inside a layer children lie in front of their parents, later siblings in front
// of earlier ones. What catches the point is the frontmost of:
// - an enabled Image with RaycastTarget() on (also when it is only a backdrop: a full-screen one blocks what lies
//   behind it, a dialog's over the HUD for instance);
// - a pressable Button's own rectangle.
// The answer is then the nearest pressable Button on the catching object or its ancestors; buttons that are not
// pressable (inactive, disabled, not interactable) are passed over. A point outside a scroll view's viewport does
// not reach its content.
Button* HitTest(Runtime& rt, float x, float y, int windowWidth, int windowHeight);

}  // namespace engine::ui
