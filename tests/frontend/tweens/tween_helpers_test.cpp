/*
 * Checks two tween components, one that animates a UI panel and one that animates a plain object's
 * transform, by showing objects and stepping the runtime frame by frame. The animated object is
 * created inactive, given its component and field values, and only then activated, because
 * activation applies the start values and begins the tweens. Sixty frames make one second, so 15
 * frames are a quarter of a one-second slide. The time scale stays 0, so a tween that followed
 * game time would stand still.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/tweens/panel_tween_manager.h"
#include "frontend/tweens/transform_tweener.h"
#include "platform/media/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_rect.h"
#include "presentation/hud_fixture.h"
#include "presentation/sound_controller.h"

namespace taxitest {
namespace {

using taxi::PanelFx1::TweenManager;
using taxi::TweenLibraries::TransformTweener;

// A paused game (time scale 0): every helper runs on real time.
class TweenHelpers : public ::testing::Test {
 public:
  TweenHelpers() : rt_(Options(trace_)) { rt_.SetTimeScale(0); }
  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt_.Frame(kFrame);
  }
  // Hands back the element inactive, so a test can set the tween's fields before the first
  // showing. Its place is (40, 7), so an unwanted move on either axis can be noticed.
  engine::SceneObject& Element(const std::string& name = "Panel") {
    engine::SceneObject& o = rt_.CreateObject(name, nullptr, false);
    o.AddComponent<engine::ui::UiRect>(engine::ui::Vec2{0.5f, 0.5f}, engine::ui::Vec2{0.5f, 0.5f},
                                       engine::ui::Vec2{0.5f, 0.5f}, engine::ui::Vec2{40, 7},
                                       engine::ui::Vec2{100, 100});
    return o;
  }
  static engine::ui::Vec2 At(engine::SceneObject& o) {
    return o.GetComponent<engine::ui::UiRect>()->AnchoredPosition();
  }

  // Declared before the runtime because the runtime's options hold its address: members are built
  // in this order and destroyed in reverse, so the recorder outlives the runtime.
  Recorder trace_;
  engine::Runtime rt_;
};

TEST_F(TweenHelpers, TheDefaultElementSlidesFromStartYToEndYInOneSecondLinearly) {
  engine::SceneObject& panel = Element();
  auto& fx = panel.AddComponent<TweenManager>();
  fx.startY = -500;
  fx.endY = 100;
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    panel.SetActive(true);
    // Read before a frame has run, so the activation itself has to set the start value. In the
    // second pass it must also replace the 100 left by the first.
    EXPECT_FLOAT_EQ(At(panel).y, -500);
    EXPECT_FLOAT_EQ(At(panel).x, 40) << "x is not animated";
    for (int quarter = 1; quarter <= 4; ++quarter) {
      Frames(15);
      // The slide covers 600 units, so the quarters land on -350, -200, -50 and 100. Out-quad
      // easing, for comparison, would already be at -237.5 after the first.
      EXPECT_NEAR(At(panel).y, -500 + 600 * quarter / 4.0f, 0.01f) << quarter;
      EXPECT_FLOAT_EQ(At(panel).x, 40);
    }
    Frames(30);
    EXPECT_FLOAT_EQ(At(panel).y, 100);
    EXPECT_EQ(rt_.TweenSystem().ActiveCount(panel.Handle()), 0u);
    panel.SetActive(false);
  }
}

TEST_F(TweenHelpers, ShowingAnElementAgainMidAnimationStartsOverFromTheStartValues) {
  engine::SceneObject& panel = Element();
  auto& fx = panel.AddComponent<TweenManager>();
  fx.isX = true;
  fx.startX = 0;
  fx.endX = 300;
  fx.startY = -500;
  fx.endY = 100;
  fx.isRotate = true;
  fx.startYr = 0;
  fx.endYr = 90;
  panel.SetActive(true);
  Frames(30);
  ASSERT_NEAR(At(panel).y, -200, 0.01f);
  panel.SetActive(false);
  panel.SetActive(true);
  EXPECT_FLOAT_EQ(At(panel).x, 0);
  EXPECT_FLOAT_EQ(At(panel).y, -500);
  EXPECT_NEAR(panel.Local().localRotation.ToEuler().y, 0, 1e-3f);
  // All three tweens are exactly halfway again, at 150, -200 and 45 degrees. Had the progress of
  // the interrupted run been kept, y would already be at 100.
  Frames(30);
  EXPECT_NEAR(At(panel).x, 150, 0.01f);
  EXPECT_NEAR(At(panel).y, -200, 0.01f);
  EXPECT_NEAR(panel.Local().localRotation.ToEuler().y, 45, 1e-2f);
  Frames(31);
  EXPECT_FLOAT_EQ(At(panel).y, 100);
}

TEST_F(TweenHelpers, ALoopablePositionRestartsFromItsStartAndTheDelayHoldsItBack) {
  engine::SceneObject& panel = Element();
  auto& fx = panel.AddComponent<TweenManager>();
  fx.startY = 0;
  fx.endY = 60;
  fx.isLoopable = true;
  fx.positionDelay = 0.5f;
  panel.SetActive(true);
  Frames(30);
  EXPECT_FLOAT_EQ(At(panel).y, 0);
  // The delay used up the first 30 frames. These 75 complete one loop of 60 and go 15 into the
  // next, where y is 60 * 15 / 60 = 15; a delay repeated before each loop would still be holding
  // the element.
  Frames(60 + 15);
  EXPECT_NEAR(At(panel).y, 15, 0.01f) << "a quarter into the second loop";
}

// Largest distance of the element from its place over `frames` frames.
float MaxOffset(TweenHelpers& t, engine::SceneObject& o, engine::ui::Vec2 rest, int frames) {
  float most = 0;
  for (int i = 0; i < frames; ++i) {
    t.Frames(1);
    const engine::ui::Vec2 p = TweenHelpers::At(o);
    most = std::max(most, std::hypot(p.x - rest.x, p.y - rest.y));
  }
  return most;
}

TEST_F(TweenHelpers, AScalePopShakesOnceWhenTheScaleEnds) {
  engine::SceneObject& panel = Element();
  auto& fx = panel.AddComponent<TweenManager>();
  fx.isPosition = false;
  fx.isScale = true;
  // The scale runs for 30 frames and a shake for 15, which leaves a quiet gap from frame 16 to 29
  // between the shake of the showing and the one at the scale's end.
  fx.duration = 0.5f;
  fx.isShake = true;
  fx.strength = 30;
  fx.shakeDuration = 0.25f;
  const engine::ui::Vec2 rest = At(panel);
  panel.SetActive(true);
  EXPECT_FLOAT_EQ(panel.Local().localScale.x, 2);
  MaxOffset(*this, panel, rest, 24);  // the shake of the showing itself
  EXPECT_EQ(At(panel), rest);
  EXPECT_EQ(MaxOffset(*this, panel, rest, 5), 0.0f) << "still before the scale's end";
  EXPECT_GT(panel.Local().localScale.x, 1);
  const float shake = MaxOffset(*this, panel, rest, 17);
  EXPECT_FLOAT_EQ(panel.Local().localScale.x, 1);
  EXPECT_GT(shake, 5.0f);
  EXPECT_LE(shake, 30.0f + 1e-3f);
  EXPECT_EQ(MaxOffset(*this, panel, rest, 60), 0.0f) << "once only";
  EXPECT_EQ(At(panel), rest);
}

TEST_F(TweenHelpers, WithShakeLoopTheElementKeepsShakingAroundItsPlace) {
  engine::SceneObject& panel = Element();
  auto& fx = panel.AddComponent<TweenManager>();
  fx.isPosition = false;
  fx.isScale = true;
  fx.duration = 0.5f;
  fx.isShake = true;
  fx.shakeLoop = true;
  fx.strength = 30;
  fx.shakeDuration = 0.2f;  // the scale ends in the middle of a loop
  const engine::ui::Vec2 rest = At(panel);
  panel.SetActive(true);
  // A loop lasts 12 frames, so the scale's end at frame 30 falls halfway through the third. Five
  // more frames give a second shake time to appear in the count.
  Frames(35);
  // The shake asked for at the scale's end does not pile onto the running loop (it would centre on a displaced
  // place): the loop is the element's one tween left.
  EXPECT_EQ(rt_.TweenSystem().ActiveCount(panel.Handle()), 1u);
  const float late = MaxOffset(*this, panel, rest, 120);
  EXPECT_GT(late, 5.0f) << "the loop goes on";
  EXPECT_LE(late, 30.0f + 1e-3f);
  panel.SetActive(false);
  // Hiding may have caught the element at a displaced point. Killing its tweens with true has to
  // leave it exactly at its place.
  rt_.TweenSystem().KillTarget(panel, true);
  EXPECT_EQ(At(panel), rest);
}

TEST_F(TweenHelpers, AChildFadeFadesEveryImageAfterItsDelayAndEveryLabelAtOnce) {
  engine::SceneObject& panel = Element();
  auto& own = panel.AddComponent<engine::ui::Image>();
  engine::SceneObject& child = rt_.CreateObject("Icon", &panel);
  auto& icon = child.AddComponent<engine::ui::Image>("", engine::Color{1, 0, 0, 1});
  auto& caption = rt_.CreateObject("Caption", &child).AddComponent<engine::ui::Label>("hi");
  auto& fx = panel.AddComponent<TweenManager>();
  fx.isPosition = false;
  fx.isFade = true;
  fx.FadeDelay = 0.5f;
  fx.startFadeVal = 1;
  fx.endFadeVal = 0;
  icon.SetColor({1, 0, 0, 0.2f});
  panel.SetActive(true);
  EXPECT_FLOAT_EQ(icon.GetColor().a, 1);
  EXPECT_FLOAT_EQ(icon.GetColor().r, 1) << "the colour is kept";
  Frames(30);
  EXPECT_FLOAT_EQ(icon.GetColor().a, 1);
  EXPECT_FLOAT_EQ(own.GetColor().a, 1);
  EXPECT_NEAR(caption.GetColor().a, 0.5f, 1e-3f);
  // At 60 frames the images are 30 into their fade, as the delay held them back, while the label
  // has had its full second and reached 0.
  Frames(30);
  EXPECT_NEAR(icon.GetColor().a, 0.5f, 1e-3f);
  EXPECT_NEAR(own.GetColor().a, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(caption.GetColor().a, 0);
  Frames(31);
  EXPECT_FLOAT_EQ(icon.GetColor().a, 0);
}

struct TransformCase {
  const char* name;
  TransformTweener::TweenType type;
  engine::Vec3 start, end;
  float halfway;  // fraction of the way at half the duration
};

class TransformTweenerByType : public TweenHelpers, public ::testing::WithParamInterface<TransformCase> {};

// Reads back the property that the given type animates, so one test body serves all three. The
// rotation case turns about one axis only, so its Euler angles compare as plain numbers.
engine::Vec3 Read(engine::SceneObject& o, TransformTweener::TweenType type) {
  switch (type) {
    case TransformTweener::TweenType::Scale:
      return o.Local().localScale;
    case TransformTweener::TweenType::Position:
      return o.Local().localPosition;
    case TransformTweener::TweenType::Rotation:
      return o.Local().localRotation.ToEuler();
  }
  return {};
}

TEST_P(TransformTweenerByType, GoesFromStartToEndOnRealTimeAndStartsOverWhenShownAgain) {
  const TransformCase& c = GetParam();
  engine::SceneObject& o = rt_.CreateObject("Thing", nullptr, false);
  auto& tw = o.AddComponent<TransformTweener>();
  tw.tweenType = c.type;
  tw.startVector = c.start;
  tw.endVector = c.end;
  tw.ease = engine::Ease::Linear;
  // Each pass is cut off at half time, so the second one and the full run after it have to begin
  // at the start vector and not where the last stopped.
  for (int showing = 0; showing < 2; ++showing) {
    o.SetActive(true);
    EXPECT_LT(engine::Vec3::Distance(Read(o, c.type), c.start), 1e-3f);
    Frames(30);
    // For the scale case this gives 0.5 + 1 * 0.75 = 1.25 in x, and for the position case the
    // midpoint (5, 0, 4).
    const engine::Vec3 half = c.start + (c.end - c.start) * c.halfway;
    EXPECT_LT(engine::Vec3::Distance(Read(o, c.type), half), 1e-2f) << c.name;
    o.SetActive(false);
  }
  o.SetActive(true);
  Frames(61);
  EXPECT_LT(engine::Vec3::Distance(Read(o, c.type), c.end), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TransformTweenerByType,
    ::testing::Values(
        // The scale keeps the library's default easing whatever `ease` says: out-quad is 3/4 of the way at half time.
        TransformCase{"Scale", TransformTweener::TweenType::Scale, {0.5f, 0.5f, 0.5f}, {1.5f, 2.5f, 1}, 0.75f},
        TransformCase{"Position", TransformTweener::TweenType::Position, {0, 1, 2}, {10, -1, 6}, 0.5f},
        TransformCase{"Rotation", TransformTweener::TweenType::Rotation, {0, 20, 0}, {0, 80, 0}, 0.5f}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

TEST_F(TweenHelpers, AnUnknownTweenTypeLeavesTheObjectAlone) {
  engine::SceneObject& o = rt_.CreateObject("Thing", nullptr, false);
  o.SetLocalPosition({1, 2, 3});
  auto& tw = o.AddComponent<TransformTweener>();
  tw.tweenType = static_cast<TransformTweener::TweenType>(3);
  // A start vector far from the object's own values would show up in the position or scale if the
  // unknown type were treated as one of those.
  tw.startVector = {9, 9, 9};
  o.SetActive(true);
  Frames(10);
  EXPECT_EQ(o.Local().localPosition, (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(o.Local().localScale, (engine::Vec3{1, 1, 1}));
  EXPECT_EQ(rt_.TweenSystem().ActiveCount(o.Handle()), 0u);
}

TEST_F(TweenHelpers, ALoopingTweenerRestartsAfterItsDelayAndASoundedOnePlaysTheGoGoCue) {
  engine::SceneObject& sounds = rt_.CreateObject("Sounds");
  auto& go = rt_.CreateObject("GoGo", &sounds).AddComponent<engine::media::AudioSource>();
  ASSERT_TRUE(go.SetClip(std::string("audio/voice_go_go_go")));
  sounds.AddComponent<taxi::SoundController>().goGoGo = &go;
  Frames(1);

  engine::SceneObject& looping = rt_.CreateObject("Looping", nullptr, false);
  auto& loop = looping.AddComponent<TransformTweener>();
  loop.tweenType = TransformTweener::TweenType::Position;
  loop.endVector = {0, 0, 8};
  loop.isLoop = true;
  loop.delay = 0.5f;
  engine::SceneObject& once = rt_.CreateObject("Once", nullptr, false);
  auto& sounded = once.AddComponent<TransformTweener>();
  sounded.tweenType = TransformTweener::TweenType::Position;
  sounded.endVector = {0, 4, 0};
  sounded.isSound = true;
  // Thirty frames, as long as the other object's delay, so the checks at frame 29 find one object
  // not yet moved and the other not yet heard.
  sounded.duration = 0.5f;
  looping.SetActive(true);
  once.SetActive(true);
  Frames(29);
  EXPECT_FLOAT_EQ(looping.Local().localPosition.z, 0);
  EXPECT_EQ(trace_.Count("audio"), 0);
  Frames(1);
  EXPECT_EQ(trace_.Count("audio"), 1);
  EXPECT_EQ(trace_.records.back()["clip"], "audio/voice_go_go_go");
  // After its delay the looping object has done one run of 60 frames and a quarter of the next: 8
  // * 0.25 = 2. Its restart adds no cue, as isSound is set only on the other object.
  Frames(60 + 15);
  EXPECT_NEAR(looping.Local().localPosition.z, 2, 1e-3f);
  EXPECT_EQ(trace_.Count("audio"), 1);
}

}  // namespace
}  // namespace taxitest
