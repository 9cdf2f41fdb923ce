// Animation clips and the clip-based Animation component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "media_test_support.h"
#include "platform/media/animation.h"
#include "platform/media/animation_clip.h"

namespace enginetest {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using engine::media::Animation;
using engine::media::AnimationClip;
using engine::media::LoadAnimationClip;
using engine::media::TrackProperty;
using engine::media::WrapMode;

// The expected numbers in the tests below are worked out from the keys in these content clips, so
// a change to a clip's keys or length has to be matched here.
constexpr const char* kSlide = "media/animation/slide";      // once, 2 s: root z 0 -> 4, Arm 0 -> 90 deg in 1 s
constexpr const char* kWalk = "media/animation/walk_cycle";  // loop, 1 s: Body y 0 -> 0.2 -> 0
constexpr const char* kIdle = "media/animation/idle";        // loop, 1 s: Body y 1

class AnimationTest : public MediaTest {
 protected:
  // A figure with the children the content clips drive: Arm, Body and Phone (hidden).
  AnimationTest()
      : figure(rt.CreateObject("Driver")),
        arm(rt.CreateObject("Arm", &figure)),
        body(rt.CreateObject("Body", &figure)),
        phone(rt.CreateObject("Phone", &figure, false)),
        anim(figure.AddComponent<Animation>()) {
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(anim.AddClip("Slide", kSlide));
    EXPECT_TRUE(anim.AddClip("Walk", kWalk));
    EXPECT_TRUE(anim.AddClip("Idle", kIdle));
  }

  // References are initialized in this order, and figure has to come first: the three children are
  // created under it and the component is added to it.
  SceneObject& figure;
  SceneObject& arm;
  SceneObject& body;
  SceneObject& phone;
  Animation& anim;
};

TEST_F(AnimationTest, AClipFromContentSamplesItsKeysLinearlyAndHoldsTheEnds) {
  auto clip = LoadAnimationClip(rt, kSlide);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, kSlide);
  EXPECT_DOUBLE_EQ(clip->length, 2.0);
  EXPECT_EQ(clip->wrap, WrapMode::Once);
  // Stops the test here if the count is off, since the lines below index tracks 0, 1 and 3
  // directly.
  ASSERT_EQ(clip->tracks.size(), 4u);
  const auto& position = clip->tracks[0];
  // Times outside the keys clamp to the nearest end: -1 gives the first key and 3 gives the last.
  // In between, 0.5 s of a 2 s slide to z 4 gives z 1.
  ExpectNear(position.SampleVector(-1), {0, 0, 0});
  ExpectNear(position.SampleVector(0.5), {0, 0, 1});
  ExpectNear(position.SampleVector(3), {0, 0, 4});
  EXPECT_NEAR(DegreesAboutZ(clip->tracks[1].SampleRotation(0.5)), 45.0f, 1e-3f);
  const auto& visible = clip->tracks[3];
  EXPECT_EQ(visible.property, TrackProperty::Active);
  // Flags step and do not blend. A key takes effect exactly at its own time, so the phone is shown
  // from 0.5 inclusive up to 1.5 exclusive.
  EXPECT_FALSE(visible.SampleFlag(0.49));
  EXPECT_TRUE(visible.SampleFlag(0.5));
  EXPECT_TRUE(visible.SampleFlag(1.49));
  EXPECT_FALSE(visible.SampleFlag(1.5));
  // Compares the handles and not the contents: a second load must return the same clip object.
  EXPECT_EQ(LoadAnimationClip(rt, kSlide), clip) << "cached by name";
}

TEST_F(AnimationTest, MalformedClipsAreRefusedWithTheirReason) {
  std::string error;
  // For broken JSON only the presence of a reason is checked. The exact texts below belong to
  // input that is valid JSON but breaks a rule of the clip format.
  EXPECT_FALSE(AnimationClip::Parse("x", "{\"tracks\": [", &error));
  EXPECT_FALSE(error.empty());
  const std::string descending =
      R"({"tracks": [{"property": "position", "keys": [{"t": 1, "v": [0,0,0]}, {"t": 0, "v": [1,1,1]}]}]})";
  EXPECT_FALSE(AnimationClip::Parse("x", descending, &error));
  EXPECT_EQ(error, "key times must ascend");
  EXPECT_FALSE(
      AnimationClip::Parse("x", R"({"tracks": [{"property": "colour", "keys": [{"t": 0, "v": 1}]}]})", &error));
  EXPECT_EQ(error, "unknown track property \"colour\"");
  EXPECT_FALSE(
      AnimationClip::Parse("x", R"({"tracks": [{"property": "active", "keys": [{"t": 0, "v": true}]}]})", &error));
  EXPECT_EQ(error, "an active track must name a child (path)");
  EXPECT_FALSE(AnimationClip::Parse(
      "x", R"({"length": 0.5, "tracks": [{"property": "scale", "keys": [{"t": 1, "v": [1,1,1]}]}]})", &error));
  EXPECT_EQ(error, "length is shorter than the last key");
  // Four zeros have no length to normalize by, so they do not describe a rotation and the key is
  // refused at parse time, before anything can sample it.
  EXPECT_FALSE(AnimationClip::Parse(
      "x", R"({"tracks": [{"property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0, 0]}]}]})", &error));

  // A missing clip comes back as null with a log line, and AddClip turns the same failure into
  // false.
  EXPECT_EQ(LoadAnimationClip(rt, "media/animation/none"), nullptr);
  EXPECT_TRUE(Logged("Animation clip \"media/animation/none\" not found"));
  EXPECT_FALSE(anim.AddClip("None", "media/animation/none"));
}

TEST_F(AnimationTest, APlayedClipIsSampledAtKnownTimesAndStopsAtItsEnd) {
  // Starts the figure away from the clip's first key, so the check after Play shows that the pose
  // was written by Play itself, without waiting for a frame.
  figure.SetLocalPosition({0, 0, 9});
  EXPECT_TRUE(anim.Play("Slide"));
  ExpectNear(figure.Local().localPosition, {0, 0, 0});  // its first pose at once
  EXPECT_FALSE(phone.ActiveSelf());
  EXPECT_TRUE(anim.IsPlaying("Slide"));

  // One frame is 0.25 s throughout these tests. At 0.5 s the figure is a quarter of the way to z 4
  // and the arm half-way to 90 degrees, and the phone's key at 0.5 has just been reached.
  Frames(2);  // 0.5 s
  EXPECT_DOUBLE_EQ(anim.Time("Slide"), 0.5);
  ExpectNear(figure.Local().localPosition, {0, 0, 1});
  EXPECT_NEAR(DegreesAboutZ(arm.Local().localRotation), 45.0f, 1e-3f);
  ExpectNear(arm.Local().localScale, {1.25f, 1.25f, 1.25f});
  EXPECT_TRUE(phone.ActiveSelf());

  Frames(2);  // 1 s
  EXPECT_NEAR(DegreesAboutZ(arm.Local().localRotation), 90.0f, 1e-3f);
  Frames(2);  // 1.5 s
  EXPECT_FALSE(phone.ActiveSelf());
  ExpectNear(figure.Local().localPosition, {0, 0, 3});

  // The step that reaches the end still writes the last pose and only then stops the clip.
  // Stopping first would leave the figure at the pose of 1.75 s, z 3.5.
  Frames(2);  // 2 s: the end
  ExpectNear(figure.Local().localPosition, {0, 0, 4});
  EXPECT_FALSE(anim.IsPlaying("Slide"));
  EXPECT_FALSE(anim.IsPlaying());

  figure.SetLocalPosition({5, 5, 5});
  Frames(2);
  ExpectNear(figure.Local().localPosition, {5, 5, 5});  // a finished clip lets go of the pose
}

TEST_F(AnimationTest, PlayingAClipAgainRestartsItFromItsBeginning) {
  anim.Play("Slide");
  Frames(3);
  ExpectNear(figure.Local().localPosition, {0, 0, 1.5f});
  anim.Play("Slide");
  EXPECT_DOUBLE_EQ(anim.Time("Slide"), 0.0);
  ExpectNear(figure.Local().localPosition, {0, 0, 0});
  Frames(1);
  ExpectNear(figure.Local().localPosition, {0, 0, 0.5f});

  // A clip that ended plays again too.
  Frames(8);
  // The clip was 0.25 s in and eight frames add 2 s, which passes its 2 s length, so it has ended
  // by itself.
  EXPECT_FALSE(anim.IsPlaying());
  anim.Play("Slide");
  EXPECT_TRUE(anim.IsPlaying("Slide"));
  Frames(1);
  ExpectNear(figure.Local().localPosition, {0, 0, 0.5f});
}

TEST_F(AnimationTest, ALoopingClipWrapsAround) {
  anim.Play("Walk");
  Frames(5);  // 1.25 s: a quarter into the second round
  // 1.25 s wraps to 0.25 s in a 1 s loop. Body climbs to 0.2 by 0.5 s, so it is half-way up at
  // 0.1.
  EXPECT_DOUBLE_EQ(anim.Time("Walk"), 0.25);
  ExpectNear(body.Local().localPosition, {0, 0.1f, 0});
  Frames(40);
  EXPECT_TRUE(anim.IsPlaying("Walk"));
}

TEST_F(AnimationTest, AClipsSpeedScalesItsPlaybackAndIsKeptAcrossPlays) {
  EXPECT_TRUE(anim.SetSpeed("Slide", 2.0));
  EXPECT_FALSE(anim.SetSpeed("Missing", 2.0));
  anim.Play("Slide");
  Frames(2);
  // Half a second at double speed is 1 s of clip, hence z 2. At speed 0.5 the next half second
  // adds 0.25 s of clip, hence z 2.5: a new speed changes the rate from here on and keeps the time
  // already reached.
  ExpectNear(figure.Local().localPosition, {0, 0, 2});
  anim.SetSpeed("Slide", 0.5);  // applies to the clip in flight
  Frames(2);
  ExpectNear(figure.Local().localPosition, {0, 0, 2.5f});
  anim.Play("Slide");
  Frames(2);
  ExpectNear(figure.Local().localPosition, {0, 0, 0.5f});
  EXPECT_DOUBLE_EQ(anim.Speed("Slide"), 0.5);

  // Changing wrap or speed does not restart the clip, so it goes on from 0.25 s. Three frames at
  // speed 4 add 3 s, and 3.25 s wraps to 1.25 s.
  anim.SetWrap("Slide", WrapMode::Loop);
  anim.SetSpeed("Slide", 4.0);
  Frames(3);  // 0.25 + 3 x 1 s = 3.25 s into a 2 s loop
  EXPECT_DOUBLE_EQ(anim.Time("Slide"), 1.25);
}

TEST_F(AnimationTest, ACrossFadeBlendsTheOutgoingAndIncomingClipsByWeight) {
  anim.Play("Idle");
  Frames(1);
  ExpectNear(body.Local().localPosition, {0, 1, 0});
  EXPECT_TRUE(anim.CrossFade("Walk", 1.0));
  // The incoming clip starts at weight 0, so beginning a fade does not make the pose jump.
  EXPECT_FLOAT_EQ(anim.Weight("Walk"), 0.0f);
  ExpectNear(body.Local().localPosition, {0, 1, 0});

  Frames(2);  // half-way: Walk is 0.5 s in (Body y 0.2), Idle holds y 1
  EXPECT_FLOAT_EQ(anim.Weight("Walk"), 0.5f);
  EXPECT_FLOAT_EQ(anim.Weight("Idle"), 0.5f);
  // The weights add up to 1: 0.5 x 0.2 from Walk plus 0.5 x 1 from Idle is 0.6. Walk's time runs
  // during the fade, so it is already 0.5 s in.
  ExpectNear(body.Local().localPosition, {0, 0.6f, 0});

  Frames(2);  // done: Walk alone, 1 s in (y 0)
  EXPECT_FALSE(anim.IsPlaying("Idle"));
  EXPECT_FLOAT_EQ(anim.Weight("Walk"), 1.0f);
  ExpectNear(body.Local().localPosition, {0, 0, 0});
  Frames(1);
  ExpectNear(body.Local().localPosition, {0, 0.1f, 0});
}

TEST_F(AnimationTest, ACrossFadeFromStillnessBlendsFromThePoseAtItsStart) {
  // With no clip playing, the pose found at the start takes the outgoing role: y 3 blends to
  // Idle's y 1 and passes 2 half-way. Without it the body would jump to 1 at once.
  body.SetLocalPosition({0, 3, 0});
  anim.CrossFade("Idle", 1.0);
  Frames(2);
  ExpectNear(body.Local().localPosition, {0, 2, 0});
  Frames(2);
  ExpectNear(body.Local().localPosition, {0, 1, 0});
}

TEST_F(AnimationTest, ClipsFreezeAtTimeScaleZeroUnlessOnUnscaledTime) {
  anim.Play("Slide");
  rt.SetTimeScale(0);
  Frames(2);
  EXPECT_DOUBLE_EQ(anim.Time("Slide"), 0.0);
  anim.SetUnscaledTime(true);
  Frames(2);
  // Only the two frames after the switch count. The frozen frames are not made up for, or this
  // would read 1.0.
  EXPECT_DOUBLE_EQ(anim.Time("Slide"), 0.5);
}

TEST_F(AnimationTest, DeactivationStopsClipsAndActivationPlaysTheDefaultClip) {
  anim.Play("Walk");
  figure.SetActive(false);
  EXPECT_FALSE(anim.IsPlaying());
  // Play on an inactive figure returns false, and the clip is not queued: after activation it is
  // the default clip that runs, not Walk.
  EXPECT_FALSE(anim.Play("Walk"));
  EXPECT_TRUE(Logged("Animation on \"Driver\": Play \"Walk\" refused, the component is not active and enabled"));
  anim.SetDefaultClip("Idle");
  anim.SetPlayOnActivate(true);
  figure.SetActive(true);
  EXPECT_TRUE(anim.IsPlaying("Idle"));
  anim.SetEnabled(false);
  EXPECT_FALSE(anim.IsPlaying());
}

TEST_F(AnimationTest, AnUnknownClipIsLoggedAndChangesNothing) {
  anim.Play("Walk");
  EXPECT_FALSE(anim.Play("exiting_car"));
  EXPECT_FALSE(anim.CrossFade("car_enter_wo_door_open"));
  // The name is looked up before the playing clip is touched, so a bad name does not stop Walk.
  EXPECT_TRUE(anim.IsPlaying("Walk"));
  EXPECT_TRUE(Logged("Animation on \"Driver\": Play of unknown clip \"exiting_car\""));
}

TEST_F(AnimationTest, ClipsPlayByOperationName) {
  EXPECT_TRUE(anim.CallOperation("Play", std::string("Walk")));
  EXPECT_TRUE(anim.IsPlaying("Walk"));
  // Only the clip name is passed, so the fade length is CrossFade's default. Stop then has to end
  // the incoming clip as well as the one fading out.
  EXPECT_TRUE(anim.CallOperation("CrossFade", std::string("Idle")));
  EXPECT_TRUE(anim.CallOperation("Stop"));
  EXPECT_FALSE(anim.IsPlaying());
}

TEST_F(AnimationTest, AVisibilityKeyWhoseGameCodeDestroysTheFigureIsSafe) {
  Probe& watcher = AddProbe(phone, "phone");
  watcher.hook = [this](Probe&, const std::string& what) {
    if (what == "activated") {
      // This runs in the middle of Animation's own sampling: writing the Active track shows the
      // phone, which calls the hook. After it returns, the sampling code must not go on to the
      // destroyed figure's tracks, and the component must stay callable until then for the Play
      // below.
      rt.Destroy(figure);
      anim.Play("Walk");  // game code touching the dying animation in the same breath
    }
  };
  // Handles are taken beforehand because they turn false once their object is gone, while the
  // fixture's plain references cannot tell.
  const engine::ObjectRef figureRef = figure.Handle();
  const engine::ObjectRef phoneRef = phone.Handle();
  anim.Play("Slide");
  Frames(1);
  EXPECT_EQ(CountOf(log, "phone:activated"), 0);
  Frames(1);  // 0.5 s: the phone is shown, and its probe destroys the figure
  EXPECT_EQ(CountOf(log, "phone:activated"), 1);
  EXPECT_FALSE(figureRef);
  EXPECT_FALSE(phoneRef);
  EXPECT_EQ(rt.FindByName("Driver"), nullptr);
  Frames(2);
  EXPECT_EQ(CountOf(log, "phone:activated"), 1);
}

TEST_F(AnimationTest, ACopyCarriesTheClipsAndTheirSettingsButNoPlayback) {
  anim.SetSpeed("Walk", 1.5);
  anim.SetDefaultClip("Idle");
  anim.Play("Walk");
  SceneObject& copy = rt.Copy(figure);
  auto* c = copy.GetComponent<Animation>();
  ASSERT_NE(c, nullptr);
  EXPECT_THAT(c->ClipNames(), ::testing::ElementsAre("Slide", "Walk", "Idle"));
  EXPECT_DOUBLE_EQ(c->Speed("Walk"), 1.5);
  EXPECT_EQ(c->DefaultClip(), "Idle");
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_TRUE(c->Play("Walk"));
  Frames(1);
  EXPECT_DOUBLE_EQ(c->Time("Walk"), 0.375);
  // The original began Walk before the copy, but no frame passed in between, so both have advanced
  // one frame: 0.25 s x 1.5 = 0.375. Playing the copy does not disturb the original.
  EXPECT_DOUBLE_EQ(anim.Time("Walk"), 0.375);
}

}  // namespace
}  // namespace enginetest
