#pragma once

#include "platform/handle.h"
#include "platform/runtime.h"
#include "platform/tweens.h"
#include "platform/ui/ui_rect.h"

namespace taxi {

// The easing a helper's tween gets where its settings name none.
inline constexpr engine::Ease kTweenDefaultEase = engine::Ease::OutQuad;

namespace PanelFx1 {

// Animates a UI element each time it is shown: its anchored position, rotation, scale, transparency and a shake, all
// on real time so that dialogs animate while the game is paused. Showing it again mid-animation starts over from the
// start values. "Loop" repeats for ever; without a named loop type a loop restarts from the start value.
class TweenManager : public engine::ComponentOf<TweenManager> {
 public:
  static constexpr const char* kTypeName = "PanelFx1.TweenManager";
  static void DescribeOperations(engine::Operations<TweenManager>& ops);

  // Scale: from startScale to endScale on all axes with the default easing, then Shake().
  bool isScale = false, isScaleLoop = false;
  float startScale = 2, endScale = 1;
  float delayDuration = 0;
  engine::LoopType scaleLoopType = engine::LoopType::Yoyo;  // kept with the settings; loops restart
  // Anchored position: the axes switched on go from start to end, the others stay.
  bool isPosition = true, isLoopable = false, isSound = false;
  float positionDelay = 0;
  bool isX = false;
  float startX = 0, endX = 0;
  bool isY = true;
  float startY = 0, endY = 0;
  // Rotation (Euler degrees; z is set to 0).
  bool isRotate = false;
  float rotationDely = 0;
  bool isLoopabler = false, isSoundr = false;
  bool isXr = false;
  float startXr = 0, endXr = 0;
  bool isYr = true;
  float startYr = 0, endYr = 0;
  // Shake of the anchored position: 10 vibrations, 90 degrees of randomness, fading out.
  bool isShake = false, shakeLoop = false;
  engine::LoopType shakeLoopType = engine::LoopType::Yoyo;
  float strength = 0, shakeDuration = 0;
  // Transparency of the element's image, or with isChild of every image and label in it and its children.
  bool isFade = false;
  float FadeDelay = 0;
  bool isChild = true, isLoop = false;
  engine::LoopType fadeLoopType = engine::LoopType::Yoyo;
  float startFadeVal = 1, endFadeVal = 0;
  // Common.
  float duration = 1;
  engine::Ease ease = engine::Ease::Linear;
  engine::Ref<engine::ui::UiRect> rect;  // taken on activation

  // One shake of the anchored position, without easing or loop; none while a shake is running, which would leave
  // the element off its place.
  void Shake();

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(rect); }

 protected:
  void OnActivated() override;

 private:
  engine::Tween StartShake();
  engine::Tween shake_;
};

}  // namespace PanelFx1

namespace PanelFx {

// The settings of the older panel helper; it animates nothing.
class TweenManager : public engine::ComponentOf<TweenManager> {
 public:
  static constexpr const char* kTypeName = "PanelFx.TweenManager";

  bool isScale = false, isScaleLoop = false;
  float startScale = 2, endScale = 1, delayDuration = 0;
  bool playscalesound = false;
  engine::LoopType scaleLoopType = engine::LoopType::Yoyo;
  bool isPosition = true, isLoopable = false, playSound = false;
  float positionDelay = 0;
  bool isX = false;
  float startX = 0, endX = 0;
  bool isY = true;
  float startY = 0, endY = 0;
  bool isShake = false;
  float strength = 0, shakeDuration = 0;
  bool shakeLoop = false;
  engine::LoopType shakeLoopType = engine::LoopType::Yoyo;
  bool isFade = false, isChild = true, isLoop = false;
  engine::LoopType fadeLoopType = engine::LoopType::Yoyo;
  float startFadeVal = 1, endFadeVal = 0;
  float duration = 1;
  engine::Ease ease = engine::Ease::Linear;
  engine::Ref<engine::ui::UiRect> rect;

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(rect); }
};

}  // namespace PanelFx
}  // namespace taxi
