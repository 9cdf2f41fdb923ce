#pragma once

#include "platform/math.h"
#include "platform/runtime.h"
#include "platform/tweens.h"

namespace taxi::TweenLibraries {

// Animates one of its object's local scale, position or rotation each time the object is shown, on real time.
class TransformTweener : public engine::ComponentOf<TransformTweener> {
 public:
  static constexpr const char* kTypeName = "TweenLibraries.TransformTweener";

  enum class TweenType { Scale = 0, Position = 1, Rotation = 2 };

  TweenType tweenType = TweenType::Scale;
  bool isLoop = false;                                    // repeat for ever, restarting from startVector
  bool isSound = false;                                   // the sound controller's PlayGoGo cue on completion
  float delay = 0;                                        // seconds
  float duration = 1;                                     // seconds
  engine::Vec3 startVector, endVector;                    // scale, metres or Euler degrees
  engine::LoopType loopType = engine::LoopType::Restart;  // kept with the settings; loops restart
  engine::Ease ease = engine::Ease::Linear;               // for position and rotation; scale uses the default

 protected:
  void OnActivated() override;
};

}  // namespace taxi::TweenLibraries
