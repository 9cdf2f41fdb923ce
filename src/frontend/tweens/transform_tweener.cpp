/*
 * Starts one tween from startVector to endVector each time the object is activated. The switch
 * sets the start value and builds the tween for the chosen property; loop, delay and sound are
 * then added in common.
 */
#include "frontend/tweens/transform_tweener.h"

#include "frontend/tweens/panel_tween_manager.h"
#include "presentation/sound_controller.h"

namespace taxi::TweenLibraries {

void TransformTweener::OnActivated() {
  engine::Tweens& tweens = RT().TweenSystem();
  engine::SceneObject& o = Object();
  tweens.KillTarget(o);
  engine::Tween tween;
  switch (tweenType) {
    case TweenType::Scale:
      o.SetLocalScale(startVector);
      tween = tweens.Scale(o, endVector, duration).From(startVector).SetEase(kTweenDefaultEase);
      break;
    case TweenType::Position:
      o.SetLocalPosition(startVector);
      tween = tweens.LocalMove(o, endVector, duration).From(startVector).SetEase(ease);
      break;
    case TweenType::Rotation:
      o.SetLocalRotation(engine::Quat::FromEuler(startVector));
      tween = tweens.LocalRotate(o, endVector, duration).From(startVector).SetEase(ease);
      break;
    default:
      // A value outside the three types leaves the object where it is, with its earlier tweens
      // already ended.
      return;
  }
  tween.SetLoops(isLoop ? -1 : 1).SetDelay(delay).SetIndependent();
  if (isSound)
    tween.OnComplete([] {
      if (SoundController* sound = SoundController::instance()) sound->PlayGoGo();
    });
}

}  // namespace taxi::TweenLibraries
