#pragma once

#include "platform/color.h"
#include "platform/tweens.h"
#include "platform/ui/ui_rect.h"

namespace engine::ui {

class Image;
class Label;
class ScrollView;

// Tweens of the UI pieces, built on Tweens::ComponentValues: the component is the target, so KillTarget finds them
// and they end silently with it. Configure them through the returned handle like any other tween.

// An Image's fill amount (the image clamps it to [0, 1]).
Tween Fill(Tweens& tweens, Image& image, float to, double seconds);
// A ScrollView's normalised position.
Tween Scroll(Tweens& tweens, ScrollView& view, float toX, float toY, double seconds);
// A UiRect's anchored position.
Tween MoveAnchored(Tweens& tweens, UiRect& rect, const Vec2& to, double seconds);
// An Image's or Label's colour (channels clamped by the component), or only its alpha.
Tween ColorTo(Tweens& tweens, Image& image, const Color& to, double seconds);
Tween ColorTo(Tweens& tweens, Label& label, const Color& to, double seconds);
Tween Fade(Tweens& tweens, Image& image, float toAlpha, double seconds);
Tween Fade(Tweens& tweens, Label& label, float toAlpha, double seconds);

}  // namespace engine::ui
