/*
 * Mixes the game's sounding voices into float output. Once a frame AudioOutput::Submit collects
 * the voices on the main thread and leaves them in the VoiceMixer; on SDL's audio thread Callback
 * enters Render, which takes a new list if there is one, matches it against the voices already
 * playing and adds each into the buffer. The mutex covers just that exchange, since the playing
 * list belongs to the audio thread, so mixing runs unlocked. Submit does nothing until Open has
 * made a mixer.
 */
#include "platform/desktop/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine::desktop {
namespace {

// A voice that goes on keeps the audio thread's position unless the game's differs by more than this.
constexpr double kDriftTolerance = 0.2;

float SampleAt(const media::AudioClip& clip, std::int64_t frame, int channel) {
  return clip.Samples()[static_cast<std::size_t>(frame * clip.Channels() + channel)];
}

// Adds one voice into `out` and advances it; false once it has reached its clip's end (or has no clip).
bool MixVoice1(MixVoice& v, float* out, int frames, int channels, int outputRate) {
  // A clip without frames ends here too, because fmod by a zero length further down would give
  // NaN.
  if (!v.clip || v.clip->Frames() <= 0) return false;
  const media::AudioClip& clip = *v.clip;
  const std::int64_t length = clip.Frames();
  // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz device moves 0.5 at a time, so
  // every other output frame falls halfway between two samples.
  const double step = static_cast<double>(clip.SampleRate()) / outputRate;
  for (int i = 0; i < frames; ++i) {
    if (v.frame >= static_cast<double>(length)) {
      if (!v.loop) return false;
      // fmod keeps the overshoot so a loop stays in time: with 100 frames, position 100.5 goes on
      // at 0.5.
      v.frame = std::fmod(v.frame, static_cast<double>(length));
    }
    const auto at = static_cast<std::int64_t>(v.frame);
    const float t = static_cast<float>(v.frame - static_cast<double>(at));
    std::int64_t next = at + 1;
    // A loop blends its last frame into its first; a one-shot holds its last sample, as there is
    // no frame after it to read.
    if (next >= length) next = v.loop ? 0 : at;
    const int second = clip.Channels() == 1 ? 0 : 1;
    const float left = SampleAt(clip, at, 0) + (SampleAt(clip, next, 0) - SampleAt(clip, at, 0)) * t;
    const float right = SampleAt(clip, at, second) + (SampleAt(clip, next, second) - SampleAt(clip, at, second)) * t;
    float* frameOut = out + static_cast<std::size_t>(i) * channels;
    if (channels == 1) {
      frameOut[0] += (left + right) * 0.5f * v.gain;
    } else {
      frameOut[0] += left * v.gain;
      frameOut[1] += right * v.gain;
      for (int c = 2; c < channels; ++c) frameOut[c] += (left + right) * 0.5f * v.gain;
    }
    v.frame += step;
  }
  // Tested again so that a one-shot ending exactly with this buffer goes now and not at the next
  // call.
  return v.loop || v.frame < static_cast<double>(length);
}

}  // namespace

void MixVoices(std::vector<MixVoice>& voices, float* out, int frames, int channels, int outputRate) {
  // The predicate does the mixing: remove_if applies it exactly once per element, so each voice is
  // added and advanced once.
  voices.erase(std::remove_if(voices.begin(), voices.end(),
                              [&](MixVoice& v) { return !MixVoice1(v, out, frames, channels, outputRate); }),
               voices.end());
}

std::vector<SoundingVoice> CollectVoices(Runtime& rt) {
  std::vector<SoundingVoice> out;
  for (SceneObject* object : rt.LiveObjects()) {
    if (!object->ActiveInHierarchy()) continue;
    for (media::AudioSource* source : object->GetComponents<media::AudioSource>()) {
      if (!source->IsActiveAndEnabled()) continue;
      for (media::AudioSource::Voice& v : source->Voices()) {
        // Adopt reads the clip's sample rate without a check and relies on this.
        if (!v.clip) continue;
        out.push_back({source, std::move(v.clip), v.position, v.volume, v.loop});
      }
    }
  }
  return out;
}

void VoiceMixer::Hand(std::vector<SoundingVoice> voices, const Volumes& volumes, bool muted) {
  std::lock_guard<std::mutex> lock(mutex_);
  handed_ = std::move(voices);
  volumes_ = volumes;
  muted_ = muted;
  // Tells a new empty list, which stops everything, from no new list, which lets the playing
  // voices go on.
  fresh_ = true;
}

// Builds the next playing list from the hand-over alone: a playing voice that no entry matches is
// dropped, even in mid-clip.
void VoiceMixer::Adopt(std::vector<SoundingVoice> voices, const Volumes& volumes, bool muted) {
  std::vector<Playing> next;
  next.reserve(voices.size());
  for (SoundingVoice& v : voices) {
    const double gameFrame = v.position * v.clip->SampleRate();
    MixVoice voice{v.clip, gameFrame, 0, v.loop};
    // The same source's same clip near the game's position: keep the audio thread's own position.
    for (Playing& p : playing_) {
      // A claimed entry has lost its clip, so two voices of one source on the same clip cannot
      // both take over one position.
      if (p.source != v.source || p.voice.clip != v.clip || !p.voice.clip) continue;
      if (std::fabs(p.voice.frame - gameFrame) > kDriftTolerance * v.clip->SampleRate()) continue;
      voice.frame = p.voice.frame;
      p.voice.clip.reset();  // claimed
      break;
    }
    const float category = v.loop ? volumes.music : volumes.effects;
    // Muting only zeroes the gain; the voice still advances and is in the right place when sound
    // returns.
    voice.gain = muted ? 0.0f : std::clamp(v.volume, 0.0f, 1.0f) * volumes.master * category;
    next.push_back({v.source, std::move(voice)});
  }
  playing_ = std::move(next);
}

void VoiceMixer::Render(float* out, int frames) {
  // Voices are added to the buffer, so it must start silent.
  std::fill(out, out + static_cast<std::size_t>(frames) * channels_, 0.0f);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (fresh_) {
      std::vector<SoundingVoice> voices = std::move(handed_);
      handed_.clear();
      const Volumes volumes = volumes_;
      const bool muted = muted_;
      fresh_ = false;
      // Released before matching, so the main thread's Hand waits for a few moves at most.
      lock.unlock();
      Adopt(std::move(voices), volumes, muted);
    }
  }
  playing_.erase(std::remove_if(playing_.begin(), playing_.end(),
                                [&](Playing& p) { return !MixVoice1(p.voice, out, frames, channels_, rate_); }),
                 playing_.end());
  // Clamped after the sum: two voices at 0.8 make 1.6, which becomes 1.
  for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * channels_; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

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
  mixer_->Hand(CollectVoices(rt), volumes_, muted_);
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* output = static_cast<AudioOutput*>(self);
  // SDL counts bytes: 8192 bytes of stereo float are 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(float) * output->mixer_->Channels());
  output->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace engine::desktop
