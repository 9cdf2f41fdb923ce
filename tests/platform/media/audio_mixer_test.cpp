// The mixer: voices added at their gains and pitches, placed around the listener, handed over between threads,
// music ducked under voice lines; and the recorder that writes a run's sound into a file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "media_test_support.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_mixer.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/audio_source.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"

namespace enginetest {
namespace {

using engine::Vec3;
using engine::media::AudioClip;
using engine::media::AudioSource;
using engine::media::ListenerPose;
using engine::media::MixVoice;
using engine::media::MixVoices;
using engine::media::SoundingVoice;
using engine::media::VoiceMixer;
using engine::media::Volumes;
using Group = AudioSource::Group;

std::shared_ptr<const AudioClip> Clip(int channels, int rate, std::vector<float> samples) {
  return std::make_shared<AudioClip>("test", channels, rate, std::move(samples));
}

// A hand-over's voice: its source's identity, clip and place in it, volume, loop, pitch, start serial and group.
SoundingVoice Sounding(const void* source, std::shared_ptr<const AudioClip> clip, double position, float volume,
                       bool loop, float pitch = 1, std::uint64_t serial = 0, Group group = Group::Effects,
                       const AudioSource::Spatial& spatial = {}, const Vec3& place = {}) {
  SoundingVoice v;
  v.source = source;
  v.clip = std::move(clip);
  v.position = position;
  v.volume = volume;
  v.loop = loop;
  v.pitch = pitch;
  v.serial = serial;
  v.group = group;
  v.spatial = spatial;
  v.place = place;
  return v;
}

// ---- mixing ----

TEST(MixVoices, TwoVoicesAddAtTheirGains) {
  // A mono clip at 0.5 and a stereo clip at (0.2, -0.4), played at 0.5 and 0.25.
  std::vector<MixVoice> voices{
      {Clip(1, 48000, std::vector<float>(64, 0.5f)), 0, 0.5f, false},
      {Clip(2, 48000,
            [] {
              std::vector<float> s;
              for (int i = 0; i < 64; ++i) s.insert(s.end(), {0.2f, -0.4f});
              return s;
            }()),
       0, 0.25f, false},
  };
  std::vector<float> out(32 * 2, 0.0f);
  MixVoices(voices, out.data(), 32, 2, 48000);
  for (int i = 0; i < 32; ++i) {
    EXPECT_FLOAT_EQ(out[i * 2], 0.5f * 0.5f + 0.2f * 0.25f) << i;
    EXPECT_FLOAT_EQ(out[i * 2 + 1], 0.5f * 0.5f - 0.4f * 0.25f) << i;
  }
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_DOUBLE_EQ(voices[0].frame, 32);
}

TEST(MixVoices, AOneShotEndsAndALoopWraps) {
  std::vector<MixVoice> voices{{Clip(1, 48000, std::vector<float>(10, 1.0f)), 0, 1, false}};
  std::vector<float> out(16, 0.0f);
  MixVoices(voices, out.data(), 16, 1, 48000);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], i < 10 ? 1.0f : 0.0f) << i;
  EXPECT_TRUE(voices.empty());

  voices = {{Clip(1, 48000, {0.1f, 0.2f, 0.3f, 0.4f}), 0, 1, true}};
  std::fill(out.begin(), out.end(), 0.0f);
  MixVoices(voices, out.data(), 10, 1, 48000);
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_DOUBLE_EQ(voices[0].frame, 2);
}

TEST(MixVoices, ResamplesToTheOutputRateTimesThePitch) {
  // A 24 kHz ramp played at 48 kHz takes twice the frames, halfway values between its samples.
  std::vector<MixVoice> voices{{Clip(1, 24000, {0.0f, 0.2f, 0.4f, 0.6f}), 0, 1, false}};
  std::vector<float> out(10, 0.0f);
  MixVoices(voices, out.data(), 10, 1, 48000);
  const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0.0f, 0.0f};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
  EXPECT_TRUE(voices.empty());

  // At pitch 2 the same clip plays at its own rate: one sample per output frame.
  voices = {{Clip(1, 24000, {0.0f, 0.2f, 0.4f, 0.6f}), 0, 1, false, 2.0f}};
  std::fill(out.begin(), out.end(), 0.0f);
  MixVoices(voices, out.data(), 10, 1, 48000);
  const float twice[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i], twice[i], 1e-6) << i;
}

TEST(MixVoices, AGainChangeGlidesOverTheBlock) {
  std::vector<MixVoice> voices{{Clip(1, 48000, std::vector<float>(4800, 1.0f)), 0, 1, false}};
  std::vector<float> out(100, 0.0f);
  MixVoices(voices, out.data(), 100, 1, 48000);
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // a new voice starts at its gain
  voices[0].gain = 0;
  std::fill(out.begin(), out.end(), 0.0f);
  MixVoices(voices, out.data(), 100, 1, 48000);
  // No step: from just under 1 down to 0 in even steps.
  EXPECT_NEAR(out[0], 0.99f, 1e-5);
  EXPECT_NEAR(out[49], 0.5f, 1e-5);
  EXPECT_NEAR(out[99], 0.0f, 1e-6);
}

// ---- placing a voice around the listener ----

struct PlaceCase {
  const char* name;
  Vec3 source;
  float blend;
  bool listener;
  float gain, left, right;
};

class PlaceVoiceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceVoiceTest, GainAndEars) {
  const PlaceCase& c = GetParam();
  // The listener at the origin facing +z, its right along +x; full volume to 5 m, silent from 105 m.
  AudioSource::Spatial spatial{c.blend, 5, 105, 0};
  ListenerPose listener{c.listener, {0, 0, 0}, {1, 0, 0}, 1};
  const auto placed = engine::media::PlaceVoice(spatial, c.source, {}, listener, {});
  EXPECT_NEAR(placed.gain, c.gain, 1e-4);
  EXPECT_NEAR(placed.left, c.left, 1e-3);
  EXPECT_NEAR(placed.right, c.right, 1e-3);
  // Equal power: the ears together carry what the centre does.
  EXPECT_NEAR(placed.left * placed.left + placed.right * placed.right, 2.0f, 1e-4);
  EXPECT_FLOAT_EQ(placed.doppler, 1.0f);
}

// A sound fully to one side keeps sin²(0.1 π / 2) of its power in the far ear.
constexpr float kFar = 0.2212f, kNear = 1.3968f;
INSTANTIATE_TEST_SUITE_P(
    Mixer, PlaceVoiceTest,
    ::testing::Values(PlaceCase{"AheadWithinMinDistance", {0, 0, 4}, 1, true, 1, 1, 1},
                      PlaceCase{"AheadFourTimesMinDistance", {0, 0, 20}, 1, true, 0.25f, 1, 1},
                      PlaceCase{"FullyRight", {10, 0, 0}, 1, true, 0.5f, kFar, kNear},
                      PlaceCase{"FullyLeft", {-10, 0, 0}, 1, true, 0.5f, kNear, kFar},
                      // 100 m is in the last fifth of the range (85..105): a quarter of the way out of it is left.
                      PlaceCase{"FadingNearMaxDistance", {0, 0, 100}, 1, true, 0.05f * 0.25f, 1, 1},
                      PlaceCase{"BeyondMaxDistance", {0, 0, 200}, 1, true, 0, 1, 1},
                      PlaceCase{"HalfBlendedHalfAsIs", {0, 0, 20}, 0.5f, true, 0.625f, 1, 1},
                      PlaceCase{"NotSpatial", {10, 0, 0}, 0, true, 1, 1, 1},
                      PlaceCase{"NoListener", {10, 0, 0}, 1, false, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceVoice, DopplerRaisesAnApproachingSoundAndLowersAReceedingOne) {
  const ListenerPose listener{true, {0, 0, 0}, {1, 0, 0}, 1};
  const AudioSource::Spatial spatial{1, 5, 1000, 1};
  const Vec3 ahead{0, 0, 50};
  const auto place = [&](const Vec3& sourceVelocity, const Vec3& listenerVelocity, float level = 1) {
    AudioSource::Spatial s = spatial;
    s.dopplerLevel = level;
    return engine::media::PlaceVoice(s, ahead, sourceVelocity, listener, listenerVelocity).doppler;
  };
  EXPECT_NEAR(place({0, 0, -34.3f}, {}), 343.0f / (343 - 34.3f), 1e-4);      // coming closer
  EXPECT_NEAR(place({0, 0, 34.3f}, {}), 343.0f / (343 + 34.3f), 1e-4);       // going away
  EXPECT_NEAR(place({}, {0, 0, 34.3f}), (343 + 34.3f) / 343.0f, 1e-4);       // the listener drives towards it
  EXPECT_NEAR(place({20, 0, 0}, {}), 1.0f, 1e-6);                            // passing across: no shift yet
  EXPECT_FLOAT_EQ(place({0, 0, -34.3f}, {}, 0), 1.0f);                       // switched off
  EXPECT_NEAR(place({0, 0, -17.15f}, {}, 2), 343.0f / (343 - 34.3f), 1e-4);  // doubled
}

// ---- hand-over to the mixing thread ----

class VoiceMixerTest : public ::testing::Test {
 protected:
  // A ramp: sample i is i / 48000, so a sample's value tells where in the clip it came from.
  std::shared_ptr<const AudioClip> ramp_ = [] {
    std::vector<float> s(48000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i) / 48000.0f;
    return Clip(1, 48000, std::move(s));
  }();
  int sourceA_ = 0, sourceB_ = 0;  // identities only
  VoiceMixer mixer_{48000, 1};
  std::vector<float> out_ = std::vector<float>(480);

  void Render() { mixer_.Render(out_.data(), static_cast<int>(out_.size())); }
  // Root mean square of the last render.
  float Level() const {
    double sum = 0;
    for (float v : out_) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(out_.size())));
  }
};

TEST_F(VoiceMixerTest, ASoundThatGoesOnKeepsTheMixersPositionAndANewStartJumps) {
  mixer_.Hand({Sounding(&sourceA_, ramp_, 0.0, 1, false, 1, 1)}, {}, false);
  Render();
  // The game's clock says 0.012 s, then 0.3 s; the mixer is at 0.010 s (480 frames): the same sound plays on from
  // the mixer's own place.
  mixer_.Hand({Sounding(&sourceA_, ramp_, 0.012, 1, false, 1, 1)}, {}, false);
  Render();
  EXPECT_NEAR(out_[0], 480.0f / 48000, 1e-6);
  mixer_.Hand({Sounding(&sourceA_, ramp_, 0.3, 1, false, 1, 1)}, {}, false);
  Render();
  EXPECT_NEAR(out_[0], 960.0f / 48000, 1e-6);
  // A restart (the source's next serial): the game's position wins.
  mixer_.Hand({Sounding(&sourceA_, ramp_, 0.5, 1, false, 1, 2)}, {}, false);
  Render();
  EXPECT_NEAR(out_[0], 0.5f, 1e-6);
  // Gone from the hand-over: silent.
  mixer_.Hand({}, {}, false);
  Render();
  EXPECT_FLOAT_EQ(out_[0], 0.0f);
}

TEST_F(VoiceMixerTest, AOneShotThatEndedHereDoesNotStartAgainFromTheGamesLaggingPosition) {
  auto shortClip = Clip(1, 48000, std::vector<float>(600, 0.5f));
  mixer_.Hand({Sounding(&sourceA_, shortClip, 0.0, 1, false, 1, 7)}, {}, false);
  Render();
  Render();  // the clip's 600 frames are over within this block
  EXPECT_FLOAT_EQ(out_[0], 0.5f);
  EXPECT_FLOAT_EQ(out_[200], 0.0f);
  // The game still counts it (its clock is behind): it stays over.
  mixer_.Hand({Sounding(&sourceA_, shortClip, 0.011, 1, false, 1, 7)}, {}, false);
  Render();
  EXPECT_FLOAT_EQ(out_[0], 0.0f);
}

TEST_F(VoiceMixerTest, MusicAndEffectsVolumesAndMute) {
  auto constant = Clip(1, 48000, std::vector<float>(48000, 0.8f));
  const Volumes volumes{0.5f, 0.5f, 0.25f};
  mixer_.Hand({Sounding(&sourceA_, constant, 0.0, 1, true, 1, 1, Group::Music)}, volumes, false);
  Render();
  EXPECT_FLOAT_EQ(out_[10], 0.8f * 0.5f * 0.5f);
  // A looping effect (an engine) is no music: the effects volume.
  mixer_.Hand({Sounding(&sourceB_, constant, 0.0, 0.5f, true, 1, 1, Group::Effects)}, volumes, false);
  Render();
  EXPECT_FLOAT_EQ(out_[10], 0.8f * 0.5f * 0.5f * 0.25f);
  mixer_.Hand({Sounding(&sourceA_, constant, 0.02, 1, true, 1, 2, Group::Music),
               Sounding(&sourceB_, constant, 0.02, 1, false, 1, 2)},
              volumes, true);
  Render();
  EXPECT_FLOAT_EQ(out_[10], 0.0f);
}

TEST_F(VoiceMixerTest, ALoudMixIsClamped) {
  auto loud = Clip(1, 48000, std::vector<float>(4800, 0.9f));
  mixer_.Hand({Sounding(&sourceA_, loud, 0.0, 1, false), Sounding(&sourceB_, loud, 0.0, 1, false)}, {}, false);
  Render();
  EXPECT_FLOAT_EQ(out_[0], 1.0f);
}

TEST_F(VoiceMixerTest, MusicDucksWhileAVoiceLineSoundsAndComesBackAfter) {
  auto music = Clip(1, 48000, std::vector<float>(48000, 0.5f));
  auto words = Clip(1, 48000, std::vector<float>(48000 / 2, 0.0f));  // silent, so the music alone is measured
  const SoundingVoice musicVoice = Sounding(&sourceA_, music, 0.0, 1, true, 1, 1, Group::Music);
  mixer_.Hand({musicVoice}, {}, false);
  Render();
  EXPECT_NEAR(Level(), 0.5f, 1e-4);
  // A line starts: within a fifth of a second the music is down to the duck gain.
  mixer_.Hand({musicVoice, Sounding(&sourceB_, words, 0.0, 1, false, 1, 1, Group::Voice)}, {}, false);
  for (int i = 0; i < 20; ++i) Render();
  EXPECT_NEAR(Level(), 0.5f * engine::media::kMusicDuckGain, 0.01f);
  EXPECT_NEAR(mixer_.MusicDuck(), engine::media::kMusicDuckGain, 0.02f);
  // An effect does not duck it; the line's end brings the music back within about two seconds.
  mixer_.Hand({musicVoice, Sounding(&sourceB_, words, 0.0, 1, false, 1, 2, Group::Effects)}, {}, false);
  for (int i = 0; i < 250; ++i) Render();
  EXPECT_NEAR(Level(), 0.5f, 0.01f);
}

TEST_F(VoiceMixerTest, TheDopplerShiftComesFromTheHandedOverMotionAndATeleportIsNone) {
  // A spatial source 100 m ahead, full volume that far, coming at 34.3 m/s: its ramp runs 343 / 308.7 times faster.
  const AudioSource::Spatial spatial{1, 1000, 2000, 1};
  const ListenerPose listener{true, {0, 0, 0}, {1, 0, 0}, 1};
  const auto at = [&](double time, float z, std::uint64_t serial = 1) {
    engine::media::MixFrame frame;
    frame.time = time;
    frame.listener = listener;
    frame.voices = {Sounding(&sourceA_, ramp_, 0.0, 1, false, 1, serial, Group::Effects, spatial, {0, 0, z})};
    return frame;
  };
  mixer_.HandFrame(at(0.0, 100), {}, false);
  Render();
  mixer_.HandFrame(at(0.01, 100 - 0.343f), {}, false);
  Render();
  const float shift = 343.0f / (343 - 34.3f);
  EXPECT_NEAR(out_[479], (480 + 479 * shift) / 48000, 2e-5);
  // Fifty metres in a hundredth of a second is no speed: no shift.
  mixer_.HandFrame(at(0.02, 50), {}, false);
  Render();
  EXPECT_NEAR(out_[479] - out_[0], 479.0f / 48000, 1e-5);
}

TEST_F(VoiceMixerTest, HandOverFromAnotherThread) {
  // The main thread hands over while the mixing thread renders, as SDL's callback does; ThreadSanitizer watches it.
  auto constant = Clip(1, 48000, std::vector<float>(48000, 0.5f));
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> buffer(256);
    while (!done) {
      mixer_.Render(buffer.data(), 256);
      for (float v : buffer) ASSERT_TRUE(v == 0.0f || v == 0.5f || v == 0.25f) << v;
    }
  });
  // Each hand-over a new sound (a new serial), so that it starts at its own volume instead of gliding to it.
  for (int i = 0; i < 2000; ++i)
    mixer_.Hand({Sounding(&sourceA_, constant, 0.0, i % 2 ? 1.0f : 0.5f, false, 1, static_cast<std::uint64_t>(i + 1))},
                {}, false);
  done = true;
  audio.join();
  mixer_.Hand({Sounding(&sourceA_, constant, 0.0, 1, false, 1, 5000)}, {}, false);
  Render();
  EXPECT_FLOAT_EQ(out_[0], 0.5f);
}

// ---- stored volumes ----

TEST(Volumes, StoredValuesClampedWithDefaults) {
  auto settings = engine::StoredSettings::InMemory();
  Volumes v = engine::media::LoadVolumes(*settings);
  EXPECT_EQ(v.master, 1.0f);
  EXPECT_EQ(v.music, 1.0f);
  EXPECT_EQ(v.effects, 1.0f);
  settings->SetFloat("Volume_Master", 0.3f);
  settings->SetFloat("Volume_Music", 2.0f);
  settings->SetFloat("Volume_Effects", std::numeric_limits<float>::quiet_NaN());
  v = engine::media::LoadVolumes(*settings);
  EXPECT_FLOAT_EQ(v.master, 0.3f);
  EXPECT_FLOAT_EQ(v.music, 1.0f);
  EXPECT_FLOAT_EQ(v.effects, 1.0f);
  engine::media::StoreVolumes(*settings, {0.1f, 0.2f, 0.7f});
  EXPECT_FLOAT_EQ(settings->GetFloat("Volume_Effects"), 0.7f);
  EXPECT_FLOAT_EQ(engine::media::LoadVolumes(*settings).music, 0.2f);
}

// ---- the world's sources, and a run written into a file ----

class WorldSoundTest : public MediaTest {
 protected:
  std::shared_ptr<const AudioClip> constant_ = Clip(1, 48000, std::vector<float>(48000 * 4, 0.5f));
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() /
      ("audio_mixer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Reads a recorded file: its frames (stereo) and rate.
  static std::vector<float> ReadWav(const std::filesystem::path& file, int* rate = nullptr) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    EXPECT_NE(sf, nullptr) << file;
    if (!sf) return {};
    std::vector<float> out(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(sf, out.data(), info.frames);
    sf_close(sf);
    if (rate) *rate = info.samplerate;
    EXPECT_EQ(info.channels, 2);
    return out;
  }
};

TEST_F(WorldSoundTest, CollectedVoicesCarryPitchGroupPlaceAndTheListener) {
  auto& car = rt.CreateObject("Car");
  car.SetWorldPosition({3, 0, 4});
  auto& engineSound = car.AddComponent<AudioSource>();
  engineSound.SetClip(constant_);
  engineSound.SetLoop(true);
  engineSound.SetSpatial({1, 2, 50, 1});
  engineSound.SetPitch(1.5f);
  engineSound.Play();
  auto& camera = rt.CreateObject("Camera");
  camera.SetWorldPosition({0, 0, -1});
  camera.AddComponent<engine::media::AudioListener>().SetVolume(0.5f);
  Frames(2);  // half a second at pitch 1.5
  const auto frame = engine::media::CollectMix(rt);
  EXPECT_DOUBLE_EQ(frame.time, 0.5);
  ASSERT_TRUE(frame.listener.present);
  ExpectNear(frame.listener.place, {0, 0, -1});
  EXPECT_FLOAT_EQ(frame.listener.volume, 0.5f);
  ASSERT_EQ(frame.voices.size(), 1u);
  const SoundingVoice& v = frame.voices[0];
  EXPECT_FLOAT_EQ(v.pitch, 1.5f);
  EXPECT_NEAR(v.position, 0.75, 1e-9);
  EXPECT_EQ(v.group, Group::Effects);
  EXPECT_FLOAT_EQ(v.spatial.maxDistance, 50);
  ExpectNear(v.place, {3, 0, 4});
}

TEST_F(WorldSoundTest, APitchChangeAppliesFromThenOnToEverySoundInFlight) {
  auto& object = rt.CreateObject("Car");
  auto& source = object.AddComponent<AudioSource>();
  source.SetClip(constant_);  // 4 s
  source.Play();
  source.PlayOneShot(Clip(1, 48000, std::vector<float>(48000 * 2, 0.1f)));  // 2 s
  Frames(4);                                                                // 1 s at pitch 1
  source.SetPitch(2);
  Frames(2);  // half a second at pitch 2: one more clip second
  EXPECT_NEAR(source.Position(), 2.0, 1e-9);
  EXPECT_EQ(source.OneShotsInFlight(), 0u);  // its 2 s are played
  Frames(3);
  EXPECT_NEAR(source.Position(), 3.5, 1e-9);
  Frames(1);
  EXPECT_FALSE(source.IsClipPlaying());

  source.SetPitch(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(source.Pitch(), 1.0f);
  source.SetPitch(10);
  EXPECT_FLOAT_EQ(source.Pitch(), 4.0f);
  source.SetPitch(0);
  EXPECT_FLOAT_EQ(source.Pitch(), 0.05f);
}

TEST_F(WorldSoundTest, SpatialSettingsAreKeptInTheirRanges) {
  auto& source = rt.CreateObject("Car").AddComponent<AudioSource>();
  source.SetSpatial({2, -1, 0.001f, 9});
  EXPECT_FLOAT_EQ(source.GetSpatial().blend, 1);
  EXPECT_FLOAT_EQ(source.GetSpatial().minDistance, 0.01f);
  EXPECT_GT(source.GetSpatial().maxDistance, source.GetSpatial().minDistance);
  EXPECT_FLOAT_EQ(source.GetSpatial().dopplerLevel, 5);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  source.SetSpatial({nan, nan, nan, nan});
  const AudioSource::Spatial defaults;
  EXPECT_FLOAT_EQ(source.GetSpatial().blend, defaults.blend);
  EXPECT_FLOAT_EQ(source.GetSpatial().minDistance, defaults.minDistance);
  EXPECT_FLOAT_EQ(source.GetSpatial().maxDistance, defaults.maxDistance);
  EXPECT_FLOAT_EQ(source.GetSpatial().dopplerLevel, defaults.dopplerLevel);
  // A copy of the source carries them, with its pitch and group.
  source.SetPitch(0.5f);
  source.SetGroup(Group::Voice);
  auto& copy = rt.Copy(source.Object());
  const AudioSource* copied = copy.GetComponent<AudioSource>();
  ASSERT_NE(copied, nullptr);
  EXPECT_FLOAT_EQ(copied->Pitch(), 0.5f);
  EXPECT_EQ(copied->GetGroup(), Group::Voice);
}

TEST_F(WorldSoundTest, TheRecorderWritesTheRunsSoundFrameByFrameAndTheSameRunGivesTheSameBytes) {
  const auto record = [&](const std::filesystem::path& file) {
    engine::Runtime run;
    auto& source = run.CreateObject("Music").AddComponent<AudioSource>();
    source.SetClip(constant_);
    source.SetGroup(Group::Music);
    engine::media::AudioRecorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.Open(file, &error)) << error;
    for (int i = 0; i < 60; ++i) {
      if (i == 30) source.Play();  // half a second of silence, then the clip
      run.Frame(1.0 / 60);
      recorder.Capture(run, {1, 0.5f, 1}, i >= 54);  // the last tenth of a second muted
    }
    EXPECT_EQ(recorder.Frames(), 48000);
    EXPECT_TRUE(recorder.Close(&error)) << error;
  };
  record(dir_ / "a.wav");
  record(dir_ / "b.wav");
  int rate = 0;
  const std::vector<float> samples = ReadWav(dir_ / "a.wav", &rate);
  EXPECT_EQ(rate, 48000);
  ASSERT_EQ(samples.size(), 48000u * 2);
  EXPECT_EQ(samples[2 * 20000], 0.0f);
  EXPECT_NEAR(samples[2 * 30000], 0.25f, 1e-3);  // the clip at the music volume, both ears
  EXPECT_NEAR(samples[2 * 30000 + 1], 0.25f, 1e-3);
  EXPECT_NEAR(samples[2 * 47900], 0.0f, 1e-3);
  std::ifstream a(dir_ / "a.wav", std::ios::binary), b(dir_ / "b.wav", std::ios::binary);
  const std::vector<char> bytesA{std::istreambuf_iterator<char>(a), {}}, bytesB{std::istreambuf_iterator<char>(b), {}};
  EXPECT_EQ(bytesA, bytesB);
}

TEST_F(WorldSoundTest, TheRecorderRefusesAFileItCannotWrite) {
  engine::media::AudioRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open(dir_, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(recorder.IsOpen());
  recorder.Capture(rt, {}, false);  // does nothing
  EXPECT_EQ(recorder.Frames(), 0);
}

}  // namespace
}  // namespace enginetest
