#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/media/animation_clip.h"
#include "platform/tweens.h"

namespace engine {
class Runtime;
}

namespace engine::media {

// One value a pose state tweens to: of the animated object itself (path "") or of a child.
struct PoseTarget {
  std::string path;
  std::optional<Vec3> position;  // local
  std::optional<Quat> rotation;  // local
  std::optional<Vec3> scale;     // local
  std::optional<bool> active;    // set on entering the state; children only
};

// A state plays a clip, tweens to a pose, or (neither) holds whatever pose there is.
struct AnimatorState {
  std::string name;
  std::string clip;  // content name of an animation clip; empty for a pose or an empty state
  double speed = 1;
  std::optional<WrapMode> wrap;  // the clip's own when absent
  std::vector<PoseTarget> pose;
  double duration = 0;  // seconds of a pose state's tween from the values at entry; 0 snaps
  Ease ease = Ease::Linear;
};

struct AnimatorCondition {
  enum class Kind { Trigger, BoolTrue, BoolFalse };
  std::string parameter;
  Kind kind = Kind::Trigger;
};

struct AnimatorTransition {
  std::string from;  // a state's name, or "*" for any state but the target
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool atEnd = false;  // only once the state has finished (a once clip at its end, a pose reached, an empty state)
  double fade = 0;     // seconds of cross-fade into a clip state
};

// A state machine for Animator, read from content as JSON:
//   {"parameters": {"open": "trigger", "fly": "bool"},
//    "default": "Closed",
//    "states": [{"name": "Closed", "pose": [{"path": "Arm", "rotation": [0, 0, 0]}], "duration": 1},
//               {"name": "Open", "pose": [{"path": "Arm", "rotation": [0, 0, 90]}], "duration": 1,
//                "ease": "InOutSine"},
//               {"name": "Fly", "clip": "media/animation/wings", "speed": 1.5, "wrap": "loop"}],
//    "transitions": [{"from": "Closed", "to": "Open", "when": ["open"]},
//                    {"from": "*", "to": "Fly", "when": [{"bool": "fly", "is": true}], "fade": 0.25},
//                    {"from": "Open", "to": "Closed", "atEnd": true, "when": ["close"]}]}
// A condition is a trigger's name or {"bool": name, "is": true|false}. "default" is the first state when absent.
// Booleans start false.
struct AnimatorController {
  std::string name;
  std::vector<std::string> triggers;
  std::vector<std::string> bools;
  std::string defaultState;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // tried in this order

  const AnimatorState* FindState(const std::string& state) const;
  bool HasTrigger(const std::string& trigger) const;
  bool HasBool(const std::string& parameter) const;

  // nullptr and `error` set for malformed text or one naming states or parameters it does not declare.
  static std::shared_ptr<const AnimatorController> Parse(std::string name, const std::string& json,
                                                         std::string* error = nullptr);
};

// The runtime's controller of content name `name`, parsed on first use and kept for the runtime's life; nullptr
// (and a log line) when it is missing or malformed.
std::shared_ptr<const AnimatorController> LoadAnimatorController(Runtime& rt, const std::string& name);

}  // namespace engine::media
