#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/color.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace engine {

class Runtime;
class Component;
class SceneObject;

// Easing curves, after easings.net (Robert Penner's equations). Each maps progress t in [0, 1] to an eased value
// with f(0) = 0 and f(1) = 1; the Back and Elastic curves overshoot in between.
//   Linear
//   InSine  OutSine  InOutSine      gentle; fades and idle pulses
//   InQuad  OutQuad  InOutQuad      the usual UI motion (OutQuad is a good default for panels)
//   InCubic OutCubic InOutCubic     stronger acceleration
//   InQuart OutQuart InOutQuart     snappier still
//   InExpo  OutExpo  InOutExpo      very fast starts or stops
//   InBack  OutBack  InOutBack      pulls back or overshoots by about 10% (popping buttons, windows)
//   InBounce OutBounce InOutBounce  bounces at the end (dropping badges, coins)
//   InElastic OutElastic InOutElastic  springy wobble (attention shakes)
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InOutElastic,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutElastic) + 1;

// The eased value of progress `t` (clamped to [0, 1]).
float EaseValue(Ease ease, float t);
// "Linear", "InSine", ...
const char* EaseName(Ease ease);

// How a looping tween starts its next loop.
enum class LoopType {
  Restart,      // jumps back to the start value
  Yoyo,         // plays backwards on every second loop (the ease is mirrored in time)
  Incremental,  // continues from the end value, adding the change again (endless spins, conveyor scrolls)
};

// Handle of a started tween or delayed call. A plain id resolved through the current runtime's tween system: it
// stays safe to use (and copy) forever; once the tween has ended, queries read as ended and setters do nothing.
// The setters return the handle, so a tween is configured fluently right after it is started:
//   rt.TweenSystem().Move(obj, {0, 1, 0}, 0.3).SetEase(Ease::OutBack).SetDelay(0.2).OnComplete(fn);
// Settings that decide the start (SetDelay, SetRelative, From) must be made before its first frame.
class Tween {
 public:
  Tween() = default;

  std::uint64_t Id() const { return id_; }
  bool operator==(const Tween&) const = default;

  // True until it completes or is killed (or its target is destroyed).
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  // Active and not paused.
  bool IsPlaying() const;
  // Whether its delay is over and it has begun (its start value is read then).
  bool IsStarted() const;
  // Seconds into the current loop, and the loops finished so far.
  double LoopTime() const;
  int CompletedLoops() const;

  // Ends it. With `complete`, it first jumps to its final value (or, for a delayed call, runs the call) and runs
  // its completion callback; a tween whose target is gone ends silently either way.
  void Kill(bool complete = false) const;
  void Complete() const { Kill(true); }
  Tween Pause() const;
  Tween Play() const;

  Tween SetEase(Ease ease) const;
  // Seconds of waiting before the first loop (on the tween's own clock: scaled or unscaled, times its time scale).
  Tween SetDelay(double seconds) const;
  // Number of plays (1 = once, the default; 0 counts as 1); -1 loops forever.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
  // Multiplies its clock; negative counts as 0 (frozen).
  Tween SetTimeScale(double scale) const;
  // On, it runs on unscaled frame time, so it keeps going while the game's time scale is 0.
  Tween SetIndependent(bool independent = true) const;
  // The end value becomes start + the given value.
  Tween SetRelative(bool relative = true) const;
  // Turns it around: the target is set to the given end value at once and animates back to the value it has now.
  Tween From() const;
  // Starts at `value` (applied to the target at once) instead of the value the target has when it begins. The kind
  // must match the tween: float for one-number tweens (fills, fades, float values); (x, y) for two (scrolls,
  // anchored moves); Vec3 for moves, rotations, scales and Vec3 values; Color for colours.
  Tween From(float value) const;
  Tween From(float x, float y) const;
  Tween From(const Vec3& value) const;
  Tween From(const Color& value) const;
  // Links it to an object or component: KillTarget finds it, and it ends silently when the target is destroyed.
  // Tweens made by Move, ComponentValues and the like already have their object or component as target.
  Tween SetTarget(const SceneObject& object) const;
  Tween SetTarget(const Component& component) const;

  // Callbacks. OnStart: once, when the delay is over. OnUpdate: after each frame's new value. OnLoop: after each
  // finished loop (the last included). OnComplete: once, after the last loop or on Kill(true). None runs once the
  // target is destroyed.
  Tween OnStart(std::function<void()> fn) const;
  Tween OnUpdate(std::function<void()> fn) const;
  Tween OnLoop(std::function<void()> fn) const;
  Tween OnComplete(std::function<void()> fn) const;

 private:
  friend class Tweens;
  explicit Tween(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

// The tween system: tweens and delayed calls, advanced at frame step 8 in start order.
//
// Time: each frame a tween's clock advances by (deltaTime, or unscaledDeltaTime when independent) x its time
// scale; the delay is used up first, then the loops. A tween or call started during frame N (at any step, or
// from a tween callback) first advances in frame N+1, like a timed routine's wait; one started between frames
// advances in the next frame. A tween's start value is read when its delay is over, unless From sets it.
//
// Callbacks may start, configure and kill tweens (their own included) at any time: changes to the set are
// collected and applied after the step, and a killed tween gets no further calls.
//
// Targets: a tween keeps running while its target is inactive; once the target (or the target component's object)
// is destroyed, the tween ends at once without writing a value or running a callback.
class Tweens {
 public:
  explicit Tweens(Runtime& runtime);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // World position of the object, or its local position.
  Tween Move(SceneObject& object, const Vec3& to, double seconds);
  Tween LocalMove(SceneObject& object, const Vec3& to, double seconds);
  // Euler angles in degrees (Quat::FromEuler order), world or local. The angles are interpolated as numbers, so a
  // rotation to 360 turns a full circle; the start angles are those of Quat::ToEuler, each in [0, 360).
  Tween Rotate(SceneObject& object, const Vec3& toDegrees, double seconds);
  Tween LocalRotate(SceneObject& object, const Vec3& toDegrees, double seconds);
  // To a rotation given as Euler angles in degrees, world or local, turning the short way (at most 180 degrees)
  // whatever the numbers say: 350 to 10 turns 20 degrees.
  Tween RotateShortWay(SceneObject& object, const Vec3& toDegrees, double seconds);
  Tween LocalRotateShortWay(SceneObject& object, const Vec3& toDegrees, double seconds);
  // Local scale.
  Tween Scale(SceneObject& object, const Vec3& to, double seconds);
  Tween Scale(SceneObject& object, float uniform, double seconds);
  // Up to four numbers of a component, read when the tween begins and written every frame, each only while the
  // component lives; the component is the target. The building block of component tweens (the UI's fills, scrolls
  // and colours among them).
  using Channels = std::array<float, 4>;
  Tween ComponentValues(Component& target, int count, const Channels& to, double seconds,
                        std::function<Channels(Component&)> read,
                        std::function<void(Component&, const Channels&)> write);
  // Any value, through a getter (read when the tween begins) and a setter (called every frame). No target unless
  // SetTarget gives one; give one when the setter touches a component or object.
  Tween Value(std::function<float()> get, std::function<void(float)> set, float to, double seconds);
  Tween Value(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to, double seconds);
  Tween Value(std::function<Color()> get, std::function<void(const Color&)> set, const Color& to, double seconds);
  // An integer: the eased value is rounded to the nearest integer, halves away from zero, and the setter is called
  // only when that integer changes, so a frame may skip integers but the end value always arrives (unless it is the
  // start value, when nothing is called). Exact for magnitudes up to 16,777,216.
  Tween Value(std::function<int()> get, std::function<void(int)> set, int to, double seconds);

  // Runs `callback` once after `seconds` (with SetLoops, once per loop: a repeating timer). Unscaled time by
  // default, so it runs while the game is paused. Kill it through the handle, or SetTarget and KillTarget.
  Tween DelayedCall(double seconds, std::function<void()> callback, bool independent = true);

  // Kills every tween of the target, with `complete` as in Tween::Kill. An object's tweens include those of its
  // components (fills, colours, ...); a component's only its own. Returns how many ended.
  int KillTarget(const SceneObject& object, bool complete = false);
  int KillTarget(const Component& component, bool complete = false);
  int KillTarget(ObjectRef object, bool complete = false);
  int KillTarget(const ComponentRefBase& component, bool complete = false);
  int KillAll(bool complete = false);
  // Active tweens, all or of one target (matched as KillTarget does).
  std::size_t ActiveCount() const;
  std::size_t ActiveCount(ObjectRef object) const;
  std::size_t ActiveCount(const ComponentRefBase& component) const;

  // Frame step 8.
  void Advance(const Clock& clock);
  // Drops everything without running any callback (runtime shutdown).
  void Clear();

  // Internal to the tween system.
  struct State;
  struct Values;

 private:
  friend class Tween;

  State* Find(std::uint64_t id) const;
  Tween Add(std::unique_ptr<State> state);
  bool TargetAlive(const State& s) const;
  void Begin(State& s);
  void Step(State& s, double dt);
  void Apply(State& s, double progress);
  void Finish(State& s, bool complete);
  void ApplyFrom(State& s, const Values& value, bool reverse);
  void Compact();

  Runtime& runtime_;
  std::vector<std::unique_ptr<State>> tweens_;  // in start order, so also in id order
  bool advancing_ = false;
  int depth_ = 0;       // Advance or a kill loop is running: ended tweens are removed only at depth 0
  bool dirty_ = false;  // some tween ended since the last Compact
};

}  // namespace engine
