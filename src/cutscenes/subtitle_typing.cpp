/*
 * Types a subtitle by tweening a character count from 0 to the text's length and showing that many
 * characters on each update.
 */
#include "cutscenes/subtitle_typing.h"

#include <algorithm>
#include <memory>

#include "platform/runtime.h"
#include "platform/tweens.h"
#include "platform/ui/label.h"

namespace taxi {

void TypeSubtitle(engine::Runtime& rt, engine::ui::Label* label, const std::string& text, const std::string& who) {
  if (!label) {
    rt.Log(who + ": no label to type into");
    return;
  }
  label->SetText("");
  // Shared by the tween's getter, setter and writer, which outlive this call; the label is held by
  // reference and checked before each write.
  auto shown = std::make_shared<int>(0);
  engine::Ref<engine::ui::Label> target(label);
  auto write = [target, shown, text] {
    if (engine::ui::Label* l = target.Get())
      l->SetText(text.substr(0, static_cast<std::size_t>(std::clamp(*shown, 0, static_cast<int>(text.size())))));
  };
  rt.TweenSystem()
      .Value([shown] { return *shown; }, [shown](int v) { *shown = v; }, static_cast<int>(text.size()), 1.0)
      .SetTimeScale(kSubtitleTypingTimeScale)
      .SetTarget(*label)
      .OnUpdate(write);
}

}  // namespace taxi
