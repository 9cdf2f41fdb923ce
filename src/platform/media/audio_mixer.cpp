#include "platform/media/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_listener.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"

namespace engine::media {
namespace {

constexpr const char* kMasterKey = "Volume_Master";
constexpr const char* kMusicKey = "Volume_Music";
constexpr const char* kEffectsKey = "Volume_Effects";

constexpr float kSpeedOfSound = 343.0f;  // m/s
// Faster than any car: a jump between two hand-overs is a teleport, not a speed.
constexpr float kMaxSpeed = 120.0f;
// The far ear keeps a little of a sound panned fully to one side, as a head does.
constexpr float kPanWidth = 0.8f;
// The music ducks quickly when a line starts and comes back slowly after it (seconds to about two thirds).
constexpr double kDuckAttack = 0.05;
constexpr double kDuckRelease = 0.5;

float ReadVolume(const StoredSettings& settings, const char* key) {
  const float v = settings.GetFloat(key, 1.0f);
  return std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);
}

float SampleAt(const AudioClip& clip, std::int64_t frame, int channel) {
  return clip.Samples()[static_cast<std::size_t>(frame * clip.Channels() + channel)];
}

// Adds one voice into `out` and advances it; false once it has reached its clip's end (or has no clip).
bool MixOne(MixVoice& v, float* out, int frames, int channels, int outputRate) {
  if (!v.clip || v.clip->Frames() <= 0 || frames <= 0) return false;
  const AudioClip& clip = *v.clip;
  const std::int64_t length = clip.Frames();
  const double step = static_cast<double>(clip.SampleRate()) * v.pitch / outputRate;
  const float toLeft = v.gain * v.left, toRight = v.gain * v.right;
  const float fromLeft = v.lastLeft < 0 ? toLeft : v.lastLeft;
  const float fromRight = v.lastRight < 0 ? toRight : v.lastRight;
  const float glideLeft = (toLeft - fromLeft) / static_cast<float>(frames);
  const float glideRight = (toRight - fromRight) / static_cast<float>(frames);
  if (toLeft == 0 && toRight == 0 && fromLeft == 0 && fromRight == 0) {
    // Silent through the block (out of earshot, faded out): it only moves on.
    v.frame += step * frames;
    v.lastLeft = v.lastRight = 0;
    if (v.loop) {
      v.frame = std::fmod(v.frame, static_cast<double>(length));
      return true;
    }
    return v.frame < static_cast<double>(length);
  }
  const int second = clip.Channels() == 1 ? 0 : 1;
  bool ended = false;
  for (int i = 0; i < frames; ++i) {
    if (v.frame >= static_cast<double>(length)) {
      if (!v.loop) {
        ended = true;
        break;
      }
      v.frame = std::fmod(v.frame, static_cast<double>(length));
    }
    const auto at = static_cast<std::int64_t>(v.frame);
    const float t = static_cast<float>(v.frame - static_cast<double>(at));
    std::int64_t next = at + 1;
    if (next >= length) next = v.loop ? 0 : at;
    const float a0 = SampleAt(clip, at, 0), a1 = SampleAt(clip, at, second);
    const float left = a0 + (SampleAt(clip, next, 0) - a0) * t;
    const float right = a1 + (SampleAt(clip, next, second) - a1) * t;
    const float gl = fromLeft + glideLeft * static_cast<float>(i + 1);
    const float gr = fromRight + glideRight * static_cast<float>(i + 1);
    float* frameOut = out + static_cast<std::size_t>(i) * channels;
    if (channels == 1) {
      frameOut[0] += (left * gl + right * gr) * 0.5f;
    } else {
      frameOut[0] += left * gl;
      frameOut[1] += right * gr;
      for (int c = 2; c < channels; ++c) frameOut[c] += (left * gl + right * gr) * 0.5f;
    }
    v.frame += step;
  }
  v.lastLeft = toLeft;
  v.lastRight = toRight;
  return !ended && (v.loop || v.frame < static_cast<double>(length));
}

Vec3 VelocityBetween(const Vec3& from, const Vec3& to, double seconds) {
  if (!(seconds > 1e-6)) return {};
  const Vec3 v = (to - from) * static_cast<float>(1.0 / seconds);
  return v.Length() > kMaxSpeed ? Vec3{} : v;
}

}  // namespace

void MixVoices(std::vector<MixVoice>& voices, float* out, int frames, int channels, int outputRate) {
  std::erase_if(voices, [&](MixVoice& v) { return !MixOne(v, out, frames, channels, outputRate); });
}

Volumes LoadVolumes(const StoredSettings& settings) {
  return {ReadVolume(settings, kMasterKey), ReadVolume(settings, kMusicKey), ReadVolume(settings, kEffectsKey)};
}

void StoreVolumes(StoredSettings& settings, const Volumes& volumes) {
  settings.SetFloat(kMasterKey, volumes.master);
  settings.SetFloat(kMusicKey, volumes.music);
  settings.SetFloat(kEffectsKey, volumes.effects);
}

std::vector<SoundingVoice> CollectVoices(Runtime& rt) {
  std::vector<SoundingVoice> out;
  for (SceneObject* object : rt.LiveObjects()) {
    if (!object->ActiveInHierarchy()) continue;
    for (AudioSource* source : object->GetComponents<AudioSource>()) {
      if (!source->IsActiveAndEnabled()) continue;
      const AudioSource::Spatial& spatial = source->GetSpatial();
      // World positions cost a walk up the parents: only spatial sources need one.
      const Vec3 place = spatial.blend > 0 ? object->WorldPosition() : Vec3{};
      for (AudioSource::Voice& v : source->Voices()) {
        if (!v.clip) continue;
        out.push_back({source, std::move(v.clip), v.position, v.volume, v.loop, v.pitch, v.serial, source->GetGroup(),
                       spatial, place});
      }
    }
  }
  return out;
}

MixFrame CollectMix(Runtime& rt) {
  MixFrame frame;
  frame.time = rt.Time().realTime;
  if (AudioListener* listener = ActiveListener(rt)) {
    frame.listener.present = true;
    frame.listener.place = listener->Object().WorldPosition();
    frame.listener.right = listener->Object().Right();
    frame.listener.volume = listener->Volume();
  }
  frame.voices = CollectVoices(rt);
  // A clip is decoded when first played, here on the main thread, so that the mixing thread (the sound device's
  // callback) never waits for a decode.
  for (const SoundingVoice& v : frame.voices)
    if (v.clip) v.clip->Samples();
  return frame;
}

Placement PlaceVoice(const AudioSource::Spatial& spatial, const Vec3& source, const Vec3& sourceVelocity,
                     const ListenerPose& listener, const Vec3& listenerVelocity) {
  Placement p;
  const float blend = std::clamp(spatial.blend, 0.0f, 1.0f);
  if (!listener.present || blend <= 0) return p;
  const Vec3 offset = source - listener.place;
  const float distance = offset.Length();
  const float minD = std::max(spatial.minDistance, 0.01f);
  const float maxD = std::max(spatial.maxDistance, minD * 1.001f);
  float attenuation = 1;
  if (distance >= maxD) {
    attenuation = 0;
  } else if (distance > minD) {
    attenuation = minD / distance;
    // The last fifth of the range fades the rest out, so a sound does not stop with a step at maxDistance.
    const float fadeFrom = minD + (maxD - minD) * 0.8f;
    if (distance > fadeFrom) attenuation *= (maxD - distance) / (maxD - fadeFrom);
  }
  p.gain = (1 - blend) + blend * attenuation;

  const Vec3 toSource = distance > 1e-3f ? offset * (1.0f / distance) : Vec3{};
  const float side = std::clamp(Vec3::Dot(toSource, listener.right.Normalized()), -1.0f, 1.0f) * blend;
  // Equal power: the ears' powers add to that of the centre, where both are 1.
  const float angle = (side * kPanWidth + 1) * 0.25f * 3.14159265f;
  p.left = std::cos(angle) * std::sqrt(2.0f);
  p.right = std::sin(angle) * std::sqrt(2.0f);

  const float level = std::clamp(spatial.dopplerLevel, 0.0f, 5.0f);
  if (level > 0 && distance > 1e-3f) {
    // Positive speeds close the distance: the listener towards the source, the source towards the listener.
    const float listenerClosing = Vec3::Dot(listenerVelocity, toSource) * level;
    const float sourceClosing = -Vec3::Dot(sourceVelocity, toSource) * level;
    const float shift = std::clamp(
        (kSpeedOfSound + listenerClosing) / std::max(kSpeedOfSound - sourceClosing, kSpeedOfSound * 0.25f), 0.5f, 2.0f);
    p.doppler = 1 + blend * (shift - 1);
  }
  return p;
}

void VoiceMixer::Hand(std::vector<SoundingVoice> voices, const Volumes& volumes, bool muted) {
  MixFrame frame;
  frame.voices = std::move(voices);
  HandFrame(std::move(frame), volumes, muted);
}

void VoiceMixer::HandFrame(MixFrame frame, const Volumes& volumes, bool muted) {
  std::lock_guard<std::mutex> lock(mutex_);
  handed_ = std::move(frame);
  volumes_ = volumes;
  muted_ = muted;
  fresh_ = true;
}

void VoiceMixer::Adopt(MixFrame frame, const Volumes& volumes, bool muted) {
  const double seconds = frame.time >= 0 && lastTime_ >= 0 ? frame.time - lastTime_ : 0;
  const Vec3 listenerVelocity = frame.listener.present && lastListener_.present
                                    ? VelocityBetween(lastListener_.place, frame.listener.place, seconds)
                                    : Vec3{};
  std::vector<Playing> next;
  next.reserve(frame.voices.size());
  for (SoundingVoice& v : frame.voices) {
    MixVoice voice{v.clip, v.position * v.clip->SampleRate(), 0, v.loop};
    Vec3 velocity;
    bool done = false;
    // The same sound going on: keep the mixer's own position and gains, so that it glides on.
    for (Playing& p : playing_) {
      if (p.source != v.source || p.serial != v.serial || p.voice.clip != v.clip || !p.voice.clip) continue;
      voice.frame = p.voice.frame;
      voice.lastLeft = p.voice.lastLeft;
      voice.lastRight = p.voice.lastRight;
      velocity = VelocityBetween(p.place, v.place, seconds);
      done = p.done;
      p.voice.clip.reset();  // claimed
      break;
    }
    const Placement placed = PlaceVoice(v.spatial, v.place, velocity, frame.listener, listenerVelocity);
    const float category = v.group == AudioSource::Group::Music ? volumes.music : volumes.effects;
    const float base = muted ? 0.0f
                             : std::clamp(v.volume, 0.0f, 1.0f) * volumes.master * category *
                                   (frame.listener.present ? frame.listener.volume : 1.0f) * placed.gain;
    voice.pitch = std::clamp(v.pitch, 0.05f, 4.0f) * placed.doppler;
    voice.left = placed.left;
    voice.right = placed.right;
    next.push_back({v.source, v.serial, v.group, base, v.place, std::move(voice), done});
  }
  playing_ = std::move(next);
  if (frame.time >= 0) lastTime_ = frame.time;
  lastListener_ = frame.listener;
}

void VoiceMixer::Render(float* out, int frames) {
  std::fill(out, out + static_cast<std::size_t>(frames) * channels_, 0.0f);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (fresh_) {
      MixFrame frame = std::move(handed_);
      handed_ = {};
      const Volumes volumes = volumes_;
      const bool muted = muted_;
      fresh_ = false;
      lock.unlock();
      Adopt(std::move(frame), volumes, muted);
    }
  }
  // A voice line that sounds (whatever its volume) ducks the music, so that the words come through.
  const bool speaking = std::any_of(playing_.begin(), playing_.end(),
                                    [](const Playing& p) { return p.group == AudioSource::Group::Voice && !p.done; });
  const double blockSeconds = static_cast<double>(frames) / rate_;
  const float target = speaking ? kMusicDuckGain : 1.0f;
  const double tau = target < duck_ ? kDuckAttack : kDuckRelease;
  duck_ += static_cast<float>((target - duck_) * (1 - std::exp(-blockSeconds / tau)));
  for (Playing& p : playing_) p.voice.gain = p.baseGain * (p.group == AudioSource::Group::Music ? duck_ : 1.0f);

  for (Playing& p : playing_)
    if (!p.done && !MixOne(p.voice, out, frames, channels_, rate_)) p.done = true;
  for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * channels_; ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine::media
