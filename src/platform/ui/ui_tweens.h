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
// Shakes a UiRect's anchored position around where it is when the shake begins, and puts it back there at the end.
// `strength` is the largest offset in reference pixels; `vibrato` the number of direction changes over the shake
// (at least 1); `randomness` in degrees how far each new direction may stray from the opposite of the last one
// (0 shakes back and forth on one line); with `fadeOut` the offsets shrink to nothing by the end. The directions are
// drawn from the runtime's generator when the shake is made, so a seeded run repeats it.
Tween ShakeAnchored(Tweens& tweens, UiRect& rect, double seconds, float strength, int vibrato = 10,
                    float randomness = 90, bool fadeOut = true);

}  // namespace engine::ui
