/*
 * Carries out the shared steps of a phone call: the ringing stops, a voice clip starts, and the
 * subtitle is typed by a tween that runs on after the function has returned, while the calling
 * scene waits for the time SpeakLine reports.
 */
#include "cutscenes/call_dialogue.h"

#include <algorithm>

#include "platform/component.h"
#include "platform/media/animation.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/tweens.h"
#include "platform/ui/label.h"

namespace taxi {

void TypeSubtitle(engine::Runtime& rt, engine::ui::Label* label, const std::string& text, const std::string& who) {
  if (!label) {
    rt.Log(who + ": no label to type into");
    return;
  }
  label->SetText("");
  // The count is shared because the tween's callbacks use it after this function has returned.
  auto shown = std::make_shared<int>(0);
  engine::Ref<engine::ui::Label> target(label);
  auto write = [target, shown, text] {
    // Without the lower bound a count of -1 would become a huge size and show the whole text.
    if (engine::ui::Label* l = target.Get())
      l->SetText(text.substr(0, static_cast<std::size_t>(std::clamp(*shown, 0, static_cast<int>(text.size())))));
  };
  rt.TweenSystem()
      .Value([shown] { return *shown; }, [shown](int v) { *shown = v; }, static_cast<int>(text.size()), 1.0)
      .SetTimeScale(kSubtitleTypingTimeScale)
      .SetTarget(*label)
      .OnUpdate(write);
}

void AnswerCall(const engine::ObjectRef& phone, engine::media::Animation* driverAnimation) {
  if (engine::SceneObject* p = phone.Get())
    if (auto* ring = p->GetComponent<engine::media::AudioSource>()) ring->Stop();
  if (driverAnimation) {
    driverAnimation->SetSpeed("CellPhone", 1.4);
    driverAnimation->Play("CellPhone");
  }
}

double SpeakLine(engine::Component& scene, const std::shared_ptr<const engine::media::AudioClip>& voice,
                 engine::ui::Label* label, const std::string& text, const std::string& who) {
  auto* source = scene.Object().GetComponent<engine::media::AudioSource>();
  if (source && voice) source->PlayOneShot(voice);
  TypeSubtitle(scene.RT(), label, text, who);
  // A 4 s clip gives 5 s, a missing clip 1 s; a missing audio source does not shorten the wait.
  return (voice ? voice->Length() : 0.0) + 1.0;
}

}  // namespace taxi
