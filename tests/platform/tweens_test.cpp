/*
 * Checks easing curves and the tween system: clocks, delays, loops, killing, destroyed targets,
 * callbacks and tweens of object and UI properties. Apart from the pure curve checks, a test
 * starts tweens on a Runtime, advances it by a set number of frames and compares values and
 * callback counts with numbers worked out by hand. The tweens write into locals captured by
 * reference or into scene components, so results can be read right after a frame. Within a frame
 * the components' frame calls come before the tween step, and several tests depend on that order.
 */
#include "platform/tweens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lifecycle_probe.h"
#include "platform/runtime.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tweens.h"

namespace {

using engine::Color;
using engine::Ease;
using engine::LoopType;
using engine::Runtime;
using engine::SceneObject;
using engine::Tween;
using engine::Vec3;

// 1/60 has no exact binary form, so sums of frames drift slightly. Values in the middle of a tween
// are therefore compared with a tolerance, while a finished tween is expected on its target.
constexpr double kFrame = 1.0 / 60;

// The seconds are real time per frame, before any time scale: 30 default frames are 0.5 s of real
// time, but 0.25 s of game time at scale 0.5.
void Frames(Runtime& rt, int n, double seconds = kFrame) {
  for (int i = 0; i < n; ++i) rt.Frame(seconds);
}

void ExpectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation: the same images of two axes.
void ExpectSameRotation(const engine::Quat& actual, const Vec3& expectedDegrees) {
  // A quaternion and its negation describe the same rotation, so comparing components could fail
  // on equal rotations. Two axes are enough because they determine where the third one goes.
  const engine::Quat expected = engine::Quat::FromEuler(expectedDegrees);
  ExpectVec3Near(actual * Vec3{1, 0, 0}, expected * Vec3{1, 0, 0}, 1e-3f);
  ExpectVec3Near(actual * Vec3{0, 1, 0}, expected * Vec3{0, 1, 0}, 1e-3f);
}

// A float of a component, so that value tweens have something to point at that can be destroyed.
class Dial : public engine::ComponentOf<Dial> {
 public:
  static constexpr const char* kTypeName = "Dial";
  explicit Dial(std::vector<std::string>* log = nullptr) : log_(log) {}
  float Get() const { return value_; }
  // Logs each call, even if the value stays the same, so the number of "set" entries is the number
  // of writes.
  void Set(float v) {
    value_ = v;
    if (log_) log_->push_back("set");
  }

 private:
  std::vector<std::string>* log_;
  float value_ = 0;
};

// A float tween 0 -> 1 on a plain variable.
Tween FloatTween(Runtime& rt, float& value, double seconds, float to = 1.0f) {
  // The start is whatever the variable holds when the tween begins, not a fixed 0. The variable is
  // captured by reference and must stay alive as long as the tween can run.
  return rt.TweenSystem().Value([&value] { return value; }, [&value](float v) { value = v; }, to, seconds);
}

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOne) {
  // The cast relies on the enumerators being numbered from 0 to kEaseCount - 1 without gaps.
  for (int i = 0; i < engine::kEaseCount; ++i) {
    const auto ease = static_cast<Ease>(i);
    SCOPED_TRACE(engine::EaseName(ease));
    // The tolerance is tight enough to matter for the exponential curves: a bare 2^(10(t - 1))
    // gives about 0.00098 at 0 and would fail.
    EXPECT_NEAR(engine::EaseValue(ease, 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(engine::EaseValue(ease, 1.0f), 1.0f, 1e-5f);
    // Progress outside [0, 1] is clamped.
    EXPECT_NEAR(engine::EaseValue(ease, -0.5f), 0.0f, 1e-5f);
    EXPECT_NEAR(engine::EaseValue(ease, 1.5f), 1.0f, 1e-5f);
  }
}

TEST(TweenEase, MidValuesMatchTheReferenceCurves) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // In-out curves are sampled away from 0.5, where each of them gives 0.5 and could not be told
  // apart. For example, InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125. The back and elastic curves
  // leave [0, 1] on the way, so values such as -0.0876975 and 1.0876975 are expected.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},
      {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},
      {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.25f, 0.03125f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f},
      {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InOutBack, 0.75f, 1.0996818f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutBounce, 0.2f, 0.3025f},
      {Ease::OutBounce, 0.9f, 0.988125f},
      {Ease::InOutBounce, 0.25f, 0.1171875f},
      {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InOutElastic, 0.25f, 0.0119694f},
  };
  bool covered[engine::kEaseCount] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::EaseName(c.ease)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.expected, 1e-5f);
    covered[static_cast<int>(c.ease)] = true;
  }
  // An ease added to the enum without a row in the table fails here.
  for (int i = 0; i < engine::kEaseCount; ++i) EXPECT_TRUE(covered[i]) << engine::EaseName(static_cast<Ease>(i));
  // In-out curves are symmetric about the middle.
  for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutExpo, Ease::InOutBack,
                 Ease::InOutBounce, Ease::InOutElastic}) {
    SCOPED_TRACE(engine::EaseName(e));
    EXPECT_NEAR(engine::EaseValue(e, 0.5f), 0.5f, 1e-5f);
    // Symmetry means that f(t) + f(1 - t) = 1, checked with 0.3 and 0.7.
    EXPECT_NEAR(engine::EaseValue(e, 0.3f) + engine::EaseValue(e, 0.7f), 1.0f, 1e-5f);
  }
}

// Half a second is progress 0.5, and OutQuad gives 1 - 0.5 * 0.5 = 0.75.
TEST(TweenEase, EasedTweenFollowsItsCurve) {
  Runtime rt;
  float value = 0;
  FloatTween(rt, value, 1.0).SetEase(Ease::OutQuad);
  Frames(rt, 30);
  EXPECT_NEAR(value, 0.75f, 1e-4f);
  Frames(rt, 30);
  EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST(TweenTime, ScaledTweensFreezeAtTimeScaleZeroWhileIndependentOnesAndUnscaledCallsRun) {
  Runtime rt;
  float scaled = 0, independent = 0;
  int unscaledCalls = 0, scaledCalls = 0;
  FloatTween(rt, scaled, 1.0);
  FloatTween(rt, independent, 1.0).SetIndependent(true);
  rt.TweenSystem().DelayedCall(0.25, [&] { ++unscaledCalls; });  // unscaled by default
  // Passing false puts this call on game time, so it stops with the scaled tween.
  rt.TweenSystem().DelayedCall(
      0.25, [&] { ++scaledCalls; }, false);

  Frames(rt, 6);  // 0.1 s at scale 1
  EXPECT_NEAR(scaled, 0.1f, 1e-4f);
  EXPECT_NEAR(independent, 0.1f, 1e-4f);

  rt.SetTimeScale(0);
  // The independent tween goes from 0.1 to 0.5. The unscaled call, due at 0.25 s, fires during
  // this stretch, while its scaled twin still has 0.15 s to wait.
  Frames(rt, 24);  // 0.4 s of real time, no game time
  EXPECT_NEAR(scaled, 0.1f, 1e-4f);
  EXPECT_NEAR(independent, 0.5f, 1e-4f);
  EXPECT_EQ(unscaledCalls, 1);
  EXPECT_EQ(scaledCalls, 0);

  rt.SetTimeScale(1);
  // Nine frames add 0.15 s to the 0.1 s of game time from before the freeze. The frozen 0.4 s is
  // not made up.
  Frames(rt, 9);  // game time 0.25 reached
  EXPECT_EQ(scaledCalls, 1);
  EXPECT_NEAR(scaled, 0.25f, 1e-4f);
  // Runs past both ends to show that a delayed call fires once and does not repeat by itself.
  Frames(rt, 60);
  EXPECT_FLOAT_EQ(scaled, 1.0f);
  EXPECT_FLOAT_EQ(independent, 1.0f);
  EXPECT_EQ(unscaledCalls, 1);
  EXPECT_EQ(scaledCalls, 1);
}

// 60 frames are 1 s of real time but 0.5 s of game time, so the independent tween has ended when
// the scaled one is halfway.
TEST(TweenTime, GameTimeScaleStretchesOnlyScaledTweens) {
  Runtime rt;
  rt.SetTimeScale(0.5);
  float scaled = 0, independent = 0;
  Tween a = FloatTween(rt, scaled, 1.0);
  Tween b = FloatTween(rt, independent, 1.0).SetIndependent();
  Frames(rt, 60);
  EXPECT_NEAR(scaled, 0.5f, 1e-4f);
  EXPECT_FALSE(b.IsActive());
  EXPECT_TRUE(a.IsActive());
  Frames(rt, 60);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FLOAT_EQ(scaled, 1.0f);
}

TEST(TweenTime, PerTweenTimeScaleMultipliesItsClock) {
  Runtime rt;
  float fast = 0, slow = 0, frozen = 0, pausedGame = 0;
  FloatTween(rt, fast, 1.0).SetTimeScale(2);
  FloatTween(rt, slow, 1.0).SetTimeScale(0.25);
  Tween f = FloatTween(rt, frozen, 1.0).SetTimeScale(0);
  FloatTween(rt, pausedGame, 1.0).SetIndependent().SetTimeScale(3);
  // Each result is 0.2 s times the tween's own scale: 0.4 at 2, 0.05 at 0.25, and 0.6 at 3. A
  // scale of 0 holds the tween in place without ending it.
  Frames(rt, 12);  // 0.2 s
  EXPECT_NEAR(fast, 0.4f, 1e-4f);
  EXPECT_NEAR(slow, 0.05f, 1e-4f);
  EXPECT_EQ(frozen, 0.0f);
  EXPECT_NEAR(pausedGame, 0.6f, 1e-4f);
  EXPECT_TRUE(f.IsActive());
  // The tween goes on from its frozen position, so six frames bring it to 0.1; the 0.2 s spent
  // frozen does not count.
  f.SetTimeScale(1);
  Frames(rt, 6);
  EXPECT_NEAR(frozen, 0.1f, 1e-4f);
  // Negative counts as frozen.
  f.SetTimeScale(-1);
  Frames(rt, 6);
  EXPECT_NEAR(frozen, 0.1f, 1e-4f);
}

TEST(TweenTime, DelayComesFirstAndStartValueIsReadWhenItEnds) {
  Runtime rt;
  float value = 0;
  int starts = 0;
  Tween t = FloatTween(rt, value, 0.5).SetDelay(0.5).OnStart([&] { ++starts; });
  Frames(rt, 15);
  EXPECT_FALSE(t.IsStarted());
  value = 0.5f;  // changed during the delay: the tween starts from here
  // 29 frames are about 0.483 s, still inside the delay, so neither the start callback nor a write
  // has happened.
  Frames(rt, 14);
  EXPECT_EQ(starts, 0);
  EXPECT_FLOAT_EQ(value, 0.5f);
  Frames(rt, 16);  // 0.75 s: a quarter second into the tween
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(t.IsStarted());
  // 45 frames are 0.75 s, which is half of the 0.5 s tween once the delay is taken off. From 0.5
  // to 1 that gives 0.75; a start value read at creation would give 0.5.
  EXPECT_NEAR(value, 0.75f, 1e-4f);
  Frames(rt, 15);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(starts, 1);
}

// With game time stopped, the delay can only pass on real time. 0.75 s minus the 0.5 s delay is
// half of the tween. SetIndependent comes after SetDelay and still governs the delay.
TEST(TweenTime, DelayUsesTheTweensOwnClock) {
  Runtime rt;
  rt.SetTimeScale(0);
  float value = 0;
  FloatTween(rt, value, 0.5).SetDelay(0.5).SetIndependent();
  Frames(rt, 45);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
}

TEST(TweenTime, ATweenStartedDuringAFrameFirstAdvancesInTheNextOne) {
  std::vector<std::string> log;
  Runtime rt;
  float value = 0;
  auto& probe = rt.CreateObject("p").AddComponent<enginetest::Probe>(&log, "p");
  bool started = false;
  probe.hook = [&](enginetest::Probe&, const std::string& what) {
    // The flag limits this to one tween. The "frame" call comes before the tween step of the same
    // frame, so without the rule under test the new tween would already move in that step.
    if (what == "frame" && !started) {
      started = true;
      FloatTween(rt, value, 0.1);  // six frames
    }
  };
  rt.Frame(kFrame);
  ASSERT_TRUE(started);
  EXPECT_EQ(value, 0.0f);
  rt.Frame(kFrame);
  EXPECT_NEAR(value, 1.0f / 6, 1e-4f);
  Frames(rt, 5);
  EXPECT_FLOAT_EQ(value, 1.0f);
}

// A paused tween is still active but not playing. The 30 paused frames are not counted, so 6 + 6
// frames give 0.2.
TEST(TweenTime, PausedTweensWait) {
  Runtime rt;
  float value = 0;
  Tween t = FloatTween(rt, value, 1.0);
  Frames(rt, 6);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_TRUE(t.IsActive());
  Frames(rt, 30);
  EXPECT_NEAR(value, 0.1f, 1e-4f);
  t.Play();
  Frames(rt, 6);
  EXPECT_NEAR(value, 0.2f, 1e-4f);
}

// Creating the tween writes nothing, even with no time to wait. The end value and the completion
// both arrive with the next frame.
TEST(TweenTime, ZeroDurationTweenEndsAtItsFirstFrame) {
  Runtime rt;
  float value = 0;
  int completes = 0;
  FloatTween(rt, value, 0).OnComplete([&] { ++completes; });
  EXPECT_EQ(value, 0.0f);
  rt.Frame(kFrame);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(completes, 1);
}

TEST(TweenLoops, RestartLoopsCountAndCompleteOnceAfterTheLast) {
  Runtime rt;
  float value = 0;
  int loopsSeen = 0, completes = 0;
  Tween t = FloatTween(rt, value, 0.25).SetLoops(3, LoopType::Restart).OnLoop([&] { ++loopsSeen; }).OnComplete([&] {
    ++completes;
  });
  Frames(rt, 20);  // 1/3 s: a third into the second loop
  // 1/3 s is one loop of 0.25 s plus 0.083 s, a third of the next.
  EXPECT_EQ(loopsSeen, 1);
  EXPECT_EQ(t.CompletedLoops(), 1);
  EXPECT_NEAR(value, 1.0f / 3, 1e-4f);
  EXPECT_EQ(completes, 0);
  Frames(rt, 25);  // 0.75 s
  // The loop callback also runs for the last loop, so three loops give three calls, and then the
  // completion. The value stays at the end instead of jumping back to 0.
  EXPECT_EQ(loopsSeen, 3);
  EXPECT_EQ(completes, 1);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FALSE(t.IsActive());
  Frames(rt, 60);
  EXPECT_EQ(loopsSeen, 3);
  EXPECT_EQ(completes, 1);
}

TEST(TweenLoops, YoyoPlaysBackwardsOnEverySecondLoop) {
  Runtime rt;
  float two = 0, three = 0;
  int twoDone = 0, threeDone = 0, twoLoops = 0;
  FloatTween(rt, two, 0.5).SetLoops(2, LoopType::Yoyo).OnLoop([&] { ++twoLoops; }).OnComplete([&] { ++twoDone; });
  FloatTween(rt, three, 0.5).SetLoops(3, LoopType::Yoyo).OnComplete([&] { ++threeDone; });
  Frames(rt, 15);
  EXPECT_NEAR(two, 0.5f, 1e-4f);
  Frames(rt, 15);
  EXPECT_NEAR(two, 1.0f, 1e-4f);
  EXPECT_EQ(twoLoops, 1);
  Frames(rt, 15);  // halfway back
  EXPECT_NEAR(two, 0.5f, 1e-4f);
  // Both tweens are in their second loop here, so they agree; they part when one stops at 0 and
  // the other plays forwards a third time.
  EXPECT_NEAR(three, 0.5f, 1e-4f);
  Frames(rt, 15);
  EXPECT_FLOAT_EQ(two, 0.0f);  // an even number of yoyo loops ends at the start
  EXPECT_EQ(twoLoops, 2);
  EXPECT_EQ(twoDone, 1);
  EXPECT_EQ(threeDone, 0);
  Frames(rt, 30);
  EXPECT_FLOAT_EQ(three, 1.0f);
  EXPECT_EQ(threeDone, 1);
  Frames(rt, 30);
  EXPECT_EQ(twoDone, 1);
  EXPECT_EQ(threeDone, 1);
}

TEST(TweenLoops, YoyoMirrorsTheEaseInTime) {
  Runtime rt;
  float value = 0;
  FloatTween(rt, value, 1.0).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
  Frames(rt, 75);  // a quarter into the way back: InQuad at 0.75
  EXPECT_NEAR(value, 0.5625f, 1e-4f);
}

TEST(TweenLoops, EndlessLoopsNeverCompleteUntilKilled) {
  Runtime rt;
  float value = 0;
  int loops = 0, completes = 0;
  Tween t = FloatTween(rt, value, 0.1).SetLoops(-1).OnLoop([&] { ++loops; }).OnComplete([&] { ++completes; });
  // 123 frames are 2.05 s: 20 loops of 0.1 s and half of the next.
  Frames(rt, 123);
  EXPECT_EQ(loops, 20);
  EXPECT_EQ(t.CompletedLoops(), 20);
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(t.IsActive());
  EXPECT_NEAR(value, 0.5f, 1e-3f);
  // Completing an endless tween puts it on the end value of a loop and runs the completion once.
  // The second Kill(true) finds it ended and must not complete it again.
  t.Kill(true);
  EXPECT_EQ(completes, 1);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  Frames(rt, 10);
  EXPECT_EQ(completes, 1);
}

// Each loop begins where the one before ended. 45 frames are one and a half loops, giving 1.5, and
// three loops end at 3 instead of 1.
TEST(TweenLoops, IncrementalLoopsKeepAdding) {
  Runtime rt;
  float value = 0;
  FloatTween(rt, value, 0.5).SetLoops(3, LoopType::Incremental);
  Frames(rt, 45);
  EXPECT_NEAR(value, 1.5f, 1e-4f);
  Frames(rt, 60);
  EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST(TweenLoops, ALongFrameCanFinishSeveralLoops) {
  Runtime rt;
  float value = 0;
  int loops = 0, completes = 0;
  FloatTween(rt, value, 0.1).SetLoops(5).OnLoop([&] { ++loops; }).OnComplete([&] { ++completes; });
  // 0.35 s crosses three loop ends in a single frame, and the callback runs for each of them. The
  // half loop left over carries into the value.
  rt.Frame(0.35);
  EXPECT_EQ(loops, 3);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
  // Far more time than the two remaining loops need; the surplus adds no loops and no second
  // completion.
  rt.Frame(5.0);
  EXPECT_EQ(loops, 5);
  EXPECT_EQ(completes, 1);
  EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST(TweenKill, KillTargetWithoutCompletingLeavesValuesAndRunsNoCallback) {
  Runtime rt;
  auto& panel = rt.CreateObject("panel");
  auto& image = panel.AddComponent<engine::ui::Image>();
  image.SetFillAmount(0);
  auto& other = rt.CreateObject("other");
  int callbacks = 0;
  auto& tw = rt.TweenSystem();
  tw.LocalMove(panel, {10, 0, 0}, 1.0).OnComplete([&] { ++callbacks; });
  tw.Scale(panel, 2.0f, 1.0).OnComplete([&] { ++callbacks; });
  engine::ui::Fill(tw, image, 1.0f, 1.0).OnComplete([&] { ++callbacks; });
  tw.DelayedCall(0.75, [&] { ++callbacks; }).SetTarget(panel);
  Tween otherMove = tw.LocalMove(other, {0, 5, 0}, 1.0);
  Frames(rt, 30);
  // Targeting the object covers the move, the scale, the fill on its Image component and the
  // delayed call tied to it by SetTarget.
  EXPECT_EQ(tw.ActiveCount(panel.Handle()), 4u);

  // Returns how many tweens it ended, so the repeated call below gives 0. The values stay where
  // 0.5 s had brought them: position 5, scale 1.5, fill 0.5.
  EXPECT_EQ(tw.KillTarget(panel), 4);
  EXPECT_EQ(tw.ActiveCount(panel.Handle()), 0u);
  EXPECT_EQ(tw.KillTarget(panel), 0);
  ExpectVec3Near(panel.Local().localPosition, {5, 0, 0});
  Frames(rt, 60);
  ExpectVec3Near(panel.Local().localPosition, {5, 0, 0});
  ExpectVec3Near(panel.Local().localScale, {1.5f, 1.5f, 1.5f});
  EXPECT_NEAR(image.FillAmount(), 0.5f, 1e-4f);
  EXPECT_EQ(callbacks, 0);
  // The other object's move was left alone and finished during the 90 frames.
  ExpectVec3Near(other.Local().localPosition, {0, 5, 0});
  EXPECT_FALSE(otherMove.IsActive());
}

TEST(TweenKill, KillTargetCompletingJumpsToTheEndAndCompletesOnce) {
  Runtime rt;
  auto& panel = rt.CreateObject("panel");
  auto& label = panel.AddComponent<engine::ui::Label>("hi");
  int completes = 0, calls = 0;
  auto& tw = rt.TweenSystem();
  tw.LocalMove(panel, {10, 0, 0}, 1.0).OnComplete([&] { ++completes; });
  tw.LocalMove(panel, {0, 0, 4}, 1.0).SetDelay(5).SetRelative().OnComplete([&] { ++completes; });  // not begun
  engine::ui::ColorTo(tw, label, Color{1, 0, 0, 1}, 1.0).OnComplete([&] { ++completes; });
  tw.Scale(panel, 3.0f, 1.0).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completes; });
  tw.DelayedCall(10, [&] { ++calls; }).SetTarget(panel);
  Frames(rt, 15);
  // All five end here, including the move still waiting out its delay. Four of them count in
  // completes, and the delayed call counts in calls.
  EXPECT_EQ(tw.KillTarget(panel.Handle(), true), 5);
  EXPECT_EQ(completes, 4);
  EXPECT_EQ(calls, 1);  // a completed delayed call runs its call
  // The second move, relative and not begun, starts from where the first one left the object.
  ExpectVec3Near(panel.Local().localPosition, {10, 0, 4});
  ExpectVec3Near(panel.Local().localScale, {1, 1, 1});  // two yoyo loops end at the start
  EXPECT_EQ(label.GetColor(), (Color{1, 0, 0, 1}));
  Frames(rt, 120);
  EXPECT_EQ(completes, 4);
  EXPECT_EQ(calls, 1);
}

// Two components of the same type on one object show that the match is by component instance, not
// by type or by owner.
TEST(TweenKill, AComponentTargetKillsOnlyThatComponentsTweens) {
  Runtime rt;
  auto& panel = rt.CreateObject("panel");
  auto& a = panel.AddComponent<engine::ui::Image>();
  auto& b = panel.AddComponent<engine::ui::Image>();
  auto& tw = rt.TweenSystem();
  Tween fa = engine::ui::Fade(tw, a, 0, 1.0);
  Tween fb = engine::ui::Fade(tw, b, 0, 1.0);
  Tween move = tw.Move(panel, {1, 1, 1}, 1.0);
  EXPECT_EQ(tw.KillTarget(a), 1);
  EXPECT_FALSE(fa.IsActive());
  EXPECT_TRUE(fb.IsActive());
  EXPECT_TRUE(move.IsActive());
  EXPECT_EQ(tw.ActiveCount(engine::ComponentRefBase(&b)), 1u);
  // What remains is b's fade and the object's move.
  EXPECT_EQ(tw.ActiveCount(), 2u);
  EXPECT_EQ(tw.KillAll(), 2);
  EXPECT_EQ(tw.ActiveCount(), 0u);
}

TEST(TweenKill, DelayedCallsAreKilledByHandleAndByTarget) {
  Runtime rt;
  auto& owner = rt.CreateObject("owner");
  auto& dial = owner.AddComponent<Dial>();
  std::vector<std::string> calls;
  auto& tw = rt.TweenSystem();
  Tween byHandle = tw.DelayedCall(0.1, [&] { calls.push_back("handle"); });
  tw.DelayedCall(0.1, [&] { calls.push_back("object"); }).SetTarget(owner);
  tw.DelayedCall(0.1, [&] { calls.push_back("component"); }).SetTarget(dial);
  tw.DelayedCall(0.1, [&] { calls.push_back("kept"); });
  Tween repeating = tw.DelayedCall(0.1, [&] { calls.push_back("repeat"); }).SetLoops(-1);
  byHandle.Kill();
  // Killing by component comes first, so the owner has one call left to kill. In the other order,
  // killing by owner would take both, and the component kill would find none.
  EXPECT_EQ(tw.KillTarget(dial), 1);
  EXPECT_EQ(tw.KillTarget(owner), 1);
  Frames(rt, 25);
  // 25 frames are about 0.417 s: one "kept" call and repeats at 0.1, 0.2, 0.3 and 0.4 s. "kept" is
  // first because it was created before the repeating call due in the same frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"kept", "repeat", "repeat", "repeat", "repeat"}));
  repeating.Kill();
  Frames(rt, 25);
  EXPECT_EQ(calls.size(), 5u);
}

TEST(TweenHandle, StaysSafeAfterTheTweenEnded) {
  // Declared outside the inner block, so that the handle lives longer than the runtime that made
  // its tween.
  Tween outlived;
  {
    Runtime rt;
    float value = 0;
    int completes = 0;
    Tween t = FloatTween(rt, value, 0.1).OnComplete([&] { ++completes; });
    Frames(rt, 10);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(static_cast<bool>(t));
    Frames(rt, 10);  // the ended tween has been dropped by now
    // Every call on an ended tween is harmless and does nothing.
    t.SetEase(Ease::OutBack).SetDelay(1).SetLoops(-1).SetIndependent().From(0.5f).OnComplete([&] { ++completes; });
    t.Kill(true);
    t.Pause().Play();
    EXPECT_FALSE(t.IsStarted());
    // An ended tween reports 0 completed loops; its count is not kept for the handle.
    EXPECT_EQ(t.CompletedLoops(), 0);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(completes, 1);
    // Ten seconds long, so it is still active when the block ends and the runtime is destroyed.
    outlived = FloatTween(rt, value, 10);
    EXPECT_TRUE(outlived.IsActive());
  }
  // Its runtime is gone.
  EXPECT_FALSE(outlived.IsActive());
  outlived.Kill(true);
  Runtime other;
  EXPECT_FALSE(outlived.IsActive());  // ids are never reused by another runtime
  outlived.SetEase(Ease::Linear).Kill();
  EXPECT_FALSE(Tween().IsActive());
  // Calls on the stale handle and on the empty one started nothing in the new runtime.
  EXPECT_EQ(other.TweenSystem().ActiveCount(), 0u);
}

// Covers three ways of being tied to a target: a component set with SetTarget, an object set with
// SetTarget, and the object a property tween moves.
TEST(TweenTarget, ADestroyedTargetEndsItsTweensSilently) {
  std::vector<std::string> log;
  Runtime rt;
  auto& holder = rt.CreateObject("holder");
  auto& dial = holder.AddComponent<Dial>(&log);
  auto& mover = rt.CreateObject("mover");
  auto& tw = rt.TweenSystem();
  Tween value = tw.Value([&dial] { return dial.Get(); }, [&dial](float v) { dial.Set(v); }, 1.0f, 1.0)
                    .SetTarget(dial)
                    .OnUpdate([&] { log.push_back("update"); })
                    .OnComplete([&] { log.push_back("complete"); });
  Tween call = tw.DelayedCall(0.5, [&] { log.push_back("call"); }).SetTarget(holder);
  Tween move = tw.Move(mover, {1, 2, 3}, 1.0).OnComplete([&] { log.push_back("moved"); });
  Frames(rt, 6);
  EXPECT_EQ(std::count(log.begin(), log.end(), "set"), 6);
  log.clear();

  rt.Destroy(holder);
  EXPECT_FALSE(value.IsActive());  // at once, though the object lives to the end of the frame
  EXPECT_FALSE(call.IsActive());
  rt.Destroy(mover);
  // Long enough for the delayed call and both tweens to have come due, had they survived.
  Frames(rt, 60);
  // The streamed part is evaluated when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(tw.ActiveCount(), 0u);
}

TEST(TweenTarget, DestroyedDuringTheFrameBeforeTheTweenStep) {
  std::vector<std::string> log;
  Runtime rt;
  auto& holder = rt.CreateObject("holder");
  auto& dial = holder.AddComponent<Dial>(&log);
  auto& killer = rt.CreateObject("killer").AddComponent<enginetest::Probe>(nullptr, "k");
  int frames = 0;
  killer.hook = [&](enginetest::Probe& p, const std::string& what) {
    // The counter goes up on "frame" calls alone, because && stops before it for other calls. It
    // passes 3 once, so the component is destroyed once.
    if (what == "frame" && ++frames == 3) p.RT().Destroy(dial);  // frame step 6, before the tweens
  };
  rt.TweenSystem()
      .Value([&dial] { return dial.Get(); }, [&dial](float v) { dial.Set(v); }, 1.0f, 1.0)
      .SetTarget(dial)
      .OnComplete([&] { log.push_back("complete"); });
  Frames(rt, 2);
  // Two frames, two writes. The third frame destroys the component before the tween step, so the
  // count stays at 2.
  EXPECT_EQ(log.size(), 2u);
  Frames(rt, 60);
  EXPECT_EQ(log.size(), 2u);
}

// The callback destroys the owner of the tween that is being advanced. Everything after it in that
// step must be skipped: 30 frames would otherwise bring more updates, three loop calls and a
// completion.
TEST(TweenTarget, TargetDestroyedByItsOwnCallbackGetsNoFurtherCalls) {
  std::vector<std::string> log;
  Runtime rt;
  auto& holder = rt.CreateObject("holder");
  auto& image = holder.AddComponent<engine::ui::Image>();
  engine::ui::Fill(rt.TweenSystem(), image, 0.0f, 0.1)
      .SetLoops(3)
      .OnUpdate([&] {
        log.push_back("update");
        rt.Destroy(holder);
      })
      .OnLoop([&] { log.push_back("loop"); })
      .OnComplete([&] { log.push_back("complete"); });
  Frames(rt, 30);
  EXPECT_EQ(log, std::vector<std::string>{"update"});
}

TEST(TweenCallbacks, ACompletionCallbackStartsATweenThatRunsFromTheNextFrame) {
  Runtime rt;
  float a = 0, b = 0;
  Tween second;
  // The second tween is created in the middle of the tween step, yet b is still 0 after that
  // frame. Its four frames start with the next one, 0.25 each.
  FloatTween(rt, a, 2 * kFrame).OnComplete([&] { second = FloatTween(rt, b, 4 * kFrame); });
  Frames(rt, 2);
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_TRUE(second.IsActive());
  EXPECT_EQ(b, 0.0f);
  rt.Frame(kFrame);
  EXPECT_NEAR(b, 0.25f, 1e-4f);
  Frames(rt, 3);
  EXPECT_FLOAT_EQ(b, 1.0f);
}

TEST(TweenCallbacks, CallbacksKillOtherTweensAndThemselves) {
  Runtime rt;
  float a = 0, self = 0, later = 0, earlier = 0;
  int selfCompletes = 0, laterCompletes = 0;
  Tween laterTween;
  Tween earlierTween = FloatTween(rt, earlier, 1.0);
  Tween selfTween;
  // The handle is declared first because the callback captures it by reference and reads it when
  // it runs, after the assignment. laterTween below works the same way.
  selfTween = FloatTween(rt, self, 1.0).OnUpdate([&] { selfTween.Kill(true); }).OnComplete([&] { ++selfCompletes; });
  // Tweens advance in creation order. By the time this callback runs, earlierTween has made its
  // step of 1/60, while laterTween has not had its turn and stays at 0.
  FloatTween(rt, a, 1.0).OnUpdate([&] {
    laterTween.Kill();
    earlierTween.Kill();
  });
  laterTween = FloatTween(rt, later, 1.0).OnComplete([&] { ++laterCompletes; });
  rt.Frame(kFrame);
  EXPECT_FLOAT_EQ(self, 1.0f);
  EXPECT_EQ(selfCompletes, 1);
  EXPECT_EQ(later, 0.0f);  // killed before its turn in the same step
  EXPECT_NEAR(earlier, 1.0f / 60, 1e-5f);
  Frames(rt, 70);
  EXPECT_NEAR(earlier, 1.0f / 60, 1e-5f);
  EXPECT_EQ(later, 0.0f);
  EXPECT_EQ(laterCompletes, 0);
  EXPECT_EQ(selfCompletes, 1);
  EXPECT_FLOAT_EQ(a, 1.0f);
}

// Three moves and the driver make four completions. KillAll(true) also completes the driver from
// inside its own update callback, whose completion calls KillAll(true) again; no tween may be
// completed twice by these nested calls.
TEST(TweenCallbacks, KillAllAndKillTargetFromCallbacksCompleteEachTweenOnce) {
  Runtime rt;
  auto& obj = rt.CreateObject("o");
  int completes = 0;
  auto& tw = rt.TweenSystem();
  for (int i = 0; i < 3; ++i) tw.LocalMove(obj, {1, 0, 0}, 1.0).OnComplete([&] { ++completes; });
  float v = 0;
  FloatTween(rt, v, 1.0)
      .OnUpdate([&] {
        tw.KillTarget(obj, true);
        tw.KillAll(true);
      })
      .OnComplete([&] {
        ++completes;
        tw.KillAll(true);  // nested: nothing left to complete
      });
  rt.Frame(kFrame);
  EXPECT_EQ(completes, 4);
  EXPECT_EQ(tw.ActiveCount(), 0u);
  Frames(rt, 70);
  EXPECT_EQ(completes, 4);
}

TEST(TweenCallbacks, ManyTweensStartedInsideCallbacksRunAndChainSafely) {
  Runtime rt;
  // Sized once and not resized afterwards, because the tweens keep references to its elements.
  std::vector<float> values(300, 0.0f);
  float driver = 0;
  int made = 0;
  FloatTween(rt, driver, 0.1).OnUpdate([&] {
    // Three bursts of 100, each growing the tween list while it is being advanced.
    for (int i = 0; i < 100 && made < 300; ++i, ++made) {
      float& v = values[made];
      // Capturing v by reference refers to the vector element, not to the loop's local name, so it
      // is still valid when the completion runs. Each element goes 0 to 1 in three frames, then 1
      // to 2 in three more.
      FloatTween(rt, v, 0.05).OnComplete([&rt, &v] { FloatTween(rt, v, 0.05, 2.0f); });
    }
  });
  Frames(rt, 3);
  EXPECT_EQ(made, 300);
  // The last burst is made in frame 3 and needs six frames, so 15 frames in all leave room to
  // spare.
  Frames(rt, 12);
  for (float v : values) EXPECT_FLOAT_EQ(v, 2.0f);
  EXPECT_EQ(rt.TweenSystem().ActiveCount(), 0u);
}

// The 100 value tweens were created before the driver and have already advanced when its callback
// clears the list. The driver itself and the 50 tweens just added go too, and no completion runs.
TEST(TweenCallbacks, ClearFromInsideACallbackDropsEverythingSafely) {
  Runtime rt;
  std::vector<float> values(100, 0.0f);
  float driver = 0;
  int updates = 0, completes = 0;
  for (float& v : values) FloatTween(rt, v, 0.05).OnComplete([&] { ++completes; });
  FloatTween(rt, driver, 0.1).OnUpdate([&] {
    ++updates;
    for (int i = 0; i < 50; ++i) FloatTween(rt, driver, 1.0);
    rt.TweenSystem().Clear();
  });
  Frames(rt, 10);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(rt.TweenSystem().ActiveCount(), 0u);
  // One frame of a 0.05 s tween is (1/60) / 0.05 = 1/3.
  for (float v : values) EXPECT_NEAR(v, 1.0f / 3, 1e-4f);  // they had advanced one frame before the clear
}

TEST(TweenCallbacks, ACallbackMayReplaceItself) {
  Runtime rt;
  float v = 0;
  int first = 0, second = 0;
  Tween t;
  t = FloatTween(rt, v, 0.5).OnUpdate([&] {
    ++first;
    // Replaces the callback while it is running, so the tween system must keep the old one alive
    // until it returns. The new one takes over from the next frame: one call to the first and two
    // to the second.
    t.OnUpdate([&] { ++second; });
  });
  Frames(rt, 3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST(TweenValue, FloatVec3AndColorThroughGetterAndSetter) {
  Runtime rt;
  float f = 2;
  Vec3 p{1, 1, 1};
  Color c{0, 0, 0, 0};
  int getterCalls = 0;
  auto& tw = rt.TweenSystem();
  tw.Value(
      [&] {
        ++getterCalls;
        return f;
      },
      [&](float v) { f = v; }, 4.0f, 1.0);
  tw.Value([&] { return p; }, [&](const Vec3& v) { p = v; }, Vec3{3, -1, 5}, 1.0);
  tw.Value([&] { return c; }, [&](const Color& v) { c = v; }, Color{1, 0.5f, 0.25f, 1}, 1.0);
  // Halfway, each channel is the mean of its start and end: 2 to 4 gives 3, and the vector's y
  // from 1 to -1 gives 0.
  Frames(rt, 30);
  EXPECT_NEAR(f, 3.0f, 1e-4f);
  ExpectVec3Near(p, {2, 0, 3});
  EXPECT_NEAR(c.r, 0.5f, 1e-4f);
  EXPECT_NEAR(c.g, 0.25f, 1e-4f);
  EXPECT_NEAR(c.b, 0.125f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
  Frames(rt, 30);
  EXPECT_FLOAT_EQ(f, 4.0f);
  ExpectVec3Near(p, {3, -1, 5}, 1e-6f);
  EXPECT_EQ(c, (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(getterCalls, 1);  // read once, when it began
}

// Relative adds the target to the start: 10 + 5 = 15. From() without a value swaps the ends, so 0
// becomes the start and the current 10 the end. From(0) replaces the start and keeps the target of
// 20.
TEST(TweenValue, RelativeAndFromStarts) {
  Runtime rt;
  float rel = 10, rev = 10, from = 10;
  FloatTween(rt, rel, 1.0, 5.0f).SetRelative();
  FloatTween(rt, rev, 1.0, 0.0f).From();
  FloatTween(rt, from, 1.0, 20.0f).From(0.0f);
  EXPECT_FLOAT_EQ(rev, 0.0f);  // set at once
  EXPECT_FLOAT_EQ(from, 0.0f);
  Frames(rt, 30);
  EXPECT_NEAR(rel, 12.5f, 1e-4f);
  EXPECT_NEAR(rev, 5.0f, 1e-4f);
  EXPECT_NEAR(from, 10.0f, 1e-4f);
  Frames(rt, 30);
  EXPECT_FLOAT_EQ(rel, 15.0f);
  EXPECT_FLOAT_EQ(rev, 10.0f);
  EXPECT_FLOAT_EQ(from, 20.0f);
}

TEST(TweenValue, FromOfTheWrongKindIsAProgrammerError) {
  std::vector<std::string> messages;
  // The handler records the message so the test can count it. The previous one is put back after
  // the inner block, once the runtime is gone, so that later tests are not affected.
  auto previous =
      engine::SetAssertHandler([&](const std::string& message, const char*, int) { messages.push_back(message); });
  {
    Runtime rt;
    float v = 0;
    // A Vec3 start on a float tween raises one assertion and leaves the variable unchanged.
    FloatTween(rt, v, 1.0).From(Vec3{1, 2, 3});
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(v, 0.0f);
  }
  engine::SetAssertHandler(previous);
}

TEST(TweenProperties, MoveRotateAndScaleObjects) {
  Runtime rt;
  auto& parent = rt.CreateObject("parent");
  parent.SetLocalPosition({10, 0, 0});
  auto& child = rt.CreateObject("child", &parent);
  auto& spinner = rt.CreateObject("spinner");
  auto& tw = rt.TweenSystem();
  tw.Move(child, {12, 4, 0}, 0.5);
  tw.LocalRotate(parent, {0, 90, 0}, 0.5).SetDelay(0.5);  // after the move, so the world target is reached
  tw.Scale(spinner, Vec3{2, 3, 4}, 0.5);
  // The turn has to be interpolated as angles: as orientations, 0 and 360 degrees are the same and
  // nothing would move. A quarter of the time gives 90 degrees.
  Tween spin = tw.LocalRotate(spinner, {0, 0, 360}, 1.0).SetLoops(-1);
  Frames(rt, 15);
  // Move takes a world position. The child starts at (10, 0, 0) through its parent, so halfway it
  // is at (11, 2, 0) in the world and (1, 2, 0) locally.
  ExpectVec3Near(child.WorldPosition(), {11, 2, 0});
  ExpectVec3Near(child.Local().localPosition, {1, 2, 0});
  ExpectVec3Near(spinner.Local().localScale, {1.5f, 2, 2.5f});
  ExpectSameRotation(spinner.Local().localRotation, {0, 0, 90});
  Frames(rt, 15);
  ExpectVec3Near(child.WorldPosition(), {12, 4, 0});
  Frames(rt, 30);
  ExpectSameRotation(parent.Local().localRotation, {0, 90, 0});
  // The child's local (2, 4, 0) turned 90 degrees about y becomes (0, 4, -2); adding the parent's
  // x of 10 gives this position.
  ExpectVec3Near(child.WorldPosition(), {10, 4, -2});  // the child turned with its parent
  EXPECT_TRUE(spin.IsActive());

  auto& world = rt.CreateObject("world", &parent);
  // The parent is already turned by 90 degrees, so a world target of 180 differs from the local
  // rotation that reaches it.
  tw.Rotate(world, {0, 180, 0}, 0.5);
  Frames(rt, 30);
  ExpectSameRotation(world.WorldRotation(), {0, 180, 0});
}

TEST(TweenProperties, UiFillScrollColourFadeAndAnchoredPosition) {
  Runtime rt;
  auto& obj = rt.CreateObject("ui");
  auto& image = obj.AddComponent<engine::ui::Image>();
  auto& label = obj.AddComponent<engine::ui::Label>("score");
  auto& scroll = obj.AddComponent<engine::ui::ScrollView>();
  auto& rect = obj.AddComponent<engine::ui::UiRect>();
  image.SetFillAmount(0);
  auto& tw = rt.TweenSystem();
  engine::ui::Fill(tw, image, 1.0f, 1.0).SetEase(Ease::OutBack);  // overshoots; the image clamps
  engine::ui::Scroll(tw, scroll, 1.0f, 0.0f, 1.0);
  engine::ui::ColorTo(tw, label, Color{1, 1, 1, 1}, 1.0);
  engine::ui::Fade(tw, image, 0.0f, 1.0);
  engine::ui::MoveAnchored(tw, rect, {200, -100}, 1.0);
  Frames(rt, 30);
  EXPECT_NEAR(scroll.HorizontalPosition(), 0.5f, 1e-4f);
  EXPECT_NEAR(scroll.VerticalPosition(), 0.5f, 1e-4f);
  EXPECT_NEAR(label.GetColor().r, 0.5f, 1e-4f);
  // The label's alpha is 1 at both ends, so it holds while the colour changes.
  EXPECT_NEAR(label.GetColor().a, 1.0f, 1e-4f);
  EXPECT_NEAR(image.GetColor().a, 0.5f, 1e-4f);
  // Fade changes alpha alone; the image's red stays at 1.
  EXPECT_NEAR(image.GetColor().r, 1.0f, 1e-4f);
  EXPECT_NEAR(rect.AnchoredPosition().x, 100.0f, 1e-3f);
  EXPECT_NEAR(rect.AnchoredPosition().y, -50.0f, 1e-3f);
  float maxFill = 0;
  // Looks at each frame because the overshoot happens on the way. The final value is 1 with or
  // without clamping and would not show it.
  for (int i = 0; i < 30; ++i) {
    rt.Frame(kFrame);
    maxFill = std::max(maxFill, image.FillAmount());
  }
  EXPECT_FLOAT_EQ(maxFill, 1.0f);
  EXPECT_FLOAT_EQ(image.FillAmount(), 1.0f);
  EXPECT_EQ(label.GetColor(), Color::White());
  EXPECT_FLOAT_EQ(image.GetColor().a, 0.0f);
}

TEST(TweenValue, IntegersRoundHalvesAwayFromZeroAndChangeOnlyWhenTheyDo) {
  struct Case {
    int from, to;
    std::vector<int> seen;  // at half-second frames of a two-second linear tween
  };
  const Case cases[] = {
      {0, 2, {1, 1, 2}},      // 0.5 rounds up, 1.0 is no change, then 1.5 and 2 give 2
      {0, -2, {-1, -1, -2}},  // halves away from zero below it too
      {10, 10, {}},           // no change, no call
      {0, 100, {25, 50, 75, 100}},
  };
  for (const Case& c : cases) {
    Runtime rt;
    std::vector<int> seen;
    int value = c.from;
    // Stores the value and records it in one expression, so seen holds one entry for each setter
    // call.
    rt.TweenSystem().Value([&] { return value; }, [&](int v) { seen.push_back(value = v); }, c.to, 2.0);
    Frames(rt, 4, 0.5);
    // Two frames after the end, which would show a late or repeated call.
    Frames(rt, 2, 0.5);
    // Folds equal neighbours in the expected list, since the setter runs when the rounded value
    // changes: {1, 1, 2} becomes {1, 2}.
    std::vector<int> deduped;
    for (int v : c.seen)
      if (deduped.empty() || deduped.back() != v) deduped.push_back(v);
    EXPECT_EQ(seen, deduped) << c.from << " to " << c.to;
    EXPECT_EQ(value, c.to);
  }
}

TEST(TweenProperties, RotatingTheShortWayCrossesZeroInsteadOfGoingRound) {
  Runtime rt;
  auto& longWay = rt.CreateObject("long");
  auto& shortWay = rt.CreateObject("short");
  longWay.SetLocalRotation(engine::Quat::FromEuler({0, 350, 0}));
  shortWay.SetLocalRotation(engine::Quat::FromEuler({0, 350, 0}));
  // Goes by the angles as written, from 350 down to 10, so halfway it is at 180. The short way is
  // 20 degrees through 360, which halfway is the same as 0.
  rt.TweenSystem().Rotate(longWay, {0, 10, 0}, 1.0);
  rt.TweenSystem().RotateShortWay(shortWay, {0, 10, 0}, 1.0);
  Frames(rt, 30);
  ExpectSameRotation(shortWay.WorldRotation(), {0, 0, 0});
  ExpectSameRotation(longWay.WorldRotation(), {0, 180, 0});
  Frames(rt, 30);
  ExpectSameRotation(shortWay.WorldRotation(), {0, 10, 0});
}

TEST(TweenProperties, AShakeStaysWithinItsStrengthRepeatsWithTheSeedAndComesBackToRest) {
  // Each run gets a runtime of its own, so the random sequence depends on the seed alone and not
  // on runs before it.
  auto shake = [](std::uint64_t seed, float randomness) {
    Runtime::Options options;
    options.seed = seed;
    Runtime rt(std::move(options));
    auto& rect = rt.CreateObject("badge").AddComponent<engine::ui::UiRect>();
    rect.SetAnchoredPosition({100, 50});
    engine::ui::ShakeAnchored(rt.TweenSystem(), rect, 1.0, 20.0f, 10, randomness);
    std::vector<engine::ui::Vec2> path;
    // One frame more than the 1 s shake needs, so the last sample is taken after its end.
    for (int i = 0; i < 61; ++i) {
      rt.Frame(kFrame);
      path.push_back(rect.AnchoredPosition());
    }
    return path;
  };
  const auto path = shake(7, 90);
  float largest = 0;
  // Measures the straight distance from the rest position (100, 50), so the strength limits both
  // axes together and not each one separately.
  for (const auto& p : path) largest = std::max(largest, std::hypot(p.x - 100, p.y - 50));
  EXPECT_GT(largest, 5.0f) << "it does move";
  EXPECT_LE(largest, 20.0f + 1e-3f);
  // Compared exactly: the shake has to restore the rest position itself, not come close to it.
  EXPECT_EQ(path.back().x, 100);
  EXPECT_EQ(path.back().y, 50);
  const auto again = shake(7, 90);
  // Equal seeds must match exactly on every frame, so there is no tolerance.
  for (std::size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i].x, again[i].x) << i;
  const auto other = shake(8, 90);
  bool differs = false;
  for (std::size_t i = 0; i < path.size(); ++i) differs = differs || path[i].x != other[i].x;
  EXPECT_TRUE(differs) << "another seed, another shake";

  // Without randomness every offset lies on one line through the rest position.
  const auto line = shake(7, 0);
  const engine::ui::Vec2 first{line[5].x - 100, line[5].y - 50};
  // The cross product of two offsets is zero when they lie on one line. The tolerance is wider
  // here because the product multiplies lengths of up to 20.
  for (const auto& p : line) EXPECT_NEAR(first.x * (p.y - 50) - first.y * (p.x - 100), 0.0f, 1e-2f);
}

}  // namespace
