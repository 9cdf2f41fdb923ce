/*
 * Keeps play state without any per-frame update: a sound stores a clock time and its place in the
 * clip at that time, and queries work out the rest from the runtime's real time and the current
 * pitch. Settings shared by all sounds sit apart from the sounds in flight. Changes to pitch or
 * loop must therefore rebase those sounds before the setting is overwritten, or time already
 * played would be reinterpreted.
 */
#include "platform/media/audio_source.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"

namespace engine::media {
namespace {

// Frame times are sums of frame lengths: a sound ends at its length give or take rounding.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

void AudioSource::DescribeOperations(Operations<AudioSource>& ops) {
  ops.Add("Play", &AudioSource::Play).Add("Stop", &AudioSource::Stop).Add("SetLoop", &AudioSource::SetLoop);
}

AudioSource::AudioSource(const AudioSource& other) : ComponentOf<AudioSource>(other), settings_(other.settings_) {}

bool AudioSource::SetClip(const std::string& contentName) {
  auto clip = LoadAudioClip(RT(), contentName);
  if (!clip) return false;
  // The sound in flight holds its own pointer in main_, so it goes on with the clip it started
  // with.
  settings_.clip = std::move(clip);
  return true;
}

void AudioSource::SetVolume(float volume) {
  settings_.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetLoop(bool loop) {
  if (loop == settings_.loop) return;
  // Clears the playing mark of a clip that already ended, so that turning the loop on does not
  // bring it back to life.
  Prune();
  if (!loop && mainPlaying_) {
    // Position still wraps here because the loop setting changes last. A 2 s clip looped for 5 s
    // is rebased to 1 s and ends one second later; unwrapped, it would end at once.
    main_.baseClip = Position();
    main_.baseTime = Now();
  }
  settings_.loop = loop;
}

void AudioSource::SetPitch(float pitch) {
  const float next = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.05f, 4.0f);
  if (next == settings_.pitch) return;
  // What played so far stays played: every sound in flight goes on from where it is at the new rate.
  const double now = Now();
  // Played uses the old pitch until the setting changes below. After 2 s at pitch 1, a switch to 2
  // keeps 2 clip seconds as the base, and one second later the place is 4.
  main_.baseClip = Played(main_);
  main_.baseTime = now;
  for (Sound& s : oneShots_) {
    s.baseClip = Played(s);
    s.baseTime = now;
  }
  settings_.pitch = next;
}

void AudioSource::SetSpatial(const Spatial& spatial) {
  const Spatial defaults;
  Spatial s = spatial;
  s.blend = std::isnan(s.blend) ? defaults.blend : std::clamp(s.blend, 0.0f, 1.0f);
  s.minDistance = std::isnan(s.minDistance) ? defaults.minDistance : std::max(s.minDistance, 0.01f);
  s.maxDistance = std::isnan(s.maxDistance) ? defaults.maxDistance : s.maxDistance;
  // Compares with the minimum as clamped above: a minimum of 5 with a maximum of 3 gives 10.
  if (!(s.maxDistance > s.minDistance)) s.maxDistance = s.minDistance * 2;
  s.dopplerLevel = std::isnan(s.dopplerLevel) ? defaults.dopplerLevel : std::clamp(s.dopplerLevel, 0.0f, 5.0f);
  settings_.spatial = s;
}

double AudioSource::Now() const { return RT().Time().realTime; }

double AudioSource::Played(const Sound& sound) const {
  return sound.baseClip + std::max(Now() - sound.baseTime, 0.0) * settings_.pitch;
}

bool AudioSource::Sounding(const Sound& sound) const {
  if (!sound.clip || !(sound.clip->Length() > 0)) return false;
  // The epsilon ends a clip on the expected frame: ten steps of 0.1 add up to just under 1, yet a
  // 1 s clip counts as finished.
  return sound.loop || Played(sound) + kTimeEpsilon < sound.clip->Length();
}

// Drops finished sounds when a new one starts or the loop changes, which keeps the one-shot list
// from growing; queries filter for themselves and need no pruning first.
void AudioSource::Prune() {
  std::erase_if(oneShots_, [this](const Sound& s) { return !Sounding(s); });
  if (!IsClipPlaying()) mainPlaying_ = false;
}

bool AudioSource::CanPlay(const char* what, const AudioClip* clip) {
  if (!clip) {
    RT().Log("AudioSource on \"" + Object().Path() + "\": " + what + " without a clip");
    return false;
  }
  if (!IsActiveAndEnabled()) {
    RT().Log("AudioSource on \"" + Object().Path() + "\": " + what + " refused, the source is not active and enabled");
    return false;
  }
  return true;
}

void AudioSource::Record(const std::string& clip, const char* action) {
  nlohmann::ordered_json fields;
  fields["source"] = Object().Path();
  fields["clip"] = clip;
  fields["action"] = action;
  RT().Trace("audio", std::move(fields));
}

// A refused call returns before anything is touched, so sounds in flight survive it. The new
// serial lets a restart of the same clip be told from the old sound going on.
void AudioSource::Play() {
  if (!CanPlay("Play", settings_.clip.get())) return;
  Prune();
  // The loop flag is the source's, read at each query, so SetLoop applies to the clip in flight.
  main_ = {settings_.clip, Now(), 0.0, 1.0f, false, ++serial_};
  mainPlaying_ = true;
  Record(settings_.clip->Name(), "play");
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!CanPlay("PlayOneShot", clip.get())) return;
  Prune();
  // The name is copied first because the clip pointer is moved into the list before the record is
  // written.
  const std::string name = clip->Name();
  const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
  oneShots_.push_back({std::move(clip), Now(), 0.0, scale, false, ++serial_});
  Record(name, "once");
}

void AudioSource::Stop() {
  mainPlaying_ = false;
  oneShots_.clear();
  Record(settings_.clip ? settings_.clip->Name() : std::string(), "stop");
}

// Tests a copy of main_ carrying the source's current loop setting, since the stored sound's own
// flag stays false.
bool AudioSource::IsClipPlaying() const {
  if (!mainPlaying_) return false;
  Sound s = main_;
  s.loop = settings_.loop;
  return Sounding(s);
}

bool AudioSource::IsPlaying() const {
  if (IsClipPlaying()) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [this](const Sound& s) { return Sounding(s); });
}

double AudioSource::Position() const {
  if (!IsClipPlaying()) return 0;
  const double played = Played(main_);
  return settings_.loop ? std::fmod(played, main_.clip->Length()) : played;
}

std::size_t AudioSource::OneShotsInFlight() const {
  return static_cast<std::size_t>(
      std::count_if(oneShots_.begin(), oneShots_.end(), [this](const Sound& s) { return Sounding(s); }));
}

std::vector<AudioSource::Voice> AudioSource::Voices() const {
  std::vector<Voice> out;
  if (IsClipPlaying())
    out.push_back({main_.clip, Position(), settings_.volume, settings_.pitch, settings_.loop, false, main_.serial});
  for (const Sound& s : oneShots_)
    if (Sounding(s))
      out.push_back({s.clip, Played(s), settings_.volume * s.volumeScale, settings_.pitch, false, true, s.serial});
  return out;
}

void AudioSource::OnActivated() {
  if (settings_.playOnActivate) Play();
}

// Sounds that had already run out are cleared without a trace record; Stop, which always records,
// is left for when something is really cut off.
void AudioSource::OnDeactivated() {
  if (!IsPlaying()) {
    mainPlaying_ = false;
    oneShots_.clear();
    return;
  }
  Stop();
}

}  // namespace engine::media
