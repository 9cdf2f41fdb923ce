#include "platform/desktop/audio_mixer.h"

#include "platform/runtime.h"

namespace engine::desktop {
AudioOutput::~AudioOutput() {
  if (device_ == 0) return;
  // Waits for a callback under way; the mixer it reads goes after this.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The mixer is made before the device starts calling back; the callback reads it only once unpaused.
  mixer_ = std::make_unique<VoiceMixer>(want.freq, want.channels);
  // Only the frequency may differ from the request; SDL converts format and channels itself, so
  // Callback can treat the stream as stereo float.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    if (error) *error = SDL_GetError();
    mixer_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // A mixer's rate is fixed when it is made; one left at 48000 on a 44100 Hz device would play
  // everything slow and low.
  if (have.freq != want.freq) mixer_ = std::make_unique<VoiceMixer>(have.freq, have.channels);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::Submit(Runtime& rt) {
  if (!mixer_) return;
  mixer_->HandFrame(CollectMix(rt), volumes_, muted_);
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* output = static_cast<AudioOutput*>(self);
  // SDL counts bytes: 8192 bytes of stereo float are 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(float) * output->mixer_->Channels());
  output->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace engine::desktop
