// The desktop's sound work per frame and per device buffer, which must stay far below their budgets.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/desktop/audio_mixer.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace {

std::shared_ptr<const engine::media::AudioClip> Tone(int channels, int rate, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * rate) * channels, 0.25f);
  return std::make_shared<engine::media::AudioClip>("tone", channels, rate, std::move(samples));
}

// One device buffer (1,024 stereo frames at 48 kHz, 21 ms of sound) of 32 voices, half of them resampled from
// 44.1 kHz: the audio thread's whole job per callback.
void BM_MixThirtyTwoVoices(benchmark::State& state) {
  const auto native = Tone(2, 48000, 10);
  const auto other = Tone(1, 44100, 10);
  std::vector<engine::desktop::MixVoice> voices;
  for (int i = 0; i < 32; ++i) voices.push_back({i % 2 ? native : other, 0, 0.5f, true});
  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    engine::desktop::MixVoices(voices, out.data(), 1024, 2, 48000);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixThirtyTwoVoices)->Unit(benchmark::kMicrosecond);

// The main thread's per-frame collection over a 5,000-object world with 200 sounding sources.
void BM_CollectVoicesOfAWorld(benchmark::State& state) {
  engine::Runtime rt;
  const auto clip = Tone(1, 48000, 60);
  for (int i = 0; i < 5000; ++i) {
    auto& object = rt.CreateObject("Object");
    if (i % 25 != 0) continue;
    auto& source = object.AddComponent<engine::media::AudioSource>();
    source.SetClip(clip);
    source.SetLoop(true);
    source.Play();
  }
  rt.Frame(1.0 / 60);
  for (auto _ : state) benchmark::DoNotOptimize(engine::desktop::CollectVoices(rt));
}
BENCHMARK(BM_CollectVoicesOfAWorld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
