#pragma once

#include <memory>
#include <string>

#include "platform/handle.h"

namespace engine {
class Component;
class Runtime;
}  // namespace engine
namespace engine::media {
class Animation;
class AudioClip;
}  // namespace engine::media
namespace engine::ui {
class Label;
}

namespace taxi {

// The phone call both call scenes play: the driver answers, then each speaker's line is heard and typed.

// Typing runs a nominal second at this tween time scale: about 3.3 s of game time for any line.
inline constexpr double kSubtitleTypingTimeScale = 0.3;

// Types `text` into `label` a character at a time: the label is emptied, then a value tween bound to the label
// (killed with it) writes ever longer beginnings of `text`. With no label it logs "<who>: no label to type into" and
// does nothing.
void TypeSubtitle(engine::Runtime& rt, engine::ui::Label* label, const std::string& text, const std::string& who);

// The driver takes the call: the phone (`phone`, with its ringing audio source) stops ringing and the driver's
// animation plays "CellPhone" at 1.4 times its speed.
void AnswerCall(const engine::ObjectRef& phone, engine::media::Animation* driverAnimation);

// One speaker's line: `voice` played once through the scene's own audio source (on `scene`'s object) and `text`
// typed into `label`. Returns how long the scene waits on it: the clip's length (0 without one) and a second.
double SpeakLine(engine::Component& scene, const std::shared_ptr<const engine::media::AudioClip>& voice,
                 engine::ui::Label* label, const std::string& text, const std::string& who);

}  // namespace taxi
