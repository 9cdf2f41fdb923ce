// Audio clips, sources and listeners.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "media_test_support.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"

namespace enginetest {
namespace {

using engine::media::AddAudioClip;
using engine::media::AudioClip;
using engine::media::AudioListener;
using engine::media::AudioSource;
using engine::media::LoadAudioClip;
using ::testing::ElementsAre;

// Plays sounds through engine sources on a stepped clock and checks the source's own state, the
// trace records and the log. Clips are loaded by content name through a cache held per runtime,
// and a source plays one as its main clip or as one-shots that overlap it. Time moves only through
// Frames, a quarter second at a step, so positions such as 0.75 are exact doubles and need no
// tolerance. Records returns the plays and stops in the order they were traced, and most tests end
// by comparing that list whole.
constexpr const char* kBeep = "media/audio/beep_1s";      // 1.0 s
constexpr const char* kVoice = "media/audio/voice_2_4s";  // 2.4 s
constexpr const char* kChirp = "media/audio/chirp_half";  // 0.5 s, Ogg

// The text must equal the record's JSON dump character for character, so the fields stand in this
// order without spaces. Nothing is escaped: a name with a quote or a backslash in it would not
// match its dump.
std::string AudioRecord(const std::string& source, const std::string& clip, const std::string& action) {
  return R"({"source":")" + source + R"(","clip":")" + clip + R"(","action":")" + action + R"("})";
}

class AudioTest : public MediaTest {
 protected:
  // An empty clip name leaves the source without a clip, for tests of one-shots alone and of
  // refused plays. The reference is to the component on the object, so it must not be used once
  // that object is destroyed.
  AudioSource& SourceOn(engine::SceneObject& object, const std::string& clip = kBeep) {
    AudioSource& s = object.AddComponent<AudioSource>();
    if (!clip.empty()) {
      EXPECT_TRUE(s.SetClip(clip));
    }
    return s;
  }
};

TEST_F(AudioTest, AWavClipReadsItsLengthFromItsFramesAndRate) {
  auto clip = LoadAudioClip(rt, kBeep);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), kBeep);
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->SampleRate(), 22050);
  EXPECT_EQ(clip->Frames(), 22050);
  EXPECT_DOUBLE_EQ(clip->Length(), 1.0);
  ASSERT_EQ(clip->Samples().size(), 22050u);
  // Samples swing both ways around zero, so they are compared by magnitude; a peak of -0.5 would
  // otherwise be missed. The size check above keeps the dereference off an empty range.
  const float peak = std::abs(*std::max_element(clip->Samples().begin(), clip->Samples().end(),
                                                [](float a, float b) { return std::abs(a) < std::abs(b); }));
  EXPECT_NEAR(peak, 0.5f, 0.01f);  // made at half volume

  // A name may carry its file extension too. 2.4 s at 16000 frames a second is 38400 frames.
  auto voice = LoadAudioClip(rt, std::string(kVoice) + ".wav");
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->SampleRate(), 16000);
  EXPECT_NEAR(voice->Length(), 2.4, 1e-9);
}

TEST_F(AudioTest, AnOggClipDecodesToInterleavedStereoFloats) {
  auto clip = LoadAudioClip(rt, kChirp);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->SampleRate(), 44100);
  EXPECT_NEAR(clip->Length(), 0.5, 0.001);
  EXPECT_EQ(clip->Samples().size(), static_cast<std::size_t>(clip->Frames()) * 2);
}

TEST_F(AudioTest, TheClipCacheKeepsOneClipPerNameAndRuntime) {
  auto first = LoadAudioClip(rt, kBeep);
  // Comparing the pointers asks for the very same clip object, not for equal samples.
  EXPECT_EQ(LoadAudioClip(rt, kBeep), first);
  {
    engine::Runtime other;
    auto theirs = LoadAudioClip(other, kBeep);
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs, first);
  }
  // 4000 mono samples at 8000 a second last 0.5 s.
  auto made = std::make_shared<const AudioClip>("made/tone", 1, 8000, std::vector<float>(4000, 0.0f));
  AddAudioClip(rt, made);
  EXPECT_EQ(LoadAudioClip(rt, "made/tone"), made);
  EXPECT_DOUBLE_EQ(made->Length(), 0.5);
}

TEST_F(AudioTest, AMissingOrEscapingClipNameIsLoggedAndGivesNoClip) {
  EXPECT_EQ(LoadAudioClip(rt, "media/audio/nothing_here"), nullptr);
  EXPECT_TRUE(Logged("\"media/audio/nothing_here\" not found"));
  EXPECT_EQ(LoadAudioClip(rt, "../content/media/audio/beep_1s"), nullptr);
  EXPECT_EQ(LoadAudioClip(rt, "/etc/passwd"), nullptr);
  EXPECT_EQ(LoadAudioClip(rt, "media/animation/slide.json"), nullptr);  // not a sound
  EXPECT_TRUE(Logged("could not be read"));

  AudioSource& s = rt.CreateObject("Speaker").AddComponent<AudioSource>();
  EXPECT_FALSE(s.SetClip("media/audio/nothing_here"));
  EXPECT_EQ(s.Clip(), nullptr);
}

TEST_F(AudioTest, APlayedClipEndsAfterItsLengthOnTheFrameClock) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"));
  // Time that passes before Play must not count: the position still starts at 0.0 afterwards.
  Frames(1);
  EXPECT_FALSE(s.IsPlaying());
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_DOUBLE_EQ(s.Position(), 0.0);
  Frames(2);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_DOUBLE_EQ(s.Position(), 0.5);
  Frames(1);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_DOUBLE_EQ(s.Position(), 0.75);
  Frames(1);  // 1.0 s: the clip's length
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_DOUBLE_EQ(s.Position(), 0.0);
  EXPECT_TRUE(s.Voices().empty());
}

TEST_F(AudioTest, PlayingAgainRestartsTheClipFromItsStart) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"));
  s.Play();
  Frames(3);
  EXPECT_DOUBLE_EQ(s.Position(), 0.75);
  // Without this restart the 1.0 s clip would end one frame later; with it, four more frames are
  // needed.
  s.Play();
  EXPECT_DOUBLE_EQ(s.Position(), 0.0);
  Frames(3);
  EXPECT_TRUE(s.IsPlaying()) << "1.5 s after the first start, 0.75 s after the restart";
  EXPECT_DOUBLE_EQ(s.Position(), 0.75);
  Frames(1);
  EXPECT_FALSE(s.IsPlaying());
  // A restart records a second play with no stop between them, and a clip that runs out records
  // nothing.
  EXPECT_THAT(Records("audio"),
              ElementsAre(AudioRecord("Speaker", kBeep, "play"), AudioRecord("Speaker", kBeep, "play")));
}

TEST_F(AudioTest, PlaybackRunsOnRealTimeWhateverTheTimeScale) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"));
  // On game time a scale of 0 would hold the clip at its start for good; here four frames still
  // end it.
  rt.SetTimeScale(0);
  s.Play();
  Frames(3);
  EXPECT_TRUE(s.IsPlaying());
  Frames(1);
  EXPECT_FALSE(s.IsPlaying()) << "a paused game does not hold sound back";
  rt.SetTimeScale(4);
  s.Play();
  // At scale 4 these frames are 3 s of game time but only 0.75 s of the clip.
  Frames(3);
  EXPECT_TRUE(s.IsPlaying()) << "nor does a fast one hurry it";
}

TEST_F(AudioTest, ALoopPlaysUntilStoppedAndTurningItOffFinishesTheRound) {
  AudioSource& s = SourceOn(rt.CreateObject("Music"));
  s.SetLoop(true);
  s.Play();
  Frames(9);  // 2.25 s
  EXPECT_TRUE(s.IsPlaying());
  // The position wraps at the clip's length: 2.25 s into a 1.0 s loop is 0.25 s into the third
  // round.
  EXPECT_DOUBLE_EQ(s.Position(), 0.25);
  // The position has to stay within the round. Counted from Play it would be 2.25 s, past the end,
  // and the clip would be cut off at once.
  s.SetLoop(false);
  EXPECT_DOUBLE_EQ(s.Position(), 0.25);
  Frames(2);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_DOUBLE_EQ(s.Position(), 0.75);
  Frames(1);
  EXPECT_FALSE(s.IsPlaying());
  s.SetLoop(true);
  EXPECT_FALSE(s.IsPlaying()) << "an ended clip does not come back with the loop flag";

  s.Play();
  Frames(5);
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
  // Neither the rounds of a loop nor the natural end of the first playback adds a record.
  EXPECT_THAT(Records("audio"), ElementsAre(AudioRecord("Music", kBeep, "play"), AudioRecord("Music", kBeep, "play"),
                                            AudioRecord("Music", kBeep, "stop")));
}

TEST_F(AudioTest, OneShotsOverlapTheClipAndEachOtherAndEndOnTheirOwn) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"));
  auto chirp = LoadAudioClip(rt, kChirp);
  ASSERT_TRUE(chirp);
  const double chirpLength = chirp->Length();
  s.SetVolume(0.8f);
  s.Play();
  // The one-shot's own factor multiplies the source's volume: 0.5 * 0.8 gives the 0.4 checked
  // below.
  s.PlayOneShot(chirp, 0.5f);
  Frames(1);
  s.PlayOneShot(chirp);
  EXPECT_EQ(s.OneShotsInFlight(), 2u);
  // The main clip comes first, then the one-shots in the order they were started.
  std::vector<AudioSource::Voice> voices = s.Voices();
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].clip->Name(), kBeep);
  EXPECT_FALSE(voices[0].oneShot);
  EXPECT_DOUBLE_EQ(voices[0].position, 0.25);
  EXPECT_FLOAT_EQ(voices[0].volume, 0.8f);
  EXPECT_TRUE(voices[1].oneShot);
  EXPECT_DOUBLE_EQ(voices[1].position, 0.25);
  EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);
  EXPECT_DOUBLE_EQ(voices[2].position, 0.0);
  EXPECT_FLOAT_EQ(voices[2].volume, 0.8f);

  // Playing the main clip again leaves the one-shots alone.
  s.Play();
  EXPECT_EQ(s.OneShotsInFlight(), 2u);
  Frames(1);  // 0.5 s after the first one-shot
  // The decoded chirp may be a hair longer or shorter than 0.5 s, so at this moment the first
  // one-shot may or may not have ended. The second is only 0.25 s old and still sounds.
  EXPECT_EQ(s.OneShotsInFlight(), chirpLength <= 0.5 ? 1u : 2u);
  // The one-shots are now 1.0 s and 0.75 s old, both past their end, while the restarted main clip
  // stands at 0.75 s of 1.0 s.
  Frames(2);
  EXPECT_EQ(s.OneShotsInFlight(), 0u);
  EXPECT_TRUE(s.IsClipPlaying());
  EXPECT_THAT(Records("audio"),
              ElementsAre(AudioRecord("Speaker", kBeep, "play"), AudioRecord("Speaker", kChirp, "once"),
                          AudioRecord("Speaker", kChirp, "once"), AudioRecord("Speaker", kBeep, "play")));
}

TEST_F(AudioTest, AOneShotAloneKeepsTheSourcePlayingForItsLength) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"), "");
  auto voice = LoadAudioClip(rt, kVoice);
  s.PlayOneShot(voice);
  EXPECT_TRUE(s.IsPlaying());
  // IsPlaying counts one-shots, while IsClipPlaying asks about the main clip alone, which this
  // source lacks.
  EXPECT_FALSE(s.IsClipPlaying());
  Frames(9);  // 2.25 s of a 2.4 s line
  EXPECT_TRUE(s.IsPlaying());
  Frames(1);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioTest, StopSilencesTheClipAndEveryOneShotAndIsAlwaysRecorded) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"));
  s.Stop();  // nothing plays: still the game's call
  s.Play();
  s.PlayOneShot(LoadAudioClip(rt, kVoice));
  Frames(1);
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.OneShotsInFlight(), 0u);
  EXPECT_TRUE(s.Voices().empty());
  // One Stop gives one record however many sounds it ends, and it names the source's own clip, not
  // the one-shot's.
  EXPECT_THAT(Records("audio"),
              ElementsAre(AudioRecord("Speaker", kBeep, "stop"), AudioRecord("Speaker", kBeep, "play"),
                          AudioRecord("Speaker", kVoice, "once"), AudioRecord("Speaker", kBeep, "stop")));
}

TEST_F(AudioTest, TraceRecordsNameTheSourceByItsPathFromTheRootWithFieldsInOrder) {
  engine::SceneObject& car = rt.CreateObject("Taxi");
  engine::SceneObject& cabin = rt.CreateObject("Cabin", &car);
  AudioSource& s = SourceOn(rt.CreateObject("Phone", &cabin));
  EXPECT_EQ(s.Object().Path(), "Taxi/Cabin/Phone");
  s.Play();
  ASSERT_EQ(trace.records.size(), 1u);
  EXPECT_EQ(trace.records[0].first, "audio");
  std::vector<std::string> keys;
  for (const auto& [key, value] : trace.records[0].second.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("source", "clip", "action"));
  EXPECT_EQ(trace.records[0].second.dump(), AudioRecord("Taxi/Cabin/Phone", kBeep, "play"));
}

TEST_F(AudioTest, DeactivatingASoundingSourceStopsItWithAStopRecord) {
  engine::SceneObject& phone = rt.CreateObject("Phone");
  AudioSource& s = SourceOn(phone);
  s.SetLoop(true);
  s.Play();
  phone.SetActive(false);
  EXPECT_FALSE(s.IsPlaying());
  phone.SetActive(true);
  EXPECT_FALSE(s.IsPlaying()) << "activation does not bring it back unless it plays on activation";
  // Unlike an explicit Stop, deactivating a source that makes no sound adds no record.
  phone.SetActive(false);  // silent: nothing to record
  phone.SetActive(true);

  s.PlayOneShot(LoadAudioClip(rt, kChirp));
  // Disabling the component ends one-shots as well. The stop record still names the beep, although
  // only the chirp was sounding.
  s.SetEnabled(false);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_THAT(Records("audio"), ElementsAre(AudioRecord("Phone", kBeep, "play"), AudioRecord("Phone", kBeep, "stop"),
                                            AudioRecord("Phone", kChirp, "once"), AudioRecord("Phone", kBeep, "stop")));
}

TEST_F(AudioTest, ASourceOnADestroyedObjectStopsAtTheFramesEnd) {
  engine::SceneObject& speaker = rt.CreateObject("Speaker");
  SourceOn(speaker).Play();
  rt.Destroy(speaker);
  // Only 0.25 s of the 1.0 s clip has passed, and running out leaves no record, so the stop can
  // only come from the destruction.
  Frames(1);
  EXPECT_THAT(Records("audio"),
              ElementsAre(AudioRecord("Speaker", kBeep, "play"), AudioRecord("Speaker", kBeep, "stop")));
}

TEST_F(AudioTest, APlayOnActivateSourcePlaysEachTimeItBecomesActive) {
  // The object starts inactive so that the flag and the loop are set before its first activation.
  engine::SceneObject& phone = rt.CreateObject("CellPhoneModel", nullptr, false);
  AudioSource& ring = SourceOn(phone);
  ring.SetPlayOnActivate(true);
  ring.SetLoop(true);
  EXPECT_FALSE(ring.IsPlaying());
  phone.SetActive(true);
  EXPECT_TRUE(ring.IsPlaying());
  Frames(10);
  EXPECT_TRUE(ring.IsPlaying()) << "rings while shown";
  // Stop leaves the play-on-activate flag set, so the next activation rings again.
  ring.Stop();  // the call is answered
  phone.SetActive(false);
  phone.SetActive(true);
  EXPECT_TRUE(ring.IsPlaying());
  EXPECT_THAT(Records("audio"),
              ElementsAre(AudioRecord("CellPhoneModel", kBeep, "play"), AudioRecord("CellPhoneModel", kBeep, "stop"),
                          AudioRecord("CellPhoneModel", kBeep, "play")));
}

TEST_F(AudioTest, PlaysWithoutAClipOrOnAnInactiveSourceAreRefusedAndLogged) {
  engine::SceneObject& speaker = rt.CreateObject("Speaker");
  AudioSource& s = SourceOn(speaker, "");
  s.Play();
  s.PlayOneShot(nullptr);
  EXPECT_TRUE(Logged("AudioSource on \"Speaker\": Play without a clip"));
  EXPECT_TRUE(Logged("PlayOneShot without a clip"));
  EXPECT_TRUE(s.SetClip(kBeep));
  speaker.SetActive(false);
  s.Play();
  // The clip is set by now, so the refusal is due to the inactive object alone. Refused calls
  // leave no trace record.
  s.PlayOneShot(s.Clip());
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_TRUE(Logged("Play refused, the source is not active and enabled"));
  EXPECT_TRUE(Records("audio").empty());
}

TEST_F(AudioTest, VolumeIsClampedAndAppliesToSoundsInFlight) {
  AudioSource& s = SourceOn(rt.CreateObject("Speaker"));
  EXPECT_FLOAT_EQ(s.Volume(), 1.0f);
  s.Play();
  s.SetVolume(1.5f);
  EXPECT_FLOAT_EQ(s.Volume(), 1.0f);
  s.SetVolume(-1.0f);
  EXPECT_FLOAT_EQ(s.Volume(), 0.0f);
  // NaN fails every ordered comparison, so a clamp made of plain less-than tests could let it
  // through.
  s.SetVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(s.Volume(), 0.0f);
  s.SetVolume(0.25f);
  ASSERT_EQ(s.Voices().size(), 1u);
  EXPECT_FLOAT_EQ(s.Voices()[0].volume, 0.25f);
}

TEST_F(AudioTest, ACopiedSourceCarriesItsSettingsButNoSound) {
  engine::SceneObject& original = rt.CreateObject("Horn");
  AudioSource& s = SourceOn(original);
  s.SetVolume(0.5f);
  s.SetLoop(true);
  s.Play();
  // The original is sounding when it is copied, so the silent copy shows that playback state is
  // not carried over.
  engine::SceneObject& copy = rt.Copy(original);
  AudioSource* c = copy.GetComponent<AudioSource>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Clip(), s.Clip());
  EXPECT_FLOAT_EQ(c->Volume(), 0.5f);
  EXPECT_TRUE(c->Loop());
  EXPECT_FALSE(c->IsPlaying());
}

TEST_F(AudioTest, SourcesCanBePlayedAndStoppedByOperationName) {
  engine::SceneObject& speaker = rt.CreateObject("Speaker");
  AudioSource& s = SourceOn(speaker);
  EXPECT_TRUE(s.CallOperation("Play"));
  EXPECT_TRUE(s.IsPlaying());
  // The call falls due after two frames, at 0.5 s, when the 1.0 s clip could not have ended by
  // itself.
  s.CallLater("Stop", 0.5);
  Frames(2);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioTest, TheMixerListensFromTheFirstActiveListener) {
  EXPECT_EQ(engine::media::ActiveListener(rt), nullptr);
  // The inactive listener is added first, so simply taking the first one found would give the
  // wrong answer.
  engine::SceneObject& off = rt.CreateObject("OffCamera", nullptr, false);
  off.AddComponent<AudioListener>();
  AudioListener& main = rt.CreateObject("MainCamera").AddComponent<AudioListener>();
  EXPECT_EQ(engine::media::ActiveListener(rt), &main);
  main.SetVolume(2.0f);
  EXPECT_FLOAT_EQ(main.Volume(), 1.0f);
  main.SetVolume(0.3f);
  EXPECT_FLOAT_EQ(main.Volume(), 0.3f);
}

}  // namespace
}  // namespace enginetest
