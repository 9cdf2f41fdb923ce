#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>

namespace engine {
class Runtime;
}
namespace engine::media {
class AudioClip;
}

namespace engine::desktop {

// One voice being mixed: where it is in its clip and how loud it plays.
struct MixVoice {
  std::shared_ptr<const media::AudioClip> clip;
  double frame = 0;  // clip frames played so far; fractional when resampled
  float gain = 1;
  bool loop = false;
};

// Adds every voice into `out` (`frames` interleaved frames of `channels`, added to what is there), resampled linearly
// from each clip's rate to `outputRate`; a mono clip goes to every channel, a stereo clip's channels to the first two
// (and the rest get their mean). Advances each voice and removes those that reached their clip's end.
void MixVoices(std::vector<MixVoice>& voices, float* out, int frames, int channels, int outputRate);

// Master, music (looping sources) and effects (everything else) volumes, each 0..1.
struct Volumes {
  float master = 1;
  float music = 1;
  float effects = 1;
};

// What sounds now, as the main thread saw it at a frame.
struct SoundingVoice {
  const void* source = nullptr;  // identifies the audio source between frames; never dereferenced
  std::shared_ptr<const media::AudioClip> clip;
  double position = 0;  // seconds into the clip
  float volume = 1;
  bool loop = false;
};

// The voices of every active audio source of the runtime, in creation order. Main thread only.
std::vector<SoundingVoice> CollectVoices(Runtime& rt);

// Hands voices from the main thread to the audio thread. The main thread calls Hand once a frame; the audio thread's
// Render takes the newest hand-over and keeps its own play positions for voices that go on (the game's clock and the
// device's drift apart a little), jumping only for a voice that is new or moved by more than a short tolerance.
class VoiceMixer {
 public:
  explicit VoiceMixer(int outputRate, int channels = 2) : rate_(outputRate), channels_(channels) {}

  // Main thread.
  void Hand(std::vector<SoundingVoice> voices, const Volumes& volumes, bool muted);
  // Audio thread: writes `frames` frames, clamped to [-1, 1].
  void Render(float* out, int frames);
  int Rate() const { return rate_; }
  int Channels() const { return channels_; }

 private:
  struct Playing {
    const void* source;
    MixVoice voice;
  };
  void Adopt(std::vector<SoundingVoice> voices, const Volumes& volumes, bool muted);

  const int rate_;
  const int channels_;
  std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<SoundingVoice> handed_;
  Volumes volumes_;
  bool muted_ = false;
  bool fresh_ = false;
  // The audio thread's alone.
  std::vector<Playing> playing_;
};

// The sound device: SDL's audio output fed by a VoiceMixer on SDL's audio thread.
class AudioOutput {
 public:
  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput();

  // Opens the default output device (stereo float, 48 kHz or what the device offers); false with `error` when
  // there is none.
  bool Open(std::string* error);
  bool IsOpen() const { return device_ != 0; }
  // Main thread, once a frame: hands over what the runtime's sources sound now.
  void Submit(Runtime& rt);
  void SetVolumes(const Volumes& volumes) { volumes_ = volumes; }
  const Volumes& GetVolumes() const { return volumes_; }
  void SetMuted(bool muted) { muted_ = muted; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<VoiceMixer> mixer_;
  Volumes volumes_;
  bool muted_ = false;
};

}  // namespace engine::desktop
