/*
 * Works out what is sounding from start times and the real-time clock; nothing here runs per frame
 * or reacts when a sound ends. Play and PlayOneShot store a start time, and the queries compare it
 * with Now() through Sounding. The const queries leave finished sounds in place, so mainPlaying_
 * and oneShots_ may be out of date until Prune, Stop or a deactivation tidies them.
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
  settings_.clip = std::move(clip);
  return true;
}

void AudioSource::SetVolume(float volume) {
  settings_.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetLoop(bool loop) {
  if (loop == settings_.loop) return;
  // Without this, turning the loop on after the clip had ended would make it sound again, since
  // mainPlaying_ may still be set.
  Prune();
  // Moves the start to that of the current round, while Position() still sees the old flag. A 2 s
  // loop started at 10 is 1.5 s into its round at 15.5, so the start becomes 14 and the clip ends
  // at 16; with the old start it would be cut off at once.
  if (!loop && mainPlaying_) main_.start = Now() - Position();
  settings_.loop = loop;
}

double AudioSource::Now() const { return RT().Time().realTime; }

bool AudioSource::Sounding(const Sound& sound) const {
  // An empty clip never sounds, even looped, which also keeps Position() from taking fmod by zero.
  if (!sound.clip || !(sound.clip->Length() > 0)) return false;
  // With a length of 1 s, an elapsed time of 0.9999999999 already counts as the end.
  return sound.loop || Now() - sound.start + kTimeEpsilon < sound.clip->Length();
}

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
  // The ordered type keeps the fields in the order they are set here.
  nlohmann::ordered_json fields;
  fields["source"] = Object().Path();
  fields["clip"] = clip;
  fields["action"] = action;
  RT().Trace("audio", std::move(fields));
}

void AudioSource::Play() {
  if (!CanPlay("Play", settings_.clip.get())) return;
  Prune();
  // The loop flag is the source's, read at each query, so SetLoop applies to the clip in flight.
  main_ = {settings_.clip, Now(), 1.0f, false};
  mainPlaying_ = true;
  Record(settings_.clip->Name(), "play");
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!CanPlay("PlayOneShot", clip.get())) return;
  Prune();
  // Copied now because the clip pointer is moved away before the record is written.
  const std::string name = clip->Name();
  // There is no upper limit: a scale of 3 at source volume 0.5 gives a voice volume of 1.5.
  const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
  oneShots_.push_back({std::move(clip), Now(), scale, false});
  Record(name, "once");
}

void AudioSource::Stop() {
  mainPlaying_ = false;
  oneShots_.clear();
  Record(settings_.clip ? settings_.clip->Name() : std::string(), "stop");
}

bool AudioSource::IsClipPlaying() const {
  if (!mainPlaying_) return false;
  // main_.loop is not kept up to date, so a copy takes the source's current flag before the test.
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
  const double elapsed = std::max(Now() - main_.start, 0.0);
  return settings_.loop ? std::fmod(elapsed, main_.clip->Length()) : elapsed;
}

std::size_t AudioSource::OneShotsInFlight() const {
  return static_cast<std::size_t>(
      std::count_if(oneShots_.begin(), oneShots_.end(), [this](const Sound& s) { return Sounding(s); }));
}

std::vector<AudioSource::Voice> AudioSource::Voices() const {
  std::vector<Voice> out;
  if (IsClipPlaying()) out.push_back({main_.clip, Position(), settings_.volume, settings_.loop, false});
  for (const Sound& s : oneShots_)
    if (Sounding(s))
      out.push_back({s.clip, std::max(Now() - s.start, 0.0), settings_.volume * s.volumeScale, false, true});
  return out;
}

void AudioSource::OnActivated() {
  if (settings_.playOnActivate) Play();
}

void AudioSource::OnDeactivated() {
  // Sounds that ended by themselves are cleared without a "stop" record; only a deactivation that
  // cuts something off goes through Stop.
  if (!IsPlaying()) {
    mainPlaying_ = false;
    oneShots_.clear();
    return;
  }
  Stop();
}

}  // namespace engine::media
