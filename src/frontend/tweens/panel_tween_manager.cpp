/*
 * Turns the switched-on settings of a UI element into tweens each time it is activated.
 * OnActivated first ends the tweens of an earlier showing, then sets up position, rotation, scale,
 * fade and shake in turn. The first four put the element at its start value directly and let a
 * tween carry it to the end value. The effects run side by side, except that the end of the scale
 * calls Shake. Activation also takes rect and records shake_, the two fields Shake works from.
 */
#include "frontend/tweens/panel_tween_manager.h"

#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_tweens.h"
#include "presentation/sound_controller.h"

namespace taxi::PanelFx1 {
namespace {

constexpr int kShakeVibrato = 10;
constexpr float kShakeRandomness = 90;

int Loops(bool loop) { return loop ? -1 : 1; }

void Whoosh() {
  if (SoundController* sound = SoundController::instance()) sound->WhooshSound();
}

// Every T on `object` and its descendants that are active, in tree order.
template <class T>
void Collect(engine::SceneObject& object, std::vector<T*>& out) {
  for (T* c : object.GetComponents<T>()) out.push_back(c);
  // An inactive child is left out with its whole subtree, so a piece switched on later gets no
  // fade before the element's next activation.
  for (engine::SceneObject* child : object.Children())
    if (child->ActiveSelf()) Collect(*child, out);
}

template <class T>
void SetAlpha(T& piece, float alpha) {
  engine::Color c = piece.GetColor();
  c.a = alpha;
  piece.SetColor(c);
}

}  // namespace

void TweenManager::DescribeOperations(engine::Operations<TweenManager>& ops) { ops.Add("Shake", &TweenManager::Shake); }

void TweenManager::OnActivated() {
  engine::Tweens& tweens = RT().TweenSystem();
  engine::SceneObject& element = Object();
  rect = element.GetComponent<engine::ui::UiRect>();
  tweens.KillTarget(element);
  // Cleared along with the tweens, so a shake of an earlier showing cannot make Shake() return
  // early.
  shake_ = {};
  std::vector<engine::ui::Image*> images;
  std::vector<engine::ui::Label*> labels;
  if (isFade && isChild) {
    Collect(element, images);
    Collect(element, labels);
    // The children's fades of an earlier showing are not the element's own tweens.
    for (auto* image : images) tweens.KillTarget(*image);
    for (auto* label : labels) tweens.KillTarget(*label);
  }
  engine::ui::UiRect* r = rect.Get();

  if (isPosition && r) {
    const engine::ui::Vec2 now = r->AnchoredPosition();
    // An axis that is switched off keeps its current value at both ends. With only isY on, startY
    // = -500, endY = 0 and the element at (40, 12), the move goes from (40, -500) to (40, 0).
    const engine::ui::Vec2 from{isX ? startX : now.x, isY ? startY : now.y};
    const engine::ui::Vec2 to{isX ? endX : now.x, isY ? endY : now.y};
    // Placed by hand so that the element already stands at its start during positionDelay instead
    // of showing at its old place.
    r->SetAnchoredPosition(from);
    engine::Tween move = engine::ui::MoveAnchored(tweens, *r, to, duration)
                             .From(from.x, from.y)
                             .SetEase(ease)
                             .SetLoops(Loops(isLoopable))
                             .SetDelay(positionDelay)
                             .SetIndependent();
    if (isSound) move.OnComplete(Whoosh);
  }

  if (isRotate) {
    const engine::Vec3 now = element.Local().localRotation.ToEuler();
    const engine::Vec3 from{isXr ? startXr : now.x, isYr ? startYr : now.y, 0};
    const engine::Vec3 to{isXr ? endXr : now.x, isYr ? endYr : now.y, 0};
    element.SetLocalRotation(engine::Quat::FromEuler(from));
    engine::Tween turn = tweens.LocalRotate(element, to, duration)
                             .From(from)
                             .SetEase(ease)
                             .SetLoops(Loops(isLoopabler))
                             .SetDelay(rotationDely)
                             .SetIndependent();
    if (isSoundr) turn.OnComplete(Whoosh);
  }

  if (isScale) {
    const engine::Vec3 from{startScale, startScale, startScale};
    element.SetLocalScale(from);
    engine::Ref<TweenManager> self(this);
    tweens.Scale(element, endScale, duration)
        .From(from)
        .SetEase(kTweenDefaultEase)
        .SetDelay(delayDuration)
        .SetLoops(Loops(isScaleLoop))
        .SetIndependent()
        .OnComplete([self] {
          // Does nothing unless isShake is on and no shake is running. With duration 1 and no
          // delay, a single shake of 2 seconds begun on activation is still active here, so no
          // second one starts; one of 0.5 seconds has ended, and the element shakes again.
          if (TweenManager* m = self.Get(); m && !m->IsDestroyed()) m->Shake();
        });
  }

  if (isFade) {
    auto* own = element.GetComponent<engine::ui::Image>();
    // With isChild the element's own image is among the children's fades, which would overwrite this one.
    if (own && !isChild) {
      SetAlpha(*own, startFadeVal);
      engine::ui::Fade(tweens, *own, endFadeVal, duration)
          .SetEase(kTweenDefaultEase)
          .SetDelay(FadeDelay)
          .SetIndependent();
    }
    // Both lists stay empty unless isChild is on, so these loops and the own-image branch above
    // never fade the same image.
    for (auto* image : images) {
      SetAlpha(*image, startFadeVal);
      engine::ui::Fade(tweens, *image, endFadeVal, duration)
          .SetEase(ease)
          .SetLoops(Loops(isLoop), fadeLoopType)
          .SetDelay(FadeDelay)
          .SetIndependent();
    }
    for (auto* label : labels) {
      SetAlpha(*label, startFadeVal);
      engine::ui::Fade(tweens, *label, endFadeVal, duration).SetEase(ease).SetIndependent();
    }
  }

  if (isShake && r) {
    // The handle is kept so that Shake() can tell whether this shake is still running.
    shake_ = StartShake().SetEase(ease).SetLoops(Loops(shakeLoop), shakeLoopType);
  }
}

engine::Tween TweenManager::StartShake() {
  engine::ui::UiRect* r = rect.Get();
  if (!r) return {};
  return engine::ui::ShakeAnchored(RT().TweenSystem(), *r, shakeDuration, strength, kShakeVibrato, kShakeRandomness,
                                   true)
      .SetIndependent();
}

void TweenManager::Shake() {
  if (!isShake || shake_.IsActive()) return;
  shake_ = StartShake();
}

}  // namespace taxi::PanelFx1
