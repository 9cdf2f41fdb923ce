#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/math.h"
#include "platform/media/audio_source.h"

namespace engine {
class Runtime;
class StoredSettings;
}  // namespace engine

namespace engine::media {

class AudioClip;

// One voice being mixed: where it is in its clip and how loud it plays in each ear.
struct MixVoice {
  std::shared_ptr<const AudioClip> clip;
  double frame = 0;  // clip frames played so far; fractional when resampled
  float gain = 1;
  bool loop = false;
  float pitch = 1;                      // clip frames per clip-rate frame (1: as recorded)
  float left = 1, right = 1;            // the pan: per-ear factors on `gain`
  float lastLeft = -1, lastRight = -1;  // the ears' gains at the end of the last block; below 0: none yet
};

// Adds every voice into `out` (`frames` interleaved frames of `channels`, added to what is there), resampled linearly
// from each clip's rate times its pitch to `outputRate`; a mono clip goes to every channel, a stereo clip's channels
// to the first two (and the rest get their mean). A gain that changed since the last block glides to its new value
// over this block, so moving and fading sounds do not click. Advances each voice and removes those that reached
// their clip's end.
void MixVoices(std::vector<MixVoice>& voices, float* out, int frames, int channels, int outputRate);

// Master, music, and effects (everything else, voice lines included) volumes, each 0..1.
struct Volumes {
  float master = 1;
  float music = 1;
  float effects = 1;
};

// The stored volumes: "Volume_Master", "Volume_Music" and "Volume_Effects", floats 0..1, 1 when unset; values
// outside are clamped and NaN reads as 1.
Volumes LoadVolumes(const StoredSettings& settings);
void StoreVolumes(StoredSettings& settings, const Volumes& volumes);

// What sounds now, as the main thread saw it at a frame.
struct SoundingVoice {
  const void* source = nullptr;  // identifies the audio source between frames; never dereferenced
  std::shared_ptr<const AudioClip> clip;
  double position = 0;  // seconds into the clip
  float volume = 1;
  bool loop = false;
  float pitch = 1;
  std::uint64_t serial = 0;  // the source's start count: a new serial is a new sound
  AudioSource::Group group = AudioSource::Group::Effects;
  AudioSource::Spatial spatial;  // blend 0: heard as is
  Vec3 place;                    // world position of the source's object
};

// Where the sounds are heard from: the active AudioListener's object. Without one, every sound plays as is.
struct ListenerPose {
  bool present = false;
  Vec3 place;
  Vec3 right{1, 0, 0};
  float volume = 1;
};

// One frame's hand-over: the voices, the listener and the real time they were seen at.
struct MixFrame {
  double time = -1;  // real seconds; below 0: unknown (no Doppler shift then)
  ListenerPose listener;
  std::vector<SoundingVoice> voices;
};

// The voices of every active audio source of the runtime, in creation order. Main thread only.
std::vector<SoundingVoice> CollectVoices(Runtime& rt);
// The same with the active listener and the runtime's real time.
MixFrame CollectMix(Runtime& rt);

// How a spatial voice is heard from a listener: its gain from distance, its two ear factors (equal power, never quite
// silent in the far ear) and its Doppler pitch factor. Pure; the mixer's per-voice step.
struct Placement {
  float gain = 1;
  float left = 1, right = 1;
  float doppler = 1;
};
// `sourceVelocity` and `listenerVelocity` in m/s (zero when unknown).
Placement PlaceVoice(const AudioSource::Spatial& spatial, const Vec3& source, const Vec3& sourceVelocity,
                     const ListenerPose& listener, const Vec3& listenerVelocity);

// Music falls to this gain while a voice line sounds, and comes back when it ends.
inline constexpr float kMusicDuckGain = 0.3f;

// Hands voices from the main thread to the mixing thread (the device's callback, or the same thread for a file). The
// main thread calls Hand once a frame; Render takes the newest hand-over and keeps its own play positions for the
// sounds that go on (same source, same start serial), since the game's clock and the device's drift apart a little;
// a new serial starts from the game's position. Positions handed over at known times give each spatial voice and the
// listener a velocity for the Doppler shift; a jump faster than a car can go counts as a teleport, not a speed.
class VoiceMixer {
 public:
  explicit VoiceMixer(int outputRate, int channels = 2) : rate_(outputRate), channels_(channels) {}

  // Main thread.
  void Hand(std::vector<SoundingVoice> voices, const Volumes& volumes, bool muted);
  void HandFrame(MixFrame frame, const Volumes& volumes, bool muted);
  // Mixing thread: writes `frames` frames, clamped to [-1, 1].
  void Render(float* out, int frames);
  int Rate() const { return rate_; }
  int Channels() const { return channels_; }
  // Mixing thread: the music's current duck factor (1 when no voice line sounds).
  float MusicDuck() const { return duck_; }

 private:
  struct Playing {
    const void* source;
    std::uint64_t serial;
    AudioSource::Group group;
    float baseGain;  // volume under the volumes, before the duck
    Vec3 place;
    MixVoice voice;
    bool done = false;  // reached its end here; stays silent while the game still counts it as sounding
  };
  void Adopt(MixFrame frame, const Volumes& volumes, bool muted);

  const int rate_;
  const int channels_;
  std::mutex mutex_;
  // Guarded by mutex_.
  MixFrame handed_;
  Volumes volumes_;
  bool muted_ = false;
  bool fresh_ = false;
  // The mixing thread's alone.
  std::vector<Playing> playing_;
  double lastTime_ = -1;
  ListenerPose lastListener_;
  float duck_ = 1;
};

}  // namespace engine::media
