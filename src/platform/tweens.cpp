/*
 * Animates one to four floats, or waits to make a call, as frames pass. Creation methods wrap the
 * target in read and write closures inside a State, and Add appends it to a list kept in id order.
 * A Tween handle finds its state again by id, so one whose tween has ended changes nothing.
 * Advance passes each due state to Step, which runs down the delay, fixes start and end, counts
 * loops, writes the eased value and runs the callbacks. Callbacks may kill or add tweens, so ended
 * states are only marked, and Compact erases them when no pass over the list is running.
 */
#include "platform/tweens.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/assert.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// Slack in seconds for sums of frame times. Ten steps of 0.1 add up to 0.9999999999999999, and
// without the slack a one second loop would need an eleventh step.
constexpr double kEpsilon = 1e-9;
// Shorter loops count as instantaneous: one loop per frame at most, so callbacks cannot run away.
constexpr double kMinDuration = 1e-4;

// Ids are unique across every tween system of the process, so a handle never names another runtime's tween.
std::atomic<std::uint64_t> gNextTweenId{1};

constexpr float kPi = std::numbers::pi_v<float>;

// Four arcs of the same steepness, each reaching 1 where the next begins; the later ones dip to
// 0.75, 0.9375 and 0.984375. For t = 0.5 the second arc applies: t becomes about -0.04545 and the
// result is 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f;
  constexpr float d1 = 2.75f;
  if (t < 1.0f / d1) return n1 * t * t;
  if (t < 2.0f / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

// NaN compares false with everything, so it needs its own test beside the negative one; both
// become 0.
double Sanitize(double seconds) { return std::isnan(seconds) || seconds < 0 ? 0.0 : seconds; }

}  // namespace

// Maps progress to the eased fraction. Input is held to 0..1, with NaN replaced first because
// clamp would let it through. The result may leave 0..1: the back and elastic curves overshoot,
// and callers extrapolate with it.
float EaseValue(Ease ease, float t) {
  if (std::isnan(t)) t = 0;
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f;
  constexpr float c2 = c1 * 1.525f;
  // One more than c1, so that InBack, c3 - c1 at t = 1, ends exactly on 1.
  constexpr float c3 = c1 + 1.0f;
  constexpr float c4 = 2.0f * kPi / 3.0f;
  constexpr float c5 = 2.0f * kPi / 4.5f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      // In the InOut curves each half covers half the range and they meet at 0.5. Here t = 0.5
      // gives 1 - 1/2 = 0.5 and t = 0.75 gives 1 - 0.25/2 = 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart:
      return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
    case Ease::InExpo:
      // The power alone would give 2^-10, about 0.001, at t = 0, so the tween would start with a
      // small jump; OutExpo has the same gap at t = 1.
      return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo:
      return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InBack:
      // Goes below zero first: t = 0.5 gives about 0.338 - 0.425 = -0.088, so the value backs away
      // from the end before it heads there.
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((c2 + 1.0f) * 2.0f * t - c2)) / 2.0f
                      : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c2 + 1.0f) * (t * 2.0f - 2.0f) + c2) + 2.0f) / 2.0f;
    case Ease::InBounce:
      // An In curve is the Out curve turned round in both time and value.
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InElastic:
      // The formula gives about -0.0005 at t = 0, so both ends are returned exactly.
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
    case Ease::OutElastic:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
    case Ease::InOutElastic:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                      : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f + 1.0f;
  }
  // Reached for a value that has no case above; it eases linearly.
  return t;
}

const char* EaseName(Ease ease) {
  // Indexed by the enum's number, so the entries must stay in the enum's order. An entry left out
  // would shift the later names and leave a null pointer at the end.
  static constexpr const char* kNames[kEaseCount] = {
      "Linear",      "InSine",    "OutSine",    "InOutSine",   "InQuad",    "OutQuad",    "InOutQuad",
      "InCubic",     "OutCubic",  "InOutCubic", "InQuart",     "OutQuart",  "InOutQuart", "InExpo",
      "OutExpo",     "InOutExpo", "InBack",     "OutBack",     "InOutBack", "InBounce",   "OutBounce",
      "InOutBounce", "InElastic", "OutElastic", "InOutElastic"};
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}

// One shape for a float, a pair, a vector, a colour or a quaternion, so that a single State and
// one line of arithmetic serve them all. Unused channels are zero.
struct Tweens::Values {
  float v[4] = {0, 0, 0, 0};

  static Values Of(float f) { return {{f, 0, 0, 0}}; }
  static Values Of(float x, float y) { return {{x, y, 0, 0}}; }
  static Values Of(const Vec3& p) { return {{p.x, p.y, p.z, 0}}; }
  static Values Of(const Color& c) { return {{c.r, c.g, c.b, c.a}}; }
  Vec3 AsVec3() const { return {v[0], v[1], v[2]}; }
  Color AsColor() const { return {v[0], v[1], v[2], v[3]}; }

  Values operator+(const Values& o) const { return {{v[0] + o.v[0], v[1] + o.v[1], v[2] + o.v[2], v[3] + o.v[3]}}; }
  Values operator-(const Values& o) const { return {{v[0] - o.v[0], v[1] - o.v[1], v[2] - o.v[2], v[3] - o.v[3]}}; }
  Values operator*(float s) const { return {{v[0] * s, v[1] * s, v[2] * s, v[3] * s}}; }
};

// The whole of one tween. The list holds it by unique_ptr, so its address survives the list
// growing while a callback adds tweens.
struct Tweens::State {
  std::uint64_t id = 0;
  int dims = 0;  // number of animated floats; 0 for a delayed call
  // Read the target's value / write a new one; false when the target is gone.
  std::function<bool(Values&)> read;
  // Its false return makes Apply finish the tween without OnComplete.
  std::function<bool(const Values&)> write;
  std::function<void()> call;  // delayed calls

  // `to` is what the caller asked for, an offset when relative. `start` and `end` are the resolved
  // span of the current loop; Incremental loops move both.
  Values to, start, end;
  bool startSet = false;  // From fixed the start value
  bool relative = false;

  // Without a target the tween counts as alive until it ends or is killed.
  bool hasTarget = false;
  ObjectRef targetObject;            // the object, or the target component's object
  ComponentRefBase targetComponent;  // empty for object targets

  double duration = 0;
  // Counted down with the same scaled step as the loops, so a time scale of 2 halves the wait.
  double delayLeft = 0;
  double timeScale = 1;
  bool independent = false;
  Ease ease = Ease::Linear;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;

  // Seconds into the current loop; equal to the duration once the last loop is done.
  double loopTime = 0;
  std::int64_t completedLoops = 0;
  // Advance skips a tween until a frame later than this one.
  std::int64_t createdFrame = 0;
  bool started = false;
  bool paused = false;
  // Set once and never cleared. The state stays in the list until Compact, so code that walks the
  // list must test it.
  bool ended = false;

  std::function<void()> onStart, onUpdate, onLoop, onComplete;
};

namespace {

// Progress along the curve at `fraction` of loop `loop` (yoyo loops of odd index run backwards).
double ProgressAt(LoopType type, std::int64_t loop, double fraction) {
  // In a yoyo, loop 1 at fraction 0.25 gives 0.75.
  return type == LoopType::Yoyo && loop % 2 == 1 ? 1.0 - fraction : fraction;
}

// Runs a callback from a copy, so that it may replace or clear itself while it runs, through the dispatcher: a
// callback that throws is logged and the tween system goes on.
void Invoke(Runtime& rt, const Component* owner, const char* what, const std::function<void()>& fn) {
  // Calling an empty std::function would throw, and most callbacks may be left unset.
  if (!fn) return;
  auto copy = fn;
  rt.Dispatch(owner, what, copy);
}

Tweens* CurrentSystem() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? &rt->TweenSystem() : nullptr;
}

}  // namespace

// Declares `system` and `s` in the calling method and returns the fallback when there is no
// current runtime, the id is unknown or the tween has ended. Because it declares variables and
// returns, it stands once, as the first statement.
#define TWEEN_STATE_OR(fallback)                           \
  Tweens* system = CurrentSystem();                        \
  Tweens::State* s = system ? system->Find(id_) : nullptr; \
  if (!s || s->ended) return fallback

// Also false when the target is gone but no frame has yet marked the tween ended.
bool Tween::IsActive() const {
  TWEEN_STATE_OR(false);
  return system->TargetAlive(*s);
}

// The second lookup cannot fail, because IsActive has just found the same state and && stops when
// it has not. A tween still in its delay counts as playing.
bool Tween::IsPlaying() const { return IsActive() && !CurrentSystem()->Find(id_)->paused; }

bool Tween::IsStarted() const {
  TWEEN_STATE_OR(false);
  return s->started;
}

double Tween::LoopTime() const {
  TWEEN_STATE_OR(0.0);
  return s->loopTime;
}

int Tween::CompletedLoops() const {
  TWEEN_STATE_OR(0);
  // An endless tween can count past the int range, so the result stops at INT_MAX.
  return static_cast<int>(std::min<std::int64_t>(s->completedLoops, INT_MAX));
}

// Without `complete` the value stays where it is and no callback runs. With it, Finish writes the
// final value and runs OnComplete.
void Tween::Kill(bool complete) const {
  TWEEN_STATE_OR(void());
  system->Finish(*s, complete);
}

Tween Tween::Pause() const {
  TWEEN_STATE_OR(*this);
  // Advance passes over a paused tween entirely, so its delay stands still too.
  s->paused = true;
  return *this;
}

Tween Tween::Play() const {
  TWEEN_STATE_OR(*this);
  s->paused = false;
  return *this;
}

Tween Tween::SetEase(Ease ease) const {
  TWEEN_STATE_OR(*this);
  s->ease = ease;
  return *this;
}

Tween Tween::SetDelay(double seconds) const {
  TWEEN_STATE_OR(*this);
  // Replaces what is left of the delay. Once the tween has begun the delay is behind it, and the
  // call has no effect.
  if (!s->started) s->delayLeft = Sanitize(seconds);
  return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const {
  TWEEN_STATE_OR(*this);
  // Any negative count means forever and 0 plays once: SetLoops(-5) stores -1, SetLoops(0) stores
  // 1.
  s->loops = loops < 0 ? -1 : std::max(loops, 1);
  s->loopType = type;
  return *this;
}

Tween Tween::SetTimeScale(double scale) const {
  TWEEN_STATE_OR(*this);
  // With scale 0 the step is 0 and Advance does not call Step, which holds the tween without
  // pausing it.
  s->timeScale = Sanitize(scale);
  return *this;
}

Tween Tween::SetIndependent(bool independent) const {
  TWEEN_STATE_OR(*this);
  s->independent = independent;
  return *this;
}

Tween Tween::SetRelative(bool relative) const {
  TWEEN_STATE_OR(*this);
  // Begin turns the offset into an absolute end, so a change after that would have nothing to act
  // on.
  if (!s->started) s->relative = relative;
  return *this;
}

Tween Tween::From() const {
  TWEEN_STATE_OR(*this);
  // The empty value is ignored: with `reverse` set, ApplyFrom takes the start from the tween's own
  // destination.
  system->ApplyFrom(*s, {}, true);
  return *this;
}

Tween Tween::From(float value) const {
  TWEEN_STATE_OR(*this);
  ENGINE_ASSERT(s->dims == 1, "Tween::From(float) on a tween that does not animate one float");
  // Repeats the asserted condition, so a mismatch that gets past the assertion changes nothing.
  // Scale with one uniform number animates three floats and takes the Vec3 form.
  if (s->dims == 1) system->ApplyFrom(*s, Tweens::Values::Of(value), false);
  return *this;
}

Tween Tween::From(float x, float y) const {
  TWEEN_STATE_OR(*this);
  ENGINE_ASSERT(s->dims == 2, "Tween::From(x, y) on a tween that does not animate two floats");
  // Two channels come from ComponentValues with a count of 2.
  if (s->dims == 2) system->ApplyFrom(*s, Tweens::Values::Of(x, y), false);
  return *this;
}

Tween Tween::From(const Vec3& value) const {
  TWEEN_STATE_OR(*this);
  ENGINE_ASSERT(s->dims == 3, "Tween::From(Vec3) on a tween that does not animate a Vec3");
  if (s->dims == 3) system->ApplyFrom(*s, Tweens::Values::Of(value), false);
  return *this;
}

Tween Tween::From(const Color& value) const {
  TWEEN_STATE_OR(*this);
  ENGINE_ASSERT(s->dims == 4, "Tween::From(Color) on a tween that does not animate a colour");
  if (s->dims == 4) system->ApplyFrom(*s, Tweens::Values::Of(value), false);
  return *this;
}

// Changes whose life the tween depends on and which KillTarget finds it, not what it writes; the
// closures keep their own reference.
Tween Tween::SetTarget(const SceneObject& object) const {
  TWEEN_STATE_OR(*this);
  s->hasTarget = true;
  s->targetObject = ObjectRef(&object);
  // A component left from before would go on deciding whether the tween is alive, since
  // TargetAlive looks at it first.
  s->targetComponent = {};
  return *this;
}

Tween Tween::SetTarget(const Component& component) const {
  TWEEN_STATE_OR(*this);
  s->hasTarget = true;
  s->targetComponent = ComponentRefBase(&component);
  // The owning object is kept as well, so killing by object also finds tweens set on its
  // components.
  s->targetObject = ObjectRef(&component.Object());
  return *this;
}

// Runs when Step begins the tween, after the delay. A tween completed by Kill before that skips
// it.
Tween Tween::OnStart(std::function<void()> fn) const {
  TWEEN_STATE_OR(*this);
  s->onStart = std::move(fn);
  return *this;
}

Tween Tween::OnUpdate(std::function<void()> fn) const {
  TWEEN_STATE_OR(*this);
  s->onUpdate = std::move(fn);
  return *this;
}

// Runs once for each loop that ends in a step, the last one included, and before OnComplete.
Tween Tween::OnLoop(std::function<void()> fn) const {
  TWEEN_STATE_OR(*this);
  s->onLoop = std::move(fn);
  return *this;
}

// Runs after a natural end or a completing Kill, and not when the target is lost.
Tween Tween::OnComplete(std::function<void()> fn) const {
  TWEEN_STATE_OR(*this);
  s->onComplete = std::move(fn);
  return *this;
}

#undef TWEEN_STATE_OR

Tweens::Tweens(Runtime& runtime) : runtime_(runtime) {}

// Defined where State is a complete type, which unique_ptr needs in order to delete it.
Tweens::~Tweens() = default;

// Takes ownership. Ids only rise, so appending keeps the list sorted, and Find's binary search
// depends on that.
Tween Tweens::Add(std::unique_ptr<State> state) {
  state->id = gNextTweenId.fetch_add(1);
  state->createdFrame = runtime_.Time().frame;
  const std::uint64_t id = state->id;
  tweens_.push_back(std::move(state));
  return Tween(id);
}

// Null for id 0, which the counter, starting at 1, does not hand out. The state returned may
// already be ended; the caller has to check.
Tweens::State* Tweens::Find(std::uint64_t id) const {
  if (id == 0) return nullptr;
  auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                             [](const std::unique_ptr<State>& s, std::uint64_t v) { return s->id < v; });
  return it != tweens_.end() && (*it)->id == id ? it->get() : nullptr;
}

namespace {

using Values = Tweens::Values;

std::unique_ptr<Tweens::State> NewState(int dims, double seconds) {
  auto s = std::make_unique<Tweens::State>();
  s->dims = dims;
  s->duration = Sanitize(seconds);
  return s;
}

// Reads and writes a value of an object through `get(SceneObject&) -> Values` and `set(SceneObject&, Values)`.
template <class Get, class Set>
std::unique_ptr<Tweens::State> ObjectTween(SceneObject& object, int dims, const Values& to, double seconds, Get get,
                                           Set set) {
  auto s = NewState(dims, seconds);
  // The closures hold a reference instead of an address, so they can tell that the object is gone
  // and report false.
  const ObjectRef ref(&object);
  s->to = to;
  s->hasTarget = true;
  s->targetObject = ref;
  s->read = [ref, get](Values& v) {
    SceneObject* o = ref.Get();
    if (!o || o->IsDestroyed()) return false;
    v = get(*o);
    return true;
  };
  s->write = [ref, set](const Values& v) {
    SceneObject* o = ref.Get();
    if (!o || o->IsDestroyed()) return false;
    set(*o, v);
    return true;
  };
  return s;
}

// The same for a component of type C.
template <class C, class Get, class Set>
std::unique_ptr<Tweens::State> ComponentTween(C& component, int dims, const Values& to, double seconds, Get get,
                                              Set set) {
  auto s = NewState(dims, seconds);
  const Ref<C> ref(&component);
  s->to = to;
  s->hasTarget = true;
  s->targetComponent = ref;
  // Recorded beside the component so that KillTarget on the object ends this tween too.
  s->targetObject = ObjectRef(&component.Object());
  s->read = [ref, get](Values& v) {
    C* c = ref.Get();
    if (!c || c->IsDestroyed()) return false;
    v = get(*c);
    return true;
  };
  s->write = [ref, set](const Values& v) {
    C* c = ref.Get();
    if (!c || c->IsDestroyed()) return false;
    set(*c, v);
    return true;
  };
  return s;
}

}  // namespace

// The start is read when the tween begins, not here, so a move made during the delay becomes the
// starting point.
Tween Tweens::Move(SceneObject& object, const Vec3& to, double seconds) {
  return Add(ObjectTween(
      object, 3, Values::Of(to), seconds, [](SceneObject& o) { return Values::Of(o.WorldPosition()); },
      [](SceneObject& o, const Values& v) { o.SetWorldPosition(v.AsVec3()); }));
}

Tween Tweens::LocalMove(SceneObject& object, const Vec3& to, double seconds) {
  return Add(ObjectTween(
      object, 3, Values::Of(to), seconds, [](SceneObject& o) { return Values::Of(o.Local().localPosition); },
      [](SceneObject& o, const Values& v) { o.SetLocalPosition(v.AsVec3()); }));
}

// Blends the three angles separately and takes them as given: from 0 to 350 on one axis it passes
// 175 and turns nearly all the way round. RotateShortWay turns 10 degrees the other way.
Tween Tweens::Rotate(SceneObject& object, const Vec3& toDegrees, double seconds) {
  return Add(ObjectTween(
      object, 3, Values::Of(toDegrees), seconds, [](SceneObject& o) { return Values::Of(o.WorldRotation().ToEuler()); },
      [](SceneObject& o, const Values& v) { o.SetWorldRotation(Quat::FromEuler(v.AsVec3())); }));
}

Tween Tweens::LocalRotate(SceneObject& object, const Vec3& toDegrees, double seconds) {
  return Add(ObjectTween(
      object, 3, Values::Of(toDegrees), seconds,
      [](SceneObject& o) { return Values::Of(o.Local().localRotation.ToEuler()); },
      [](SceneObject& o, const Values& v) { o.SetLocalRotation(Quat::FromEuler(v.AsVec3())); }));
}

namespace {

Values OfQuat(const Quat& q) { return {{q.x, q.y, q.z, q.w}}; }

// Interpolates the four numbers of a rotation and normalises the result; the start is flipped to the target's side
// when it is read, so that the way taken is the short one.
template <class Get, class Set>
std::unique_ptr<Tweens::State> ShortWayTween(SceneObject& object, const Vec3& toDegrees, double seconds, Get get,
                                             Set set) {
  const Quat to = Quat::FromEuler(toDegrees).Normalized();
  return ObjectTween(
      object, 4, OfQuat(to), seconds,
      [to, get](SceneObject& o) {
        Quat from = get(o);
        // q and -q are the same rotation, but a negative dot product means blending the numbers
        // would go the long way. If `from` is exactly -`to`, the flip makes them equal and nothing
        // turns.
        if (Quat::Dot(from, to) < 0) from = {-from.x, -from.y, -from.z, -from.w};
        return OfQuat(from);
      },
      [set](SceneObject& o, const Values& v) {
        set(o, Quat{v.v[0], v.v[1], v.v[2], v.v[3]}.Normalized());
      });
}

}  // namespace

Tween Tweens::RotateShortWay(SceneObject& object, const Vec3& toDegrees, double seconds) {
  return Add(ShortWayTween(
      object, toDegrees, seconds, [](SceneObject& o) { return o.WorldRotation(); },
      [](SceneObject& o, const Quat& q) { o.SetWorldRotation(q); }));
}

Tween Tweens::LocalRotateShortWay(SceneObject& object, const Vec3& toDegrees, double seconds) {
  return Add(ShortWayTween(
      object, toDegrees, seconds, [](SceneObject& o) { return o.Local().localRotation; },
      [](SceneObject& o, const Quat& q) { o.SetLocalRotation(q); }));
}

Tween Tweens::Scale(SceneObject& object, const Vec3& to, double seconds) {
  return Add(ObjectTween(
      object, 3, Values::Of(to), seconds, [](SceneObject& o) { return Values::Of(o.Local().localScale); },
      [](SceneObject& o, const Values& v) { o.SetLocalScale(v.AsVec3()); }));
}

Tween Tweens::Scale(SceneObject& object, float uniform, double seconds) {
  return Scale(object, Vec3{uniform, uniform, uniform}, seconds);
}

// `count` decides which From overload fits, not what is written: all four channels are read,
// blended towards `to` and handed to `write`. The closures run only while the component is alive.
Tween Tweens::ComponentValues(Component& target, int count, const Channels& to, double seconds,
                              std::function<Channels(Component&)> read,
                              std::function<void(Component&, const Channels&)> write) {
  ENGINE_ASSERT(count >= 1 && count <= 4, "a component tween animates one to four numbers");
  count = std::clamp(count, 1, 4);
  Values target4;
  for (int i = 0; i < 4; ++i) target4.v[i] = to[static_cast<std::size_t>(i)];
  return Add(ComponentTween(
      target, count, target4, seconds,
      [read](Component& c) {
        const Channels got = read(c);
        return Values{{got[0], got[1], got[2], got[3]}};
      },
      [write](Component& c, const Values& v) {
        write(c, Channels{v.v[0], v.v[1], v.v[2], v.v[3]});
      }));
}

namespace {

// Adds no target, so the tween lives on its own unless SetTarget ties it to something; whatever
// the getter and setter capture must outlive it or be tied that way.
template <class T, class Get, class Set>
std::unique_ptr<Tweens::State> ValueTween(int dims, const T& to, double seconds, Get get, Set set,
                                          T (*unpack)(const Values&)) {
  auto s = NewState(dims, seconds);
  s->to = Values::Of(to);
  s->read = [get = std::move(get)](Values& v) {
    // Without a getter `v` keeps the zeros it came with, so the tween starts from 0.
    if (get) v = Values::Of(get());
    return true;
  };
  s->write = [set = std::move(set), unpack](const Values& v) {
    if (set) set(unpack(v));
    return true;
  };
  return s;
}

float UnpackFloat(const Values& v) { return v.v[0]; }
Vec3 UnpackVec3(const Values& v) { return v.AsVec3(); }
Color UnpackColor(const Values& v) { return v.AsColor(); }

}  // namespace

Tween Tweens::Value(std::function<float()> get, std::function<void(float)> set, float to, double seconds) {
  ENGINE_ASSERT(static_cast<bool>(set), "a value tween needs a setter");
  return Add(ValueTween<float>(1, to, seconds, std::move(get), std::move(set), &UnpackFloat));
}

Tween Tweens::Value(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to, double seconds) {
  ENGINE_ASSERT(static_cast<bool>(set), "a value tween needs a setter");
  return Add(ValueTween<Vec3>(3, to, seconds, std::move(get), std::move(set), &UnpackVec3));
}

Tween Tweens::Value(std::function<Color()> get, std::function<void(const Color&)> set, const Color& to,
                    double seconds) {
  ENGINE_ASSERT(static_cast<bool>(set), "a value tween needs a setter");
  return Add(ValueTween<Color>(4, to, seconds, std::move(get), std::move(set), &UnpackColor));
}

// Blends as a float, rounds to the nearest integer and calls the setter only when that integer
// changes. From 0 to 3 the setter gets 1 once the value reaches 0.5, 2 at 1.5 and 3 at 2.5; the
// starting 0 is not passed on.
Tween Tweens::Value(std::function<int()> get, std::function<void(int)> set, int to, double seconds) {
  ENGINE_ASSERT(static_cast<bool>(set), "a value tween needs a setter");
  // The last integer passed on, shared by the reader (which records the start) and the writer.
  auto last = std::make_shared<std::optional<long>>();
  auto s = NewState(1, seconds);
  s->to = Values::Of(static_cast<float>(to));
  s->read = [get = std::move(get), last](Values& v) {
    const int start = get ? get() : 0;
    *last = start;
    v = Values::Of(static_cast<float>(start));
    return true;
  };
  s->write = [set = std::move(set), last](const Values& v) {
    const long rounded = std::lround(v.v[0]);
    // An empty optional equals no number, so the first write after From(value), which skips the
    // reader, reaches the setter.
    if (*last == rounded) return true;
    *last = rounded;
    if (set) set(static_cast<int>(std::clamp<long>(rounded, INT_MIN, INT_MAX)));
    return true;
  };
  return Add(std::move(s));
}

// The wait is the loop's duration, not a delay, so loops repeat the call: 0.5 seconds with
// SetLoops(3) calls at 0.5, 1.0 and 1.5.
Tween Tweens::DelayedCall(double seconds, std::function<void()> callback, bool independent) {
  auto s = NewState(0, seconds);
  s->call = std::move(callback);
  s->independent = independent;
  return Add(std::move(s));
}

namespace {

const Component* TargetComponent(const Tweens::State& s);

}  // namespace

bool Tweens::TargetAlive(const State& s) const {
  if (!s.hasTarget) return true;
  // A nonzero generation says that a component was set. Testing the resolved pointer instead would
  // let a lost component fall through to its object, which may still be alive.
  if (s.targetComponent.generation != 0) {
    const Component* c = s.targetComponent.GetComponent();
    return c && !c->IsDestroyed();
  }
  const SceneObject* o = s.targetObject.Get();
  return o && !o->IsDestroyed();
}

// Fixes the start and writes it at once, so the target already shows it during the delay. Has to
// come before the tween begins.
void Tweens::ApplyFrom(State& s, const Values& value, bool reverse) {
  if (s.dims == 0) return;
  ENGINE_ASSERT(!s.started, "Tween::From after the tween has begun");
  if (s.started || !TargetAlive(s)) return;
  Values first = value;
  if (reverse) {
    Values current;
    if (!s.read(current)) return;
    // With the target at 10 and a relative `to` of 5, the tween starts at 15 and ends at 10. `to`
    // then holds an absolute value and `relative` is cleared, so SetRelative belongs before
    // From().
    first = s.relative ? current + s.to : s.to;
    s.to = current;
    s.relative = false;
  }
  s.start = first;
  s.startSet = true;
  s.write(first);
}

void Tweens::Begin(State& s) {
  s.started = true;
  if (s.dims > 0) {
    // A start fixed by From is kept; otherwise the target is read now, after any delay.
    if (!s.startSet && !s.read(s.start)) {
      Finish(s, false);
      return;
    }
    s.end = s.relative ? s.start + s.to : s.to;
  }
}

void Tweens::Apply(State& s, double progress) {
  const float eased = EaseValue(s.ease, static_cast<float>(progress));
  // From 10 to 20 an eased 0.25 writes 12.5; an eased value above 1 writes past 20.
  if (!s.write(s.start + (s.end - s.start) * eased)) Finish(s, false);
}

// Moves one tween on by `dt` seconds. Any callback may kill the tween or destroy its target, so
// after each one both are tested before `s` is used further. The state itself stays allocated, as
// Compact waits for the running pass.
void Tweens::Step(State& s, double dt) {
  if (!s.started) {
    if (s.delayLeft > 0) {
      if (dt + kEpsilon < s.delayLeft) {
        s.delayLeft -= dt;
        return;
      }
      // What is left of the step goes into the first loop: a delay of 0.25 and a step of 0.4 start
      // it 0.15 in. The max removes a tiny negative that the slack can leave.
      dt = std::max(0.0, dt - s.delayLeft);
      s.delayLeft = 0;
    }
    Begin(s);
    if (s.ended) return;
    Invoke(runtime_, TargetComponent(s), "tween OnStart", s.onStart);
    if (s.ended) return;
    if (!TargetAlive(s)) return Finish(s, false);
  }

  // How many loops end in this step, and whether the last one does.
  s.loopTime += dt;
  const bool finite = s.loops > 0;
  std::int64_t passed = 0;
  bool done = false;
  if (s.duration < kMinDuration) {
    // An instantaneous tween ends all its remaining loops in this step, or a single one if it runs
    // forever.
    passed = finite ? s.loops - s.completedLoops : 1;
    done = finite;
    s.loopTime = 0;
  } else if (s.loopTime + kEpsilon >= s.duration) {
    // Bounded before the conversion: a huge step (a huge time scale) must not overflow the count.
    passed = static_cast<std::int64_t>(std::min(std::floor((s.loopTime + kEpsilon) / s.duration), 1e18));
    // With a duration of 1, three loops and one completed, a loop time of 2.5 passes two loops;
    // two remain, so the tween is done and the extra 0.5 is dropped.
    if (finite && passed >= s.loops - s.completedLoops) {
      passed = s.loops - s.completedLoops;
      done = true;
    }
    // A tween that goes on keeps the remainder: 2.3 seconds into loops of 1 second leaves 0.3. The
    // max covers a loop counted as ended slightly early by the slack.
    s.loopTime = done ? s.duration : std::max(0.0, s.loopTime - static_cast<double>(passed) * s.duration);
  }
  // Counted before the callbacks, so when several loops end in one step even the first OnLoop sees
  // the full count.
  s.completedLoops += passed;

  if (s.dims > 0) {
    if (s.loopType == LoopType::Incremental) {
      // Each ended loop moves the span on by its own length, except the last, which is written at
      // its end. Three loops of 0 to 10 ending in one step shift by two, to 20..30, and progress 1
      // writes 30.
      const std::int64_t shifts = done ? passed - 1 : passed;
      const Values change = (s.end - s.start) * static_cast<float>(shifts);
      s.start = s.start + change;
      s.end = s.end + change;
    }
    // When done, the completed count equals `loops`, one past the last index, and would give a
    // yoyo the wrong direction. Two yoyo loops use index 1, so progress is 0 and the value ends at
    // its start.
    const double progress =
        done ? ProgressAt(s.loopType, s.loops - 1, 1.0)
             : ProgressAt(s.loopType, s.completedLoops, s.duration >= kMinDuration ? s.loopTime / s.duration : 0.0);
    Apply(s, progress);
    if (s.ended) return;
    Invoke(runtime_, TargetComponent(s), "tween OnUpdate", s.onUpdate);
    if (s.ended) return;
    if (!TargetAlive(s)) return Finish(s, false);
  }

  for (std::int64_t i = 0; i < passed; ++i) {
    if (s.dims == 0) {
      Invoke(runtime_, TargetComponent(s), "delayed call", s.call);
      if (s.ended) return;
      if (!TargetAlive(s)) return Finish(s, false);
    }
    Invoke(runtime_, TargetComponent(s), "tween OnLoop", s.onLoop);
    if (s.ended) return;
    if (!TargetAlive(s)) return Finish(s, false);
  }

  if (done) {
    // Marked before OnComplete, so a handle used inside the callback sees an ended tween and Kill
    // cannot complete it again.
    s.ended = true;
    dirty_ = true;
    auto onComplete = std::move(s.onComplete);
    s.onComplete = nullptr;
    Invoke(runtime_, TargetComponent(s), "tween OnComplete", onComplete);
  }
}

// Ends a tween ahead of time; a second call does nothing. Without `complete`, or with the target
// gone, it only marks the state.
void Tweens::Finish(State& s, bool complete) {
  if (s.ended) return;
  if (!complete || !TargetAlive(s)) {
    s.ended = true;
    dirty_ = true;
    return;
  }
  if (s.dims > 0) {
    // A tween still waiting has no span yet, so it is resolved here as Begin does it, without
    // OnStart.
    if (!s.started) {
      s.started = true;
      if (!s.startSet && !s.read(s.start)) {
        s.ended = true;
        dirty_ = true;
        return;
      }
      s.end = s.relative ? s.start + s.to : s.to;
    }
    double progress = 1.0;
    if (s.loops > 0) {
      // The end of the last loop.
      const std::int64_t remaining = std::max<std::int64_t>(0, s.loops - 1 - s.completedLoops);
      if (s.loopType == LoopType::Incremental) {
        const Values change = (s.end - s.start) * static_cast<float>(remaining);
        s.start = s.start + change;
        s.end = s.end + change;
      }
      progress = ProgressAt(s.loopType, s.loops - 1, 1.0);
    } else {
      progress = ProgressAt(s.loopType, s.completedLoops, 1.0);  // the end of the current loop
    }
    const float eased = EaseValue(s.ease, static_cast<float>(progress));
    const bool written = s.write(s.start + (s.end - s.start) * eased);
    s.ended = true;
    dirty_ = true;
    if (!written || !TargetAlive(s)) return;
  } else {
    s.ended = true;
    dirty_ = true;
    // Called once, however many loops were left, and OnLoop is not run.
    Invoke(runtime_, TargetComponent(s), "delayed call", s.call);
    if (!TargetAlive(s)) return;
  }
  auto onComplete = std::move(s.onComplete);
  s.onComplete = nullptr;
  Invoke(runtime_, TargetComponent(s), "tween OnComplete", onComplete);
}

void Tweens::Advance(const Clock& clock) {
  // A callback that advances the system again is ignored, or tweens would step twice in one frame.
  if (advancing_) return;
  Compact();
  advancing_ = true;
  ++depth_;
  // Tweens started from callbacks are appended and wait for the next frame; the pointers stay valid because
  // nothing is removed until Compact.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
    State* s = tweens_[i].get();
    // Tweens created in the current frame wait as well, whether or not a callback made them.
    if (s->ended || s->paused || s->createdFrame >= clock.frame) continue;
    if (!TargetAlive(*s)) {
      Finish(*s, false);
      continue;
    }
    // The tween's own scale applies to both clocks; `independent` only leaves out the game's time
    // scale.
    const double dt = (s->independent ? clock.unscaledDeltaTime : clock.deltaTime) * s->timeScale;
    // With no time passing, a tween does not even begin, so OnStart waits until the clock moves.
    if (dt > 0) Step(*s, dt);
  }
  // Lowered before Compact, which does nothing while any pass is counted.
  --depth_;
  advancing_ = false;
  Compact();
}

void Tweens::Compact() {
  if (!dirty_ || depth_ > 0) return;
  // erase_if keeps the order of what remains, so the list stays sorted by id.
  std::erase_if(tweens_, [](const std::unique_ptr<State>& s) { return s->ended; });
  dirty_ = false;
}

// Drops all tweens without final values or OnComplete. Under a running pass it only marks them,
// because the pass still holds pointers into the list.
void Tweens::Clear() {
  if (depth_ > 0) {
    for (auto& s : tweens_) s->ended = true;
    dirty_ = true;
    return;
  }
  // Destroying a state destroys what its closures captured, which can run other code. Moving the
  // list aside first means such code finds an empty list, not one half destroyed.
  auto doomed = std::move(tweens_);
  tweens_.clear();
  dirty_ = false;
  doomed.clear();
}

namespace {

bool MatchesObject(const Tweens::State& s, const ObjectRef& object) {
  // An empty reference matches nothing, so killing by a null object leaves other tweens alone.
  return s.hasTarget && object.generation != 0 && s.targetObject == object;
}

bool MatchesComponent(const Tweens::State& s, const ComponentRefBase& component) {
  return s.hasTarget && component.generation != 0 && s.targetComponent == component;
}

}  // namespace

int Tweens::KillTarget(const SceneObject& object, bool complete) { return KillTarget(ObjectRef(&object), complete); }

int Tweens::KillTarget(const Component& component, bool complete) {
  return KillTarget(ComponentRefBase(&component), complete);
}

// Returns how many tweens this call ended; those that a completion callback kills through a call
// of its own are not counted here.
int Tweens::KillTarget(ObjectRef object, bool complete) {
  int killed = 0;
  ++depth_;                                  // completion callbacks may kill more; nothing is removed under this loop
  const std::size_t count = tweens_.size();  // tweens started by completion callbacks are kept
  for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
    State& s = *tweens_[i];
    if (s.ended || !MatchesObject(s, object)) continue;
    Finish(s, complete);
    ++killed;
  }
  --depth_;
  Compact();
  return killed;
}

// Finds tweens tied to this component itself, not others on the same object.
int Tweens::KillTarget(const ComponentRefBase& component, bool complete) {
  int killed = 0;
  ++depth_;  // completion callbacks may kill more; nothing is removed under this loop
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
    State& s = *tweens_[i];
    if (s.ended || !MatchesComponent(s, component)) continue;
    Finish(s, complete);
    ++killed;
  }
  --depth_;
  Compact();
  return killed;
}

int Tweens::KillAll(bool complete) {
  int killed = 0;
  ++depth_;  // completion callbacks may kill more; nothing is removed under this loop
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
    State& s = *tweens_[i];
    // Tweens whose target is gone but which are not yet marked are ended and counted too, so the
    // result can exceed ActiveCount.
    if (s.ended) continue;
    Finish(s, complete);
    ++killed;
  }
  --depth_;
  Compact();
  return killed;
}

// Paused and delayed tweens count as active; those whose target is gone do not, even before
// Advance has marked them.
std::size_t Tweens::ActiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [this](const auto& s) { return !s->ended && TargetAlive(*s); }));
}

std::size_t Tweens::ActiveCount(ObjectRef object) const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const auto& s) {
    return !s->ended && MatchesObject(*s, object) && TargetAlive(*s);
  }));
}

std::size_t Tweens::ActiveCount(const ComponentRefBase& component) const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const auto& s) {
    return !s->ended && MatchesComponent(*s, component) && TargetAlive(*s);
  }));
}

namespace {

const Component* TargetComponent(const Tweens::State& s) { return s.targetComponent.GetComponent(); }

}  // namespace

}  // namespace engine
