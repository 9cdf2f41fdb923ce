#pragma once

#include <string>

namespace engine {
class Runtime;
}
namespace engine::ui {
class Label;
}

namespace taxi {

// Typing runs a nominal second at this tween time scale: about 3.3 s of game time for any line.
inline constexpr double kSubtitleTypingTimeScale = 0.3;

// Types `text` into `label` a character at a time, as the call scenes' subtitles appear: the label is emptied, then a
// value tween bound to the label (killed with it) writes ever longer beginnings of `text`. With no label it logs
// "<who>: no label to type into" and does nothing.
void TypeSubtitle(engine::Runtime& rt, engine::ui::Label* label, const std::string& text, const std::string& who);

}  // namespace taxi
