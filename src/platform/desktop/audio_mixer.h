#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "platform/media/audio_mixer.h"

namespace engine {
class Runtime;
}

namespace engine::desktop {

// The mixer itself is the engine's (media/audio_mixer.h), shared with the file output of a run.
using media::CollectMix;
using media::CollectVoices;
using media::MixVoice;
using media::MixVoices;
using media::SoundingVoice;
using media::VoiceMixer;
using media::Volumes;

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
