// Traffic and pedestrians at city scale: path movers walking looped routes, one frame at a time. The mixer: 32
// voices over 10 ms of sound, beside a bare loop that only adds the same voices' samples.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_mixer.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/runtime.h"

namespace {

// 1,000 movers, each looping a four-corner block at 10 m/s, some with a waypoint event; one iteration is one frame.
void BM_PathMoversOfACity(benchmark::State& state) {
  engine::Runtime rt;
  for (int i = 0; i < 1000; ++i) {
    auto& car = rt.CreateObject("TrafficCar");
    const float x = static_cast<float>(i % 40) * 25.0f, z = static_cast<float>(i / 40) * 25.0f;
    auto& mover = car.AddComponent<engine::media::WaypointPathMover>();
    mover.SetPoints({{x, 0, z}, {x + 20, 0, z}, {x + 20, 0, z + 20}, {x, 0, z + 20}});
    mover.SetSpeed(10);
    mover.SetLoop(true);
    mover.Start();
  }
  rt.Frame(1.0 / 60);
  for (auto _ : state) rt.Frame(1.0 / 60);
  state.counters["movers"] = 1000;
}
BENCHMARK(BM_PathMoversOfACity)->Unit(benchmark::kMicrosecond);

constexpr int kVoices = 32;
constexpr int kRate = 48000;
constexpr int kTenMs = kRate / 100;  // frames

// Ten seconds of a clip, mono at 22,050 Hz like the game's effects (every voice is resampled) or stereo at 48 kHz.
std::shared_ptr<const engine::media::AudioClip> Clip(int channels, int rate) {
  std::vector<float> samples(static_cast<std::size_t>(10 * rate * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * 7919) % 2000) / 2000 - 0.5f;
  return std::make_shared<engine::media::AudioClip>("clip", channels, rate, std::move(samples));
}

// What the game hands over in a busy street: 32 looping voices, three quarters of them placed around the listener
// (distance, pan, Doppler from their motion), each at its own pitch, one a voice line ducking the music. One
// iteration is one hand-over and 10 ms of stereo sound; the budget is 0.5 ms.
void BM_MixerThirtyTwoVoicesTenMs(benchmark::State& state) {
  const auto mono = Clip(1, 22050), stereo = Clip(2, kRate);
  int ids[kVoices];
  engine::media::VoiceMixer mixer(kRate, 2);
  std::vector<float> out(static_cast<std::size_t>(kTenMs) * 2);
  double time = 0;
  for (auto _ : state) {
    engine::media::MixFrame frame;
    frame.time = time;
    frame.listener = {true, {0, 1.5f, static_cast<float>(time * 10)}, {1, 0, 0}, 1};
    for (int i = 0; i < kVoices; ++i) {
      engine::media::SoundingVoice v;
      v.source = &ids[i];
      v.clip = i % 4 == 3 ? stereo : mono;
      v.volume = 0.5f;
      v.loop = true;
      v.pitch = 0.8f + 0.02f * i;
      v.serial = 1;
      if (i % 4 != 3) {
        v.spatial = {1, 5, 300, 1};
        v.place = {static_cast<float>(i * 3 - 48), 0, static_cast<float>(time * (i % 7) * 4 + i)};
      }
      v.group =
          i == 0 ? engine::media::AudioSource::Group::Voice
                 : (i % 4 == 3 ? engine::media::AudioSource::Group::Music : engine::media::AudioSource::Group::Effects);
      frame.voices.push_back(std::move(v));
    }
    mixer.HandFrame(std::move(frame), {}, false);
    mixer.Render(out.data(), kTenMs);
    benchmark::DoNotOptimize(out.data());
    time += 0.01;
  }
  state.counters["voices"] = kVoices;
}
BENCHMARK(BM_MixerThirtyTwoVoicesTenMs)->Unit(benchmark::kMicrosecond);

// The floor under the mixer: the same 32 voices' samples added at a fixed gain, no resampling, pitch, placing,
// gliding or hand-over.
void BM_BareMixingLoopThirtyTwoVoicesTenMs(benchmark::State& state) {
  const auto mono = Clip(1, 22050), stereo = Clip(2, kRate);
  std::vector<float> out(static_cast<std::size_t>(kTenMs) * 2);
  std::size_t at = 0;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (int v = 0; v < kVoices; ++v) {
      const auto& clip = v % 4 == 3 ? *stereo : *mono;
      const int channels = clip.Channels();
      const float* samples = clip.Samples().data() + at * channels;
      for (int i = 0; i < kTenMs; ++i) {
        out[2 * i] += samples[i * channels] * 0.5f;
        out[2 * i + 1] += samples[i * channels + channels - 1] * 0.5f;
      }
    }
    benchmark::DoNotOptimize(out.data());
    at += kTenMs;
    if (at + kTenMs > static_cast<std::size_t>(mono->Frames())) at = 0;  // the shorter clip's end: round again
  }
  state.counters["voices"] = kVoices;
}
BENCHMARK(BM_BareMixingLoopThirtyTwoVoicesTenMs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
