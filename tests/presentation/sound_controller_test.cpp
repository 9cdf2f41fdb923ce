/*
 * Checks that events raised on the SoundDelegate hub and direct calls to the SoundController start
 * and stop the right audio sources. The fixture starts the HUD scene and gives the controller's
 * cues silent clips. A test names a source by a pointer to member, resolves it with Of, and then
 * reads the playback state and counts audio entries in the trace. A last test uses a bare runtime
 * to follow how the controller's instance is set and cleared.
 */
#include "presentation/sound_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_clip.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::SoundController;
using taxi::SoundDelegate;
using Source = engine::Ref<engine::media::AudioSource> SoundController::*;

class Sounds : public HudScene {
 protected:
  void SetUp() override {
    Start();
    // The content's sounds may not be there: give every cue a short clip of its own name.
    SoundController* sound = SoundController::instance();
    // A fatal failure in SetUp also keeps the test body from running, where Of would go through
    // the null instance.
    ASSERT_NE(sound, nullptr);
    // Every child of the controller's object is taken to be a cue with an AudioSource. Silent
    // samples are enough, since the tests look at playback state and not at what is heard.
    for (engine::SceneObject* cue : sound->Object().Children())
      cue->GetComponent<engine::media::AudioSource>()->SetClip(
          std::make_shared<engine::media::AudioClip>(cue->Name(), 1, 100, std::vector<float>(1000, 0.0f)));
  }
  // Goes through the current instance on each call, so no reference to a controller has to be
  // stored in the tables.
  engine::media::AudioSource& Of(Source field) { return *(SoundController::instance()->*field).Get(); }
};

// The cases are built before any fixture exists, so the source is given as a pointer to member and
// the hub is passed in when the event is raised.
struct SwitchCase {
  const char* event;
  std::function<void(SoundDelegate&, bool)> raise;
  Source source;
};

class SoundSwitches : public Sounds, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SoundSwitches, TrueRestartsItsSourceFalseStopsIt) {
  engine::media::AudioSource& source = Of(GetParam().source);
  SoundDelegate& hub = *SoundDelegate::Instance();
  GetParam().raise(hub, true);
  EXPECT_TRUE(source.IsClipPlaying());
  // Half a second moves the position well past the 0.05 limit. If the second raise merely let the
  // source play on, the position would stay near 0.5 and the check would fail.
  Run(0.5);
  GetParam().raise(hub, true);
  EXPECT_LT(source.Position(), 0.05) << "playing again starts from the beginning";
  GetParam().raise(hub, false);
  EXPECT_FALSE(source.IsPlaying());
  // Counted after the first stop, so the repeated false must add no further stop entry.
  const int stops = trace_.Count("audio", "action", "stop");
  GetParam().raise(hub, false);
  EXPECT_EQ(trace_.Count("audio", "action", "stop"), stops) << "stopping a silent source has no effect";
}

INSTANTIATE_TEST_SUITE_P(
    Events, SoundSwitches,
    ::testing::Values(SwitchCase{"Normal", [](SoundDelegate& h, bool f) { h.GamePlayNormalSound(f); },
                                 &SoundController::gamePlaySound_Normal},
                      SwitchCase{"Police", [](SoundDelegate& h, bool f) { h.GamePlayPoliceChaseSound(f); },
                                 &SoundController::gamePlaySound_PoliceChase},
                      SwitchCase{"Criminal", [](SoundDelegate& h, bool f) { h.GamePlayCriminalChaseSound(f); },
                                 &SoundController::gamePlaySound_CriminalChase},
                      SwitchCase{"Complete", [](SoundDelegate& h, bool f) { h.LevelSuccessSound(f); },
                                 &SoundController::levelCompleteSound},
                      SwitchCase{"Fail", [](SoundDelegate& h, bool f) { h.LevelFailSound(f); },
                                 &SoundController::levelFailSound}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.event); });

TEST_F(Sounds, CueEventsAndDirectCallsPlayTheirOwnSourceOnly) {
  struct Cue {
    std::function<void()> play;
    Source source;
  };
  SoundDelegate& hub = *SoundDelegate::Instance();
  SoundController& sound = *SoundController::instance();
  const std::vector<Cue> cues = {
      {[&] { hub.ButtonClickSound(); }, &SoundController::buttonClick},
      {[&] { hub.InHurrySound(); }, &SoundController::inHurry},
      {[&] { hub.CatchCarSound(); }, &SoundController::catchCar},
      {[&] { hub.KeepQuiteSound(); }, &SoundController::keepQuite},
      {[&] { hub.GoGoSound(); }, &SoundController::goGoGo},
      {[&] { sound.PlayWarningsound(); }, &SoundController::warningSound},
      {[&] { sound.PlayCoinSound(); }, &SoundController::CoinSound},
      {[&] { sound.PlayCoinAddUpSound(); }, &SoundController::CoinAddUpSound},
  };
  for (const Cue& cue : cues) {
    const int before = trace_.Count("audio", "action", "play");
    cue.play();
    EXPECT_TRUE(Of(cue.source).IsClipPlaying()) << Of(cue.source).Object().Name();
    // Exactly one more play entry shows that no second source was started along with the expected
    // one.
    EXPECT_EQ(trace_.Count("audio", "action", "play"), before + 1) << Of(cue.source).Object().Name();
  }
  // Counts audio entries of every kind, not just plays, so the whoosh call may not cause a stop
  // either.
  const int before = trace_.Count("audio");
  sound.WhooshSound();
  EXPECT_EQ(trace_.Count("audio"), before) << "the whoosh cue has no source";
}

// Works without the HUD fixture, whose Start would already have brought a controller of its own.
TEST(SoundControllerAlone, RegistersBeforeItsFirstFrameAndLeavesWithItsObject) {
  engine::Runtime rt;
  engine::SceneObject& object = rt.CreateObject("SoundController");
  object.AddComponent<SoundController>();
  EXPECT_EQ(SoundController::instance(), nullptr) << "set before the first frame, not at creation";
  rt.Frame(kFrame);
  EXPECT_NE(SoundController::instance(), nullptr);
  rt.Destroy(object);
  // The instance is null as soon as Destroy returns, and the frame after it must not bring it
  // back.
  EXPECT_EQ(SoundController::instance(), nullptr);
  rt.Frame(kFrame);
  EXPECT_EQ(SoundController::instance(), nullptr);
}

}  // namespace
}  // namespace taxitest
